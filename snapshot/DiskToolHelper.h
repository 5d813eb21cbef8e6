/*
 * Defines the contract between DiskToolHelper.dll and its callers: the record layouts, flag and
 * error values, and signature of each routine. A caller passes a KVN_TOOLHELP_ROUTINES to
 * KVN_TOOLHELP_Initialize, works through the pointers it receives and ends with
 * KVN_TOOLHELP_Release. File contents and snapshots travel as KVN_LINKED_BUFFER chains, which go
 * back through FreeLinkedBuffer before the release. Field order, widths and table slots are part
 * of the binary contract, so the assertions at the end pin them; only a C++ build checks them.
 */
#pragma once
// The binary interface of DiskToolHelper.dll: every record and routine that crosses the library's boundary.
// Plain C layouts for 32-bit Windows; every record begins with a u32 size set by the caller.
// Kept free of windows.h so that the library's pure codecs can include it.
#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
// On x86 the called routine removes its own arguments from the stack. A callback or pointer type
// declared without this macro would therefore leave the stack pointer wrong after the call.
#define KVN_API __stdcall
#else
#define KVN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the library's own range (0xE0010000-0xE0010258).
enum : uint32_t {
  // The top hex digit E sets the severity bits to error and also sets the bit Windows reserves for
  // application codes, so these values cannot collide with system errors. Groups start at decimal
  // hundreds above this base: 0x64 is 100, 0xC8 is 200, 0x12C is 300. The range has gaps,
  // 0xE001006B for one, so a value inside it need not have a name.
  KVN_ERROR_FIRST = 0xE0010000u,
  KVN_ERROR_ERROR = 0xE0010001u,
  KVN_ERROR_UNPACK_FAILURE = 0xE0010003u,
  KVN_ERROR_REQUEST_ABORTED = 0xE0010064u,
  KVN_ERROR_INVALID_HOST_TIME = 0xE0010065u,
  KVN_ERROR_INVALID_CLUSTER = 0xE0010066u,
  KVN_ERROR_INVALID_TRACKER_TAG = 0xE0010067u,
  KVN_ERROR_OUT_OF_SERVE_LIST = 0xE0010068u,
  KVN_ERROR_SERVICE_NOT_READY = 0xE0010069u,
  KVN_ERROR_AGENT_NOT_EXIST = 0xE001006Au,
  KVN_ERROR_SYSTEM_BUSY = 0xE001006Cu,
  KVN_ERROR_DISK_BUSY = 0xE001006Du,
  KVN_ERROR_NETWORK_BUSY = 0xE001006Eu,
  KVN_ERROR_NODE_UNREACHABLE = 0xE00100C8u,
  KVN_ERROR_ROOTER_UNREACHABLE = 0xE00100C9u,
  KVN_ERROR_TRACKER_UNREACHABLE = 0xE00100CAu,
  KVN_ERROR_PUBLISHER_UNREACHABLE = 0xE00100CBu,
  KVN_ERROR_MIRROR_UNREACHABLE = 0xE00100CCu,
  KVN_ERROR_FLOWKEEP_UNREACHABLE = 0xE00100CDu,
  KVN_ERROR_GUEST_UNREACHABLE = 0xE00100CEu,
  KVN_ERROR_NODE_NOT_FOUND = 0xE001012Cu,
  KVN_ERROR_ROOTER_NOT_FOUND = 0xE001012Du,
  KVN_ERROR_TRACKER_NOT_FOUND = 0xE001012Eu,
  KVN_ERROR_PUBLISHER_NOT_FOUND = 0xE001012Fu,
  KVN_ERROR_MIRROR_NOT_FOUND = 0xE0010130u,
  KVN_ERROR_FLOWKEEP_NOT_FOUND = 0xE0010131u,
  KVN_ERROR_GUEST_NOT_FOUND = 0xE0010132u,
  KVN_ERROR_RES_NOT_FOUND = 0xE0010190u,
  KVN_ERROR_FILE_NOT_FOUND = 0xE0010191u,
  KVN_ERROR_SEGMENT_NOT_FOUND = 0xE0010192u,
  KVN_ERROR_END_OF_FILE = 0xE0010193u,
  KVN_ERROR_RES_OUT_OF_DATE = 0xE0010194u,
  KVN_ERROR_FILE_OUT_OF_DATE = 0xE0010195u,
  KVN_ERROR_RES_NOT_SYNCED = 0xE0010196u,
  KVN_ERROR_FILE_NOT_SYNCED = 0xE0010197u,
  KVN_ERROR_SEGMENT_NOT_SYNCED = 0xE0010198u,
  KVN_ERROR_BAD_NODE_TYPE = 0xE00101F4u,
  KVN_ERROR_BAD_NODE_ATTR = 0xE00101F5u,
  KVN_ERROR_BAD_RES_SNAPSHOT = 0xE00101F6u,
  KVN_ERROR_BAD_FILE_SNAPSHOT = 0xE00101F7u,
  KVN_ERROR_BAD_CRC32_CHKSUM = 0xE00101F8u,
  KVN_ERROR_BAD_ENTROPY_CHKSUM = 0xE00101F9u,
  KVN_ERROR_INFERIOR_CONNECTION = 0xE0010258u,
  // Equals the highest named code, so a range test must include this bound. A new code above it
  // has to move it.
  KVN_ERROR_LAST = 0xE0010258u,
};

