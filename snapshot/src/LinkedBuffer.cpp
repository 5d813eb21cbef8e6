/*
 * Stores bytes as chains of nodes and moves a cursor through them. AllocLinkedBuffer puts a node's
 * data behind its head in one block, and Next joins the nodes. Open and Seek find a position from
 * the head of the chain, Advance from the current node; Peek and Write use that position without
 * moving it, and Append extends the tail. Nothing here locks, so threads that share a chain or
 * cursor must serialise themselves.
 */
#include "LinkedBuffer.h"

#include <windows.h>

#include <cstring>

#include "Allocator.h"

namespace dth {
namespace {

constexpr uint32_t kHeadSize = sizeof(KVN_LINKED_BUFFER);

// True for the layout AllocLinkedBuffer makes; FreeLinkedBuffer uses it to pick the pointer to
// free.
bool OwnsHead(const KVN_LINKED_BUFFER* node) {
  return node->Data == reinterpret_cast<const uint8_t*>(node) + kHeadSize;
}

// Moves from node by offset o; the end of the chain is a position, the end of an inner node is not.
// o is 64 bits: an offset within a node plus an advance may pass 4 GiB.
bool Locate(KVN_BUFFER_CURSOR* c, KVN_LINKED_BUFFER* node, uint64_t o) {
  // With nodes of 4 and 6 bytes, offset 4 becomes byte 0 of the second node, 10 is the end of the
  // chain, and 11 runs off it and fails.
  while (node && (o > node->Length || (o == node->Length && node->Next))) {
    o -= node->Length;
    node = node->Next;
  }
  if (!node) {
    // A failed move leaves no position, so Advance, Peek and Write refuse until a Seek succeeds.
    c->Position = nullptr;
    SetLastError(ERROR_SCOPE_NOT_FOUND);
    return false;
  }
  c->Current = node;
  c->Position = node->Data + o;
  return true;
}

void DropTemp(KVN_BUFFER_CURSOR* c) {
  if (c->Temp) MemFree(c->Temp);
  c->Temp = nullptr;
  c->TempSize = 0;
}

bool PositionInsideCurrent(const KVN_BUFFER_CURSOR* c) {
  return c->Current && c->Position && c->Position >= c->Current->Data &&
         c->Position <= c->Current->Data + c->Current->Length;
}

}  // namespace

KVN_LINKED_BUFFER* AllocLinkedBuffer(uint32_t capacity) {
  // Without this check the sum below would wrap and yield a block far too small.
  if (capacity > UINT32_MAX - kHeadSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* node = static_cast<KVN_LINKED_BUFFER*>(MemAlloc(capacity + kHeadSize));
  if (!node) return nullptr;
  node->Length = capacity;
  node->Reserved = 0;
  node->Next = nullptr;
  node->Data = reinterpret_cast<uint8_t*>(node) + kHeadSize;
  return node;
}

void FreeLinkedBuffer(KVN_LINKED_BUFFER* chain) {
  while (chain) {
    KVN_LINKED_BUFFER* next = chain->Next;
    if (OwnsHead(chain))
      MemFree(chain);
    else
      MemFree(chain->Data);
    chain = next;
  }
}

void* FlattenLinkedBuffer(KVN_LINKED_BUFFER* chain) {
  const uint64_t total = GetLinkedBufferLength(chain, nullptr);
  if (total > 0x40000000u) {
    SetLastError(ERROR_OUT_OF_STRUCTURES);
    return nullptr;
  }
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(total)));
  if (!block) return nullptr;
  uint8_t* p = block;
  for (; chain; chain = chain->Next) {
    if (chain->Length) std::memcpy(p, chain->Data, chain->Length);
    p += chain->Length;
  }
  return block;
}

uint64_t GetLinkedBufferLength(KVN_LINKED_BUFFER* chain, uint32_t* nodeCount) {
  uint64_t total = 0;
  uint32_t count = 0;
  for (; chain; chain = chain->Next) {
    total += chain->Length;
    ++count;
  }
  if (nodeCount) *nodeCount = count;
  return total;
}

