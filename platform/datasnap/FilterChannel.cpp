/*
 * Negotiates the transport filter with the server and then carries the byte stream through it.
 * Handshake talks to the raw channel directly and must run before any other traffic, since it
 * decides framed_ and zlib_, which Read and Write consult on each call. Until framing is agreed
 * both pass bytes straight through. Afterwards a Write becomes one frame, while Read serves bytes
 * from the last decoded frame and fetches another once that is used up.
 */
#include "FilterChannel.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "DsError.h"
#include "base/Json.h"
#include "base/Utf.h"

namespace datasnap {

namespace {

constexpr std::uint8_t kQuery = 0x05;
constexpr std::uint8_t kNoFilters = 0x06;
constexpr std::uint8_t kPublicKey = 0x07;
constexpr std::uint8_t kFrame = 0x0D;
constexpr const char* kZlibId = "ZLibCompression";

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::string FrameHeader(std::size_t size) {
  std::string h(5, '\0');
  h[0] = static_cast<char>(kFrame);
  // Most significant byte first: a size of 300 (0x12C) gives 0D 00 00 01 2C.
  for (int i = 0; i < 4; ++i) h[1 + i] = static_cast<char>((size >> (8 * (3 - i))) & 0xFF);
  return h;
}

}  // namespace

std::string ZlibFilterEncode(std::string_view data, std::size_t compressMoreThan) {
  std::string out;
  // The limit itself is still stored: with 1024, a payload of 1024 bytes goes out plain and one of
  // 1025 is compressed.
  if (data.size() > compressMoreThan) {
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    out.resize(1 + bound);
    out[0] = 1;
    if (compress2(reinterpret_cast<Bytef*>(out.data() + 1), &bound, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_SPEED) == Z_OK) {
      // compress2 has replaced the bound with the real length, so this cuts off the unused tail
      // but keeps the flag byte.
      out.resize(1 + bound);
      return out;
    }
  }
  // Reached for short data and also when compression fails; assign drops whatever the failed
  // attempt left in the buffer.
  out.assign(1, '\x02');
  out.append(data);
  return out;
}

std::string ZlibFilterDecode(std::string_view frame, std::size_t maxOutput) {
  if (frame.empty()) throw ProtocolError(L"Empty compressed frame from the server.");
  if (frame[0] == 2) {
    if (frame.size() - 1 > maxOutput) throw ProtocolError(L"Oversized frame from the server.");
    return std::string(frame.substr(1));
  }
  if (frame[0] != 1) throw ProtocolError(L"Compressed frame with an unknown flag from the server.");
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw ProtocolError(L"Cannot start decompression.");
  std::string out;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(frame.data() + 1));
  zs.avail_in = static_cast<uInt>(frame.size() - 1);
  int rc = Z_OK;
  char chunk[16384];
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(chunk, sizeof chunk - zs.avail_out);
    // Checked after each chunk of 16384 bytes, so a small frame that expands enormously is stopped
    // soon after the limit and not once memory is full.
    if (out.size() > maxOutput) break;
    // Input used up with room left in the chunk means the end marker never came. A chunk filled to
    // the brim is different: inflate may still hold output, so the loop goes round again. Here rc
    // stays Z_OK, which the check below turns into an error.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // truncated
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || out.size() > maxOutput)
    throw ProtocolError(L"Corrupt or oversized compressed frame from the server.");
  return out;
}

void FilterChannel::Handshake() {
  raw_.Write(std::string(5, static_cast<char>(kQuery)));
  std::uint8_t h[5];
  ReadExact(raw_, h, 5);
  // framed_ stays false, so the channel remains a transparent stream.
  if (h[0] == kNoFilters) return;
  if (h[0] == kPublicKey)
    throw ProtocolError(L"The server asks for a public-key transport filter, which this client does not support.");
  if (h[0] != kFrame) throw ProtocolError(L"Unexpected answer to the filter query.");
  const std::uint32_t size = BigEndian32(h + 1);
  if (size > 65536) throw ProtocolError(L"Oversized filter parameters from the server.");
  std::string text(size, '\0');
  ReadExact(raw_, reinterpret_cast<std::uint8_t*>(text.data()), size);
  const auto filters = base::TryParseJson(text);
  if (!filters || !filters->is_object()) throw ProtocolError(L"Malformed filter parameters from the server.");
  // One unknown filter fails the open before a reply is sent, because frames passed through it
  // could not be read.
  for (const auto& [id, params] : filters->items()) {
    if (id != kZlibId)
      throw ProtocolError(L"The server asks for the transport filter \"" + base::Utf8ToWide(id) +
                          L"\", which this client does not support.");
    (void)params;
  }
  zlib_ = filters->contains(kZlibId);
  nlohmann::json mine = nlohmann::json::object();
  if (zlib_)
    mine[kZlibId] = {{"FilterUnit", "DbxCompressionFilter"}, {"CompressMoreThan", std::to_string(compressMoreThan_)}};
  const std::string reply = mine.dump();
  // The reply goes out even when no filter was asked for, as an empty object, and framing starts
  // in that case too. It is written to the raw channel with its own header, uncompressed.
  raw_.Write(FrameHeader(reply.size()) + reply);
  framed_ = true;
}

void FilterChannel::ReadFrame() {
  std::uint8_t h[5];
  ReadExact(raw_, h, 5);
  if (h[0] != kFrame) throw ProtocolError(L"Malformed frame from the server.");
  const std::uint32_t size = BigEndian32(h + 1);
  if (size > kMaxFrame) throw ProtocolError(L"Oversized frame from the server.");
  std::string payload(size, '\0');
  ReadExact(raw_, reinterpret_cast<std::uint8_t*>(payload.data()), size);
  pending_ = zlib_ ? ZlibFilterDecode(payload, kMaxFrame) : std::move(payload);
  pendingPos_ = 0;
}

std::size_t FilterChannel::Read(std::uint8_t* buf, std::size_t size) {
  if (!framed_) return raw_.Read(buf, size);
  while (pendingPos_ == pending_.size()) ReadFrame();
  // May return fewer bytes than asked, never more than the current frame still holds; callers that
  // need an exact count must repeat the call.
  const std::size_t n = std::min(size, pending_.size() - pendingPos_);
  std::memcpy(buf, pending_.data() + pendingPos_, n);
  pendingPos_ += n;
  return n;
}

void FilterChannel::Write(std::string_view bytes) {
  if (!framed_) {
    raw_.Write(bytes);
    return;
  }
  const std::string payload = zlib_ ? ZlibFilterEncode(bytes, compressMoreThan_) : std::string(bytes);
  raw_.Write(FrameHeader(payload.size()) + payload);
}

}  // namespace datasnap