// One node of a linked buffer; a chain is named by its first node.
typedef struct KVN_LINKED_BUFFER {
  uint32_t Length;
  uint32_t Reserved;
  struct KVN_LINKED_BUFFER* Next;
  uint8_t* Data;
} KVN_LINKED_BUFFER;

// Caller-owned cursor over a chain.
typedef struct KVN_BUFFER_CURSOR {
  uint32_t Size;
  // The cursor stores plain pointers into the chain. Freeing the chain while a cursor is still in
  // use leaves them dangling.
  KVN_LINKED_BUFFER* Head;
  KVN_LINKED_BUFFER* Last;
  KVN_LINKED_BUFFER* Current;
  uint8_t* Position;
  uint8_t* Temp;
  uint32_t TempSize;
} KVN_BUFFER_CURSOR;

// Header of a resource snapshot; the records follow it.
typedef struct KVN_RSS_HEADER {
  uint32_t TotalLength;
  uint32_t RecordCount;
} KVN_RSS_HEADER;

// Creation flags of NewSnapshotRecord.
enum : uint32_t {
  // Each value is a separate bit, so they combine with OR. No bit exists for the CRC-32 table: the
  // harness asks for KVN_RECORD_ENTROPY_TABLE alone and reads both tables from the record.
  KVN_RECORD_FOLDER = 1,
  KVN_RECORD_SEGMENT_MAP = 2,
  KVN_RECORD_ENTROPY_TABLE = 4,
  KVN_RECORD_SUBSEGMENT_MAP = 8,
};

// Fixed part of one snapshot record (file or folder); the name block and tables follow at their offsets.
typedef struct KVN_RSS_RECORD {
  uint32_t Length;
  uint32_t HeaderSize;
  uint32_t Flags;
  uint32_t Reserved1;
  // Four words make the 16 bytes that MakeFileId writes; NewSnapshotRecord takes the same
  // identifier as id0 to id3.
  uint32_t FileId[4];
  uint32_t Name_p;
  uint32_t Attributes;
  uint64_t CreationTime;
  uint64_t LastWriteTime;
  uint64_t FileSize;
  // Fills offsets 64 to 75 so that SegmentSize lands at 76. Changing its length would move every
  // field after it.
  uint8_t Reserved2[12];
  uint32_t SegmentSize;
  uint32_t SubSegmentSize;
  // The table fields hold byte offsets from the start of the record, not addresses, so a record
  // can be copied or stored without adjusting them. With an offset of 200, the table head is at
  // byte 200 and its first entry at 208.
  uint32_t Crc32Table_p;
  uint32_t SegmentMap_p;
  uint32_t EntropyTable_p;
  uint32_t SubSegmentMap_p;
  uint32_t Reserved3;
} KVN_RSS_RECORD;

