// The state's byte stream on its own: what it writes reads back the same, and
// streams that are whole and pass their check but say something wrong (a
// later version, a record too many or missing, a value or a name out of
// bounds) are refused. The check is zlib's CRC-32, so the streams below are
// made independently of the code under test.
#include "formats/clap/state.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qvx {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

struct Record {
  std::uint32_t tag;
  Bytes body;
};

// A stream of the given records, with a header for them and a good check.
Bytes Stream(const std::vector<Record>& records, std::uint32_t version = 1) {
  Bytes b = {'Q', 'V', 'X', '1'};
  Put(b, version, 4);
  Bytes payload;
  for (const Record& r : records) {
    Put(payload, r.tag, 2);
    Put(payload, std::uint32_t(r.body.size()), 2);
    payload.insert(payload.end(), r.body.begin(), r.body.end());
  }
  Put(b, std::uint32_t(payload.size()), 4);
  b.insert(b.end(), payload.begin(), payload.end());
  Put(b, std::uint32_t(crc32(0, b.data(), uInt(b.size()))), 4);
  return b;
}

Record Values(const std::function<void(int, std::uint32_t&, float&)>& edit = {}) {
  Record r{1, {}};
  for (int i = 0; i < kNumParams; ++i) {
    std::uint32_t id = std::uint32_t(i);
    float v = 0.05f * float(i);
    if (edit) edit(i, id, v);
    Put(r.body, id, 2);
    Put(r.body, std::bit_cast<std::uint32_t>(v), 4);
  }
  return r;
}

Record Program(std::uint32_t n) {
  Record r{2, {}};
  Put(r.body, n, 4);
  return r;
}

Record Names(const std::function<void(int, std::string&)>& edit = {}) {
  Record r{3, {}};
  for (int p = 0; p < kNumPrograms; ++p) {
    std::string name = "Program " + std::to_string(p);
    if (edit) edit(p, name);
    r.body.push_back(std::uint8_t(name.size()));
    r.body.insert(r.body.end(), name.begin(), name.end());
  }
  return r;
}

bool Decodes(const Bytes& b, SavedState* out = nullptr) {
  SavedState state{};
  const bool ok = DecodeState(b.data(), b.size(), state);
  if (out) *out = state;
  return ok;
}

TEST(ClapStateStream, WrittenStateReadsBack) {
  SavedState state{};
  for (int i = 0; i < kNumParams; ++i) state.values[i] = i == 3 ? 7.0f : (i == 4 ? -1.0f : 1.0f / float(i + 3));
  state.program = 24;
  for (int p = 0; p < kNumPrograms; ++p) std::snprintf(state.names[p], sizeof(state.names[p]), "N%d", p);
  std::strcpy(state.names[1], "Grüße 24 bytes exactly");  // UTF-8, 24 bytes
  std::strcpy(state.names[2], "");

  std::uint8_t bytes[kStateMaxBytes];
  const std::size_t size = EncodeState(state, bytes);
  ASSERT_LE(size, kStateMaxBytes);
  EXPECT_EQ(StateLength(bytes), size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "QVX1");

  SavedState back{};
  ASSERT_TRUE(DecodeState(bytes, size, back));
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(back.values[i], i == 3 ? 1.0f : (i == 4 ? 0.0f : state.values[i]));
  EXPECT_EQ(back.program, 24);
  for (int p = 0; p < kNumPrograms; ++p) EXPECT_STREQ(back.names[p], state.names[p]);

  // Every record, in any order, read as our own maker wrote it.
  SavedState made{};
  ASSERT_TRUE(Decodes(Stream({Names(), Program(3), Values()}), &made));
  EXPECT_EQ(made.program, 3);
  EXPECT_EQ(made.values[19], 0.05f * 19);
  EXPECT_STREQ(made.names[24], "Program 24");
}

// Streams whole and with a good check, each wrong in one way.
TEST(ClapStateStream, WrongContentsAreRefused) {
  struct Case {
    const char* what;
    Bytes stream;
  };
  const Case cases[] = {
      {"a later version", Stream({Values(), Program(0), Names()}, 2)},
      {"version 0", Stream({Values(), Program(0), Names()}, 0)},
      {"no values", Stream({Program(0), Names()})},
      {"no program", Stream({Values(), Names()})},
      {"no names", Stream({Values(), Program(0)})},
      {"values twice", Stream({Values(), Values(), Program(0), Names()})},
      {"an unknown record", Stream({Values(), Program(0), Names(), Record{4, {0}}})},
      {"record 0", Stream({Record{0, {}}, Values(), Program(0), Names()})},
      {"a value above 1", Stream({Values([](int i, std::uint32_t&, float& v) { v = i == 7 ? 1.5f : v; }),
                                  Program(0), Names()})},
      {"a negative value", Stream({Values([](int i, std::uint32_t&, float& v) { v = i == 0 ? -0.1f : v; }),
                                   Program(0), Names()})},
      {"NaN", Stream({Values([](int i, std::uint32_t&, float& v) { v = i == 9 ? NAN : v; }), Program(0), Names()})},
      {"an unknown id", Stream({Values([](int i, std::uint32_t& id, float&) { id = i == 19 ? 20 : id; }),
                                Program(0), Names()})},
      {"an id twice", Stream({Values([](int i, std::uint32_t& id, float&) { id = i == 5 ? 4 : id; }), Program(0),
                              Names()})},
      {"program 25", Stream({Values(), Program(25), Names()})},
      {"a program of 8 bytes", Stream({Values(), Record{2, {1, 0, 0, 0, 0, 0, 0, 0}}, Names()})},
      {"a name of 25 bytes",
       Stream({Values(), Program(0), Names([](int p, std::string& n) { n = p == 4 ? std::string(25, 'x') : n; })})},
      {"a name with a 0", Stream({Values(), Program(0), Names([](int p, std::string& n) {
                                    if (p == 8) n[2] = 0;
                                  })})},
      {"24 names", Stream({Values(), Program(0), [] {
                             Record r = Names();
                             r.body.resize(r.body.size() - 11);  // "Program 24" and its length
                             return r;
                           }()})},
      {"a byte after the names", Stream({Values(), Program(0), [] {
                                           Record r = Names();
                                           r.body.push_back(0);
                                           return r;
                                         }()})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedState untouched{};
    untouched.program = 11;
    SavedState out = untouched;
    EXPECT_FALSE(DecodeState(c.stream.data(), c.stream.size(), out));
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof(out)), 0);
  }
  ASSERT_TRUE(Decodes(Stream({Values(), Program(0), Names()})));  // the fixture itself is good
}

// The header alone tells how much to read; one that promises more than the
// longest state, or comes from elsewhere, names no stream.
TEST(ClapStateStream, HeaderLength) {
  const Bytes good = Stream({Values(), Program(0), Names()});
  EXPECT_EQ(StateLength(good.data()), good.size());
  Bytes huge = good;
  huge[8] = 0xFF, huge[9] = 0xFF;
  EXPECT_EQ(StateLength(huge.data()), 0u);
  Bytes other = good;
  other[0] = 'X';
  EXPECT_EQ(StateLength(other.data()), 0u);
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_FALSE(Decodes(longer));
}

}  // namespace
}  // namespace qvx
