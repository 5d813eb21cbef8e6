#pragma once
// Linked buffers and cursors: chains of nodes holding runs of bytes, walked by a 28-byte cursor.
// Boolean routines return 1 or 0 and leave the reason in the thread's last-error value.
#include "../DiskToolHelper.h"

namespace dth {

KVN_LINKED_BUFFER* AllocLinkedBuffer(uint32_t capacity);
void FreeLinkedBuffer(KVN_LINKED_BUFFER* chain);
void* FlattenLinkedBuffer(KVN_LINKED_BUFFER* chain);
uint64_t GetLinkedBufferLength(KVN_LINKED_BUFFER* chain, uint32_t* nodeCount);
uint32_t OpenBufferCursor(KVN_BUFFER_CURSOR* cursor, KVN_LINKED_BUFFER* chain, uint32_t offset);
uint32_t SeekBufferCursor(KVN_BUFFER_CURSOR* cursor, uint32_t offset);
void CloseBufferCursor(KVN_BUFFER_CURSOR* cursor);
uint32_t AdvanceBufferCursor(KVN_BUFFER_CURSOR* cursor, uint32_t count);
void* PeekBufferCursor(KVN_BUFFER_CURSOR* cursor, uint32_t count);
uint32_t WriteBufferCursor(KVN_BUFFER_CURSOR* cursor, uint32_t count, const void* source);
void AppendLinkedBuffer(KVN_BUFFER_CURSOR* cursor, KVN_LINKED_BUFFER* chain);

}  // namespace dth