// Head of every table inside a record.
typedef struct KVN_RSS_TABLE {
  // These eight bytes come before the entries, so a reader adds 8 to a table's offset to reach
  // entry 0.
  uint32_t Length;
  uint32_t Count;
} KVN_RSS_TABLE;

// Build flags.
enum : uint32_t {
  // Separate bits, to be combined with OR.
  KVN_BUILD_HASH_ALL = 1,
  KVN_BUILD_ENTROPY = 2,
  KVN_BUILD_EXCLUDE_FILTERS = 4,
};

typedef struct KVN_RSS_BUILD_PARAMS {
  uint32_t Size;
  uint32_t Flags;
  const wchar_t* RootPath;
  const wchar_t* OutputPath;
  const wchar_t* BasePath;
  const wchar_t* ExistingSnapshotPath;
  uint32_t Mode;
  // Names the four bytes at offset 28 that alignment would otherwise insert before the 64-bit
  // Window at 32.
  uint32_t Reserved;
  uint64_t Window;
} KVN_RSS_BUILD_PARAMS;

// After the leading totals, most counters come in 16-byte groups: a 64-bit byte count followed by
// two 32-bit counts. That keeps each 64-bit field on an 8-byte boundary without hidden padding.
// The progress routine receives a pointer to this record too.
typedef struct KVN_RSS_BUILD_RESULT {
  uint32_t Size;
  uint32_t Reserved1;
  uint64_t TotalBytes;
  uint32_t FolderCount;
  uint32_t FileCount;
  uint64_t RemovedBytes;
  uint32_t RemovedFolders;
  uint32_t RemovedFiles;
  uint64_t ChangedBytes;
  uint32_t ChangedFiles;
  uint32_t ChangedSegments;
  // Takes up one whole 16-byte group, offsets 56 to 71, and so holds RelocatedBytes at 72.
  uint8_t Reserved2[16];
  uint64_t RelocatedBytes;
  uint32_t RelocatedFiles;
  uint32_t RelocatedSegments;
  uint64_t SignatureCheckedBytes;
  uint32_t SignatureCheckedFiles;
  uint32_t SignatureCheckedSegments;
  uint64_t SignatureFoundBytes;
  uint32_t SignatureFoundFiles;
  uint32_t SignatureFoundSegments;
  uint64_t RollingExaminedBytes;
  uint32_t RollingExaminedFiles;
  uint32_t RollingSearchedSegments;
  uint64_t RollingFoundBytes;
  uint32_t RollingFoundFiles;
  uint32_t RollingFoundSegments;
  uint64_t SubSegmentExaminedBytes;
  uint32_t SubSegmentExaminedFiles;
  uint32_t SubSegmentSearchedSegments;
  uint64_t SubSegmentFoundBytes;
  uint32_t SubSegmentFoundFiles;
  uint32_t SubSegmentFoundSegments;
  uint64_t InPlaceMatchBytes;
  uint32_t InPlaceMatchSegments;
  uint32_t InPlaceMatchSubSegments;
} KVN_RSS_BUILD_RESULT;

// Progress kinds.
enum : uint32_t {
  KVN_PROGRESS_FOLDER = 1,
  KVN_PROGRESS_READ_SEGMENT = 2,
  KVN_PROGRESS_SEARCH_SEGMENT = 3,
};

// Non-zero result cancels the build with that value as its error.
typedef uint32_t(KVN_API* KVN_RSS_PROGRESS_ROUTINE)(void* userValue, uint32_t kind, const wchar_t* name,
                                                    uint32_t recordIndex, uint32_t sizeLow, uint32_t sizeHigh,
                                                    uint32_t offsetLow, uint32_t offsetHigh, uint32_t doneLow,
                                                    uint32_t doneHigh, KVN_RSS_BUILD_RESULT* result);

