/*
 * Converts a SavedState to and from the tagged byte stream laid out in state.h. EncodeState writes
 * through Writer: it reserves the records' length and the names record's length, patches them once
 * the contents are written, then appends a CRC-32 of every byte before it. DecodeState checks the
 * header through StateLength, then the CRC, then walks the records, handing each body to its own
 * bounded Reader. It writes into out only once all three records have been read and accepted.
 */
#include "formats/clap/state.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qvx {
namespace {

constexpr std::uint8_t kMagic[4] = {'Q', 'V', 'X', '1'};
enum Tag : std::uint16_t { kValues = 1, kProgram = 2, kNames = 3 };
// One byte of each name's capacity is kept for the terminating 0.
constexpr std::size_t kNameMax = ProgramBank::kNameCapacity - 1;

// CRC-32 (the reflected polynomial 0xEDB88320), bit by bit: a state is a few
// hundred bytes.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) noexcept {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // (0u - (crc & 1u)) is all ones when the low bit is set and zero otherwise, so the polynomial
    // is XORed in only for odd values, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes with no bounds check, so the caller's buffer must hold kStateMaxBytes; values go
// little-endian, low byte first.
class Writer {
 public:
  explicit Writer(std::uint8_t* out) : out_(out) {}
  void U8(std::uint32_t v) { out_[at_++] = static_cast<std::uint8_t>(v); }
  void U16(std::uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  // For example, 0x01020304 is written as the bytes 04 03 02 01.
  void U32(std::uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Bytes(const void* data, std::size_t n) {
    std::memcpy(out_ + at_, data, n);
    at_ += n;
  }
  // Writes a u16 length at a place reserved earlier.
  void PatchU16(std::size_t at, std::uint32_t v) {
    out_[at] = static_cast<std::uint8_t>(v);
    out_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::size_t At() const { return at_; }
  const std::uint8_t* Data() const { return out_; }

 private:
  std::uint8_t* out_;
  std::size_t at_ = 0;
};

// Reads within [data, end); every read past the end fails the reader.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return at_ == end_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }
  std::uint32_t U8() {
    if (!Need(1)) return 0;
    return *at_++;
  }
  std::uint32_t U16() {
    const std::uint32_t low = U8();
    // A read past the end returns 0 rather than stopping, so callers must check Ok() after a
    // sequence of reads.
    return low | (U8() << 8);
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (U16() << 16);
  }
  const std::uint8_t* Bytes(std::size_t n) {
    if (!Need(n)) return nullptr;
    const std::uint8_t* start = at_;
    at_ += n;
    return start;
  }

 private:
  bool Need(std::size_t n) {
    // Once a read has failed, every later read fails too, even if bytes remain.
    if (ok_ && Left() >= n) return true;
    ok_ = false;
    return false;
  }
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

bool ReadValues(Reader body, SavedState& state) {
  // Each entry is a u16 id and a u32 value, 6 bytes; for 20 parameters the body must be exactly
  // 120 bytes.
  if (body.Left() != std::size_t{kNumParams} * 6) return false;
  bool seen[kNumParams] = {};
  for (int n = 0; n < kNumParams; ++n) {
    const std::uint32_t id = body.U16();
    const float value = std::bit_cast<float>(body.U32());
    // The negated range test also rejects NaN, because comparisons with NaN are false. With
    // exactly kNumParams entries and no repeats, every id appears once.
    if (id >= std::uint32_t(kNumParams) || seen[id] || !(value >= 0.0f && value <= 1.0f)) return false;
    seen[id] = true;
    state.values[id] = value;
  }
  return body.Ok();
}

bool ReadNames(Reader body, SavedState& state) {
  for (auto& name : state.names) {
    const std::size_t length = body.U8();
    const std::uint8_t* text = body.Bytes(length);
    // The length is checked before the copy so it never overruns the name buffer; a 0 byte inside
    // the text is refused.
    if (!text || length > kNameMax || std::memchr(text, 0, length)) return false;
    std::memcpy(name, text, length);
    name[length] = 0;
  }
  // AtEnd refuses any bytes left after the last name.
  return body.Ok() && body.AtEnd();
}

}  // namespace

std::size_t EncodeState(const SavedState& state, std::uint8_t* out) noexcept {
  Writer w(out);
  w.Bytes(kMagic, sizeof(kMagic));
  w.U32(kStateVersion);
  const std::size_t lengthAt = w.At();
  w.U32(0);  // the records' length, written below

  w.U16(kValues);
  w.U16(kNumParams * 6);
  for (int i = 0; i < kNumParams; ++i) {
    w.U16(static_cast<std::uint32_t>(i));
    w.U32(std::bit_cast<std::uint32_t>(ClampNormalized(state.values[i])));
  }
  w.U16(kProgram);
  w.U16(4);
  // A program outside the bank is written as 0.
  w.U32(ProgramBank::Valid(state.program) ? static_cast<std::uint32_t>(state.program) : 0u);

  w.U16(kNames);
  const std::size_t namesAt = w.At();
  w.U16(0);
  for (const auto& name : state.names) {
    std::size_t length = 0;
    while (length < kNameMax && name[length]) ++length;
    w.U8(static_cast<std::uint32_t>(length));
    w.Bytes(name, length);
  }
  // The names length excludes its own 2-byte field.
  w.PatchU16(namesAt, static_cast<std::uint32_t>(w.At() - namesAt - 2));

  // Counts every byte after the header; the CRC has not been written yet, so it is not included.
  const std::uint32_t records = static_cast<std::uint32_t>(w.At() - kStateHeaderBytes);
  // This field is 32 bits, which PatchU16 cannot write.
  for (int b = 0; b < 4; ++b) out[lengthAt + b] = static_cast<std::uint8_t>(records >> (8 * b));
  w.U32(Crc32(w.Data(), w.At()));
  return w.At();
}

std::size_t StateLength(const std::uint8_t* header) noexcept {
  Reader r(header, kStateHeaderBytes);
  const std::uint8_t* magic = r.Bytes(sizeof(kMagic));
  // The reader spans exactly the 12 header bytes, so this read cannot fail.
  if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) return 0;
  if (r.U32() != kStateVersion) return 0;
  // Adds the header and the CRC to the records' length; a records length of 300 gives 316.
  const std::size_t total = kStateHeaderBytes + std::size_t{r.U32()} + 4;
  return total <= kStateMaxBytes ? total : 0;
}

bool DecodeState(const std::uint8_t* data, std::size_t size, SavedState& out) noexcept {
  // Requiring the size to equal StateLength refuses both cut-short and overlong input.
  if (!data || size < kStateHeaderBytes + 4 || StateLength(data) != size) return false;
  Reader check(data + size - 4, 4);
  if (check.U32() != Crc32(data, size - 4)) return false;

  SavedState state{};
  // Indexed by tag, 1 to 3; slot 0 is unused.
  bool seen[4] = {};
  Reader r(data + kStateHeaderBytes, size - kStateHeaderBytes - 4);
  while (!r.AtEnd()) {
    const std::uint32_t tag = r.U16();
    const std::size_t length = r.U16();
    const std::uint8_t* body = r.Bytes(length);
    // The tag range is checked before seen is indexed, so seen is never read out of bounds.
    if (!r.Ok() || tag < kValues || tag > kNames || seen[tag]) return false;
    seen[tag] = true;
    bool good = false;
    switch (tag) {
      case kValues: good = ReadValues(Reader(body, length), state); break;
      case kProgram: {
        Reader p(body, length);
        state.program = static_cast<int>(p.U32());
        good = length == 4 && p.Ok() && ProgramBank::Valid(state.program);
        break;
      }
      case kNames: good = ReadNames(Reader(body, length), state); break;
    }
    if (!good) return false;
  }
  if (!seen[kValues] || !seen[kProgram] || !seen[kNames]) return false;
  out = state;
  return true;
}

}  // namespace qvx
