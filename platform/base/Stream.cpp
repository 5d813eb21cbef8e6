/*
 * Builds the base class's helpers on the virtual Read, Write and Seek, and adds a memory stream
 * that keeps its bytes in a vector with one position for both reading and writing. Read may return
 * less than asked; ReadBuffer and WriteBuffer turn a shortfall into base::Error, and copying,
 * loading and saving whole streams rely on that.
 */
#include "base/Stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/Error.h"

int64_t TStream::Size() {
  // Measures by seeking to the end, then puts the position back for a caller in mid-read.
  const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(int64_t) { throw base::Error(L"Stream size cannot be changed."); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const int64_t n = Read(p, count);
    // Nothing read before count is met means the end came early; without this exit the loop would
    // not finish.
    if (n <= 0) throw base::Error(L"Stream read error.");
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw base::Error(L"Stream write error.");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // At most 1 MiB per round, so 2.5 MiB goes as 1, 1 and 0.5. The lower bound of 1 keeps a
  // negative count out of the unsigned size.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), 1 << 20)));
  int64_t done = 0;
  while (done < count) {
    const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    done += n;
  }
  return done;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = static_cast<int64_t>(data_.size());
  if (count <= 0 || position_ >= size) return 0;
  const int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  // Only grows, so overwriting the middle keeps the bytes after it.
  if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(data_.size());
  // Past the end is allowed (a later write fills the gap with zeros); before the start is not.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw base::Error(L"Invalid stream size.");
  data_.resize(static_cast<size_t>(newSize));
  // Shrinking pulls the position back to the new end.
  if (position_ > newSize) position_ = newSize;
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t count = source.Size();
  if (count < 0) throw base::Error(L"Stream of unknown size cannot be loaded whole.");
  // Filled apart from data_, so a failing read leaves the old content and position as they were.
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  if (count) source.ReadBuffer(bytes.data(), count);
  data_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) { target.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size())); }