typedef void*(KVN_API* KVN_ALLOC_MEMORY)(uint32_t size);
// Takes blocks that came from AllocMemory. The C runtime's free or delete belongs to a different
// allocator and must not be given them.
typedef void(KVN_API* KVN_FREE_MEMORY)(void* block);
typedef KVN_LINKED_BUFFER*(KVN_API* KVN_ALLOC_LINKED_BUFFER)(uint32_t capacity);
typedef void(KVN_API* KVN_FREE_LINKED_BUFFER)(KVN_LINKED_BUFFER* chain);
typedef void*(KVN_API* KVN_FLATTEN_LINKED_BUFFER)(KVN_LINKED_BUFFER* chain);
// The result is 64 bits wide because the 32-bit lengths of several nodes can add up to more than 4
// GB.
typedef uint64_t(KVN_API* KVN_GET_LINKED_BUFFER_LENGTH)(KVN_LINKED_BUFFER* chain, uint32_t* nodeCount);
typedef uint32_t(KVN_API* KVN_OPEN_BUFFER_CURSOR)(KVN_BUFFER_CURSOR* cursor, KVN_LINKED_BUFFER* chain, uint32_t offset);
typedef uint32_t(KVN_API* KVN_SEEK_BUFFER_CURSOR)(KVN_BUFFER_CURSOR* cursor, uint32_t offset);
typedef void(KVN_API* KVN_CLOSE_BUFFER_CURSOR)(KVN_BUFFER_CURSOR* cursor);
typedef uint32_t(KVN_API* KVN_ADVANCE_BUFFER_CURSOR)(KVN_BUFFER_CURSOR* cursor, uint32_t count);
typedef void*(KVN_API* KVN_PEEK_BUFFER_CURSOR)(KVN_BUFFER_CURSOR* cursor, uint32_t count);
typedef uint32_t(KVN_API* KVN_WRITE_BUFFER_CURSOR)(KVN_BUFFER_CURSOR* cursor, uint32_t count, const void* source);
typedef void(KVN_API* KVN_APPEND_LINKED_BUFFER)(KVN_BUFFER_CURSOR* cursor, KVN_LINKED_BUFFER* chain);
// There is no length argument, so the caller must supply room for the full 16 bytes at fileId.
typedef void*(KVN_API* KVN_MAKE_FILE_ID)(void* fileId, const wchar_t* path);
typedef KVN_LINKED_BUFFER*(KVN_API* KVN_BUILD_RES_SNAPSHOT)(const KVN_RSS_BUILD_PARAMS* params,
                                                            KVN_RSS_BUILD_RESULT* result,
                                                            KVN_RSS_PROGRESS_ROUTINE progress, void* userValue);
// A 64-bit total is passed as two halves, low word first. A total of 0x100000200 is passed as
// 0x200 and 1.
typedef KVN_LINKED_BUFFER*(KVN_API* KVN_LOAD_RES_SNAPSHOT)(const wchar_t* path, uint32_t expectedTotalLow,
                                                           uint32_t expectedTotalHigh);
// Returns a chain whose first node's Data begins with the KVN_RSS_RECORD. The harness hands that
// chain back with FreeLinkedBuffer, not FreeMemory.
typedef KVN_LINKED_BUFFER*(KVN_API* KVN_NEW_SNAPSHOT_RECORD)(uint32_t flags, uint32_t id0, uint32_t id1, uint32_t id2,
                                                             uint32_t id3, const wchar_t* name, uint32_t sizeLow,
                                                             uint32_t sizeHigh);
// The results go into the tables inside the record, so the record must already have them when this
// is called. The file's bytes come separately in data.
typedef uint32_t(KVN_API* KVN_COMPUTE_RECORD_CHECKSUMS)(KVN_RSS_RECORD* record, KVN_LINKED_BUFFER* data);