uint32_t OpenBufferCursor(KVN_BUFFER_CURSOR* c, KVN_LINKED_BUFFER* chain, uint32_t offset) {
  if (c->Size < sizeof(KVN_BUFFER_CURSOR)) {
    c->Size = sizeof(KVN_BUFFER_CURSOR);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  // Overwrites Temp without freeing it, so an open cursor must be closed before it is opened
  // again.
  c->Current = nullptr;
  c->Position = nullptr;
  c->Temp = nullptr;
  c->TempSize = 0;
  c->Size = sizeof(KVN_BUFFER_CURSOR);
  // Head and Last are set even when Locate fails: a cursor opened on a null chain returns 0 but
  // can be filled by Append and then positioned by Seek.
  c->Head = chain;
  KVN_LINKED_BUFFER* last = chain;
  while (last && last->Next) last = last->Next;
  c->Last = last;
  return Locate(c, chain, offset) ? 1 : 0;
}

uint32_t SeekBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t offset) {
  DropTemp(c);
  return Locate(c, c->Head, offset) ? 1 : 0;
}

void CloseBufferCursor(KVN_BUFFER_CURSOR* c) { DropTemp(c); }

uint32_t AdvanceBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t count) {
  if (!PositionInsideCurrent(c)) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  const uint32_t inNode = static_cast<uint32_t>(c->Position - c->Current->Data);
  return Locate(c, c->Current, uint64_t{inNode} + count) ? 1 : 0;
}

// Returns a pointer into the node when it holds count bytes, otherwise a gathered copy: with 3
// bytes left, 2 are read in place and 5 are copied as 3 + 2. The copy lasts until Seek, Close or
// the next gathered Peek, and changes to it do not reach the chain.
void* PeekBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t count) {
  if (!PositionInsideCurrent(c)) {
    SetLastError(ERROR_SCOPE_NOT_FOUND);
    return nullptr;
  }
  const uint32_t avail = static_cast<uint32_t>(c->Current->Data + c->Current->Length - c->Position);
  if (count <= avail) return c->Position;
  // Check the chain holds count bytes before touching the temporary buffer.
  uint64_t have = avail;
  for (KVN_LINKED_BUFFER* n = c->Current->Next; n && have < count; n = n->Next) have += n->Length;
  if (have < count) {
    SetLastError(ERROR_SCOPE_NOT_FOUND);
    return nullptr;
  }
  if (c->TempSize < count) {
    const uint32_t size = count < 1024 ? 1024 : count;
    // Get the new block before dropping the old, so a failed allocation leaves the cursor as it
    // was.
    auto* temp = static_cast<uint8_t*>(MemAlloc(size));
    if (!temp) return nullptr;
    DropTemp(c);
    c->Temp = temp;
    c->TempSize = size;
  }
  uint8_t* out = c->Temp;
  uint32_t left = count;
  std::memcpy(out, c->Position, avail);
  out += avail;
  left -= avail;
  for (KVN_LINKED_BUFFER* n = c->Current->Next; left; n = n->Next) {
    const uint32_t take = n->Length < left ? n->Length : left;
    std::memcpy(out, n->Data, take);
    out += take;
    left -= take;
  }
  return c->Temp;
}

// Overwrites bytes the chain already holds and neither grows it nor moves the cursor. If the chain
// is too short, what fits has been written by the time 0 is returned.
uint32_t WriteBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t count, const void* source) {
  if (!PositionInsideCurrent(c)) {
    SetLastError(ERROR_SCOPE_NOT_FOUND);
    return 0;
  }
  const auto* src = static_cast<const uint8_t*>(source);
  uint32_t left = count;
  uint8_t* pos = c->Position;
  for (KVN_LINKED_BUFFER* n = c->Current; n && left; n = n->Next) {
    uint8_t* start = n == c->Current ? pos : n->Data;
    const uint32_t room = static_cast<uint32_t>(n->Data + n->Length - start);
    const uint32_t take = room < left ? room : left;
    std::memcpy(start, src, take);
    src += take;
    left -= take;
  }
  if (left) {
    SetLastError(ERROR_SCOPE_NOT_FOUND);
    return 0;
  }
  return 1;
}

void AppendLinkedBuffer(KVN_BUFFER_CURSOR* c, KVN_LINKED_BUFFER* chain) {
  if (!chain) return;
  // Last must still be the true tail, because its Next is overwritten. The position stays as it
  // is.
  if (c->Last)
    c->Last->Next = chain;
  else
    c->Head = chain;
  KVN_LINKED_BUFFER* last = chain;
  while (last->Next) last = last->Next;
  c->Last = last;
}

}  // namespace dth
