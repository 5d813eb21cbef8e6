// Files under the streams and string lists: the system's file calls, kept apart from the memory
// parts so that those also build where there is no windows.h.
#include <windows.h>

#include <algorithm>

#include "base/Error.h"
#include "base/Stream.h"
#include "base/StringList.h"

// The stream is a local, so the file is closed on return and also when loading throws; meanwhile
// others may read the file but not write it.
void TMemoryStream::LoadFromFile(const std::wstring& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::wstring& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// When opening fails the constructor throws and the destructor does not run, so CloseHandle is not
// reached with an invalid handle.
TFileStream::TFileStream(const std::wstring& fileName, unsigned mode) : fileName_(fileName) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // fmCreate is compared as a whole value before the masks below pick out access and share bits.
  // CREATE_ALWAYS empties a file that already exists.
  if (mode == fmCreate) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
    share = FILE_SHARE_READ;
  } else {
    switch (mode & 0x3) {
      case fmOpenWrite: access = GENERIC_WRITE; break;
      case fmOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
      default: break;
    }
    // A mode with neither of these share values leaves the file open to other readers and writers.
    switch (mode & 0xF0) {
      case fmShareExclusive: share = 0; break;
      case fmShareDenyWrite: share = FILE_SHARE_READ; break;
      default: break;
    }
  }
  handle_ = CreateFileW(fileName.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  base::ThrowLastErrorIf(handle_ == INVALID_HANDLE_VALUE, mode == fmCreate ? L"Create file" : L"Open file", fileName);
}

TFileStream::~TFileStream() { CloseHandle(handle_); }

int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // ReadFile takes a 32-bit count, so a large request goes in pieces of at most 1 GiB: 2.5 GiB
    // is read as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
    DWORD got = 0;
    base::ThrowLastErrorIf(!ReadFile(handle_, p + done, chunk, &got, nullptr), L"Read file", fileName_);
    // Success with zero bytes means the end of the file, so the result can be less than count.
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
    DWORD put = 0;
    base::ThrowLastErrorIf(!WriteFile(handle_, p + done, chunk, &put, nullptr), L"Write file", fileName_);
    if (put == 0) break;  // nothing taken: report the short write instead of spinning
    done += put;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER result{};
  const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                       : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                          : FILE_END;
  base::ThrowLastErrorIf(!SetFilePointerEx(handle_, distance, &result, method), L"Seek file", fileName_);
  return result.QuadPart;
}

// SetEndOfFile cuts or extends at the file pointer, so the pointer is moved there first and put
// back afterwards, limited to the new size. From position 100, shrinking to 40 leaves it at 40,
// while growing to 200 leaves it at 100.
void TFileStream::SetSize(int64_t newSize) {
  const int64_t pos = Position();
  Seek(newSize, TSeekOrigin::soBeginning);
  base::ThrowLastErrorIf(!SetEndOfFile(handle_), L"Set end of file", fileName_);
  Seek(std::min(pos, newSize), TSeekOrigin::soBeginning);
}

void TStringList::LoadFromFile(const std::wstring& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStringList::SaveToFile(const std::wstring& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}