// The function table that KVN_TOOLHELP_Initialize fills.
typedef struct KVN_TOOLHELP_ROUTINES {
  uint32_t Size;
  uint32_t Reserved;
  KVN_ALLOC_MEMORY AllocMemory;
  KVN_FREE_MEMORY FreeMemory;
  KVN_ALLOC_LINKED_BUFFER AllocLinkedBuffer;
  KVN_FREE_LINKED_BUFFER FreeLinkedBuffer;
  KVN_FLATTEN_LINKED_BUFFER FlattenLinkedBuffer;
  KVN_GET_LINKED_BUFFER_LENGTH GetLinkedBufferLength;
  KVN_OPEN_BUFFER_CURSOR OpenBufferCursor;
  KVN_SEEK_BUFFER_CURSOR SeekBufferCursor;
  KVN_CLOSE_BUFFER_CURSOR CloseBufferCursor;
  KVN_ADVANCE_BUFFER_CURSOR AdvanceBufferCursor;
  KVN_PEEK_BUFFER_CURSOR PeekBufferCursor;
  KVN_WRITE_BUFFER_CURSOR WriteBufferCursor;
  KVN_APPEND_LINKED_BUFFER AppendLinkedBuffer;
  // Occupies slots 13 to 19 so that MakeFileId stays in slot 20, at offset 8 + 20 * 4 = 88.
  // Shortening the array would make later members call the wrong routines.
  void* Unused13[7];
  KVN_MAKE_FILE_ID MakeFileId;
  KVN_BUILD_RES_SNAPSHOT BuildResSnapshot;
  KVN_LOAD_RES_SNAPSHOT LoadResSnapshot;
  KVN_NEW_SNAPSHOT_RECORD NewSnapshotRecord;
  KVN_COMPUTE_RECORD_CHECKSUMS ComputeRecordChecksums;
} KVN_TOOLHELP_ROUTINES;

// Zero means success; the harness uses the table only after that result.
uint32_t KVN_API KVN_TOOLHELP_Initialize(KVN_TOOLHELP_ROUTINES* routines);
// Call it once no thread is using the table and everything allocated through it has been freed,
// since the harness treats memory still in use at this point as a failure.
void KVN_API KVN_TOOLHELP_Release(void);

// These pointer types serve callers that find the two exports at run time. They must match the
// declarations above by hand, because the compiler cannot check a cast from GetProcAddress.
typedef uint32_t(KVN_API* KVN_TOOLHELP_INITIALIZE)(KVN_TOOLHELP_ROUTINES* routines);
typedef void(KVN_API* KVN_TOOLHELP_RELEASE)(void);

#ifdef __cplusplus
}  // extern "C"

// The layouts are fixed for 32-bit callers. The snapshot format's own records hold no pointers, so the
// format code also builds natively (for fuzzing), where only the pointer-holding records differ.
#ifdef _WIN32
static_assert(sizeof(void*) == 4, "DiskToolHelper's records are laid out for 32-bit Windows");
// Paths and names cross the boundary as 16-bit units, so a build with a wider wchar_t would pass
// unreadable strings.
static_assert(sizeof(wchar_t) == 2);
static_assert(sizeof(KVN_LINKED_BUFFER) == 16);
static_assert(offsetof(KVN_LINKED_BUFFER, Next) == 8 && offsetof(KVN_LINKED_BUFFER, Data) == 12);
static_assert(sizeof(KVN_BUFFER_CURSOR) == 28);
static_assert(offsetof(KVN_BUFFER_CURSOR, Head) == 4 && offsetof(KVN_BUFFER_CURSOR, Last) == 8 &&
              offsetof(KVN_BUFFER_CURSOR, Current) == 12 && offsetof(KVN_BUFFER_CURSOR, Position) == 16 &&
              offsetof(KVN_BUFFER_CURSOR, Temp) == 20 && offsetof(KVN_BUFFER_CURSOR, TempSize) == 24);
