// The UTF-8 evidence of detection: what is valid UTF-8, counted however the text arrives.
#include <gtest/gtest.h>

#include <string>

#include "engine/Utf8Validator.h"
#include "tests/support/Convert.h"

namespace zv {
namespace {

struct Case {
  const char* name;
  std::string text;
  bool valid;
  std::uint64_t multiByte;
};

// clang-format off
const Case kCases[] = {
    {"empty", "", true, 0},
    {"ASCII", "Gruesse\n", true, 0},
    {"letters", "Grüße", true, 2},
    {"every length", "ä € 🙂 \xF4\x8F\xBF\xBF", true, 4},
    {"byte-order mark", "\xEF\xBB\xBFok", true, 1},
    {"Windows letters", "Gr\xFC\xDF" "e", false, 0},
    {"lone continuation", "a\x80", false, 0},
    {"overlong two", "\xC0\xAF", false, 0},
    {"overlong three", "\xE0\x80\xAF", false, 0},
    {"surrogate", "\xED\xA0\x80", false, 0},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0},
    {"F5", "\xF5\x80\x80\x80", false, 0},
    {"cut at the end", "ok \xE2\x82", false, 0},
    {"lead then ASCII", "\xC3" "a", false, 0},
};
// clang-format on

TEST(Utf8Validator, WholeAndInAnyTwoPieces) {
  for (const Case& c : kCases) {
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      Utf8Validator v;
      const auto* p = reinterpret_cast<const std::uint8_t*>(c.text.data());
      v.Feed(p, cut);
      v.Feed(p + cut, c.text.size() - cut);
      v.Finish();
      EXPECT_EQ(v.Valid(), c.valid) << c.name << ", cut at " << cut;
      if (c.valid) {
        EXPECT_EQ(v.MultiByte(), c.multiByte) << c.name << ", cut at " << cut;
      }
    }
  }
}

TEST(Utf8Validator, ByteOrderMarkOnlyAtTheStart) {
  Utf8Validator start;
  start.Feed(reinterpret_cast<const std::uint8_t*>("\xEF\xBB\xBFx"), 4);
  EXPECT_TRUE(start.ByteOrderMark());
  Utf8Validator later;
  later.Feed(reinterpret_cast<const std::uint8_t*>("x\xEF\xBB\xBF"), 4);
  EXPECT_FALSE(later.ByteOrderMark());
  EXPECT_TRUE(later.IsUtf8());
}

// A validator that starts inside a text skips the bytes that finish a sequence begun before it.
TEST(Utf8Validator, OwedContinuations) {
  const std::string s =
      "a\xE2\x82\xAC"
      "b\xF0\x9F\x99\x82";
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  EXPECT_EQ(Utf8Validator::OwedContinuations(p + 1, 1), 0u);  // at the lead byte
  EXPECT_EQ(Utf8Validator::OwedContinuations(p + 2, 2), 2u);
  EXPECT_EQ(Utf8Validator::OwedContinuations(p + 3, 3), 1u);
  EXPECT_EQ(Utf8Validator::OwedContinuations(p + 4, 4), 0u);  // after the whole sequence
  EXPECT_EQ(Utf8Validator::OwedContinuations(p + 8, 8), 1u);
  EXPECT_EQ(Utf8Validator::OwedContinuations(p + 3, 0), 0u);  // nothing readable before
}

// Detection: valid UTF-8 with a multi-byte sequence is UTF-8 in its encoding, and its letters
// are UTF-8 letters unless the pairs outnumber them; every other text is decided by the counts
// as before.
TEST(Utf8Validator, DetectionDecidesUtf8First) {
  EXPECT_EQ(test::Detect("Grüße aus Köln"), TextTypes::UTF8);
  EXPECT_EQ(test::Detect("Café „Zum Löwen“"), TextTypes::UTF8);
  EXPECT_EQ(test::Detect("\xEF\xBB\xBF"
                         "Gruesse"),
            TextTypes::StandardSs);
  EXPECT_EQ(test::Detect("Gruesse – Strasse"), TextTypes::StandardSs);
  EXPECT_EQ(test::Detect("Gruesse Strasse"), TextTypes::StandardSs);
  EXPECT_EQ(test::Detect("Gr\x81\xE1"
                         "e"),
            TextTypes::DOS);
  EXPECT_EQ(test::Detect("Gr\xFC\xDF"
                         "e"),
            TextTypes::Windows);
  // The statistics text counts the bytes as before, whatever the type (0x9F is a Mac ü).
  EXPECT_EQ(test::Statistics("Grüße"),
            "0:DOS:0 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:1 ##");
}

}  // namespace
}  // namespace zv