#endif
// These three records contain no pointers, so their sizes must hold on every platform, not just
// 32-bit Windows.
static_assert(sizeof(KVN_RSS_HEADER) == 8);
static_assert(sizeof(KVN_RSS_TABLE) == 8);
// 104 is a multiple of 8, so the 64-bit members bring no padding at the end and the first byte
// after the fixed part is at offset 104.
static_assert(sizeof(KVN_RSS_RECORD) == 104);
static_assert(offsetof(KVN_RSS_RECORD, FileId) == 16 && offsetof(KVN_RSS_RECORD, Name_p) == 32 &&
              offsetof(KVN_RSS_RECORD, Attributes) == 36 && offsetof(KVN_RSS_RECORD, CreationTime) == 40 &&
              offsetof(KVN_RSS_RECORD, LastWriteTime) == 48 && offsetof(KVN_RSS_RECORD, FileSize) == 56 &&
              offsetof(KVN_RSS_RECORD, Reserved2) == 64 && offsetof(KVN_RSS_RECORD, SegmentSize) == 76 &&
              offsetof(KVN_RSS_RECORD, SubSegmentSize) == 80 && offsetof(KVN_RSS_RECORD, Crc32Table_p) == 84 &&
              offsetof(KVN_RSS_RECORD, SegmentMap_p) == 88 && offsetof(KVN_RSS_RECORD, EntropyTable_p) == 92 &&
              offsetof(KVN_RSS_RECORD, SubSegmentMap_p) == 96 && offsetof(KVN_RSS_RECORD, Reserved3) == 100);
#ifdef _WIN32
static_assert(sizeof(KVN_RSS_BUILD_PARAMS) == 40);
static_assert(offsetof(KVN_RSS_BUILD_PARAMS, RootPath) == 8 && offsetof(KVN_RSS_BUILD_PARAMS, OutputPath) == 12 &&
              offsetof(KVN_RSS_BUILD_PARAMS, BasePath) == 16 &&
              offsetof(KVN_RSS_BUILD_PARAMS, ExistingSnapshotPath) == 20 &&
              offsetof(KVN_RSS_BUILD_PARAMS, Mode) == 24 && offsetof(KVN_RSS_BUILD_PARAMS, Window) == 32);
static_assert(sizeof(KVN_RSS_BUILD_RESULT) == 200);
static_assert(offsetof(KVN_RSS_BUILD_RESULT, TotalBytes) == 8 && offsetof(KVN_RSS_BUILD_RESULT, FolderCount) == 16 &&
              offsetof(KVN_RSS_BUILD_RESULT, RemovedBytes) == 24 &&
              offsetof(KVN_RSS_BUILD_RESULT, RemovedFolders) == 32 &&
              offsetof(KVN_RSS_BUILD_RESULT, ChangedBytes) == 40 &&
              offsetof(KVN_RSS_BUILD_RESULT, ChangedFiles) == 48 &&
              offsetof(KVN_RSS_BUILD_RESULT, ChangedSegments) == 52 &&
              offsetof(KVN_RSS_BUILD_RESULT, RelocatedBytes) == 72 &&
              offsetof(KVN_RSS_BUILD_RESULT, SignatureCheckedBytes) == 88 &&
              offsetof(KVN_RSS_BUILD_RESULT, SignatureFoundBytes) == 104 &&
              offsetof(KVN_RSS_BUILD_RESULT, RollingExaminedBytes) == 120 &&
              offsetof(KVN_RSS_BUILD_RESULT, RollingFoundBytes) == 136 &&
              offsetof(KVN_RSS_BUILD_RESULT, SubSegmentExaminedBytes) == 152 &&
              offsetof(KVN_RSS_BUILD_RESULT, SubSegmentFoundBytes) == 168 &&
              offsetof(KVN_RSS_BUILD_RESULT, InPlaceMatchBytes) == 184 &&
              offsetof(KVN_RSS_BUILD_RESULT, InPlaceMatchSubSegments) == 196);
// Two 32-bit words and 25 pointer slots: 8 + 25 * 4 = 108.
static_assert(sizeof(KVN_TOOLHELP_ROUTINES) == 108);
// Each offset is 8 plus the slot number times 4. Checking the slots on both sides of the unused
// block catches a change in its length.
static_assert(offsetof(KVN_TOOLHELP_ROUTINES, AllocMemory) == 8 &&
              offsetof(KVN_TOOLHELP_ROUTINES, AppendLinkedBuffer) == 8 + 12 * 4 &&
              offsetof(KVN_TOOLHELP_ROUTINES, MakeFileId) == 8 + 20 * 4 &&
              offsetof(KVN_TOOLHELP_ROUTINES, ComputeRecordChecksums) == 8 + 24 * 4);
#endif  // _WIN32
#endif
