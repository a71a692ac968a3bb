#include <gtest/gtest.h>

#include <string>

#include "engine/ByteQueue.h"
#include "engine/restore/FragmentTable.h"

namespace zv {
namespace {

using frag::Row;

// A context whose output is `before` and whose input is the pair "ss" followed by `after`.
struct Ctx {
  CByteQueue in{200};
  CByteQueue out{200};
  Ctx(const std::string& before, const std::string& after) {
    out.Write(reinterpret_cast<const std::uint8_t*>(before.data()),
              static_cast<int>(before.size()));
    const std::string pending = "ss" + after;
    in.Write(reinterpret_cast<const std::uint8_t*>(pending.data()),
             static_cast<int>(pending.size()));
  }
  RuleContext Get() const { return RuleContext{in, out, 0, 0, TextTypes::Windows}; }
};

constexpr Row kRows[] = {
    {"efä", "", "", ""},
    {"Außenma", "", "", ""},
    {"ei", "ewei|prei", "t", ""},
    {"", "", "en|est", "ende"},
    {"a", "", "", "", frag::LettersBeforeIs(2, 1)},
};
constexpr auto kTable = frag::Compile<kRows>();

TEST(FragmentTable, SpellingsAreExpandedAtCompileTime) {
  static_assert(kTable.spellings.size() == 4 + 5 + 1 + 2 + 1 + 2 + 1 + 1);
  static_assert(kTable.spellings[0].len == 3 && kTable.spellings[0].bytes[2] == 0x84);
  static_assert(kTable.spellings[3].len == 4 && kTable.spellings[3].bytes[3] == 'e');
  SUCCEED();
}

TEST(FragmentTable, RowsHoldAsWritten) {
  // clang-format off
  struct Case {
    const char* before;
    const char* after;
    int row;
    bool holds;
  } cases[] = {
      {"Gef\x84", "e", 0, true},       // DOS ä
      {"Gef\xE4", "e", 0, true},       // Windows ä
      {"Gef\x8A", "e", 0, true},       // Mac ä
      {"Gefae", "e", 0, true},         // transliterated ä
      {"Gefe", "e", 0, false},
      {"Au\xE1""enma", "e", 1, true},  // DOS ß
      {"Au\xA7""enma", "e", 1, true},  // Mac ß
      {"Auszenma", "e", 1, true},
      {"Aussenma", "e", 1, true},
      {"Au\xDF""enma", "e", 1, true},
      {"Aubenma", "e", 1, false},
      {"hei", "t", 2, true},
      {"zwei", "t", 2, true},   // ends with "wei", not with "ewei"
      {"bewei", "t", 2, false},
      {"prei", "t", 2, false},
      {"hei", "e", 2, false},
      {"x", "en", 3, true},
      {"x", "ende", 3, false},
      {"x", "est", 3, true},
      {"x", "e", 3, false},
      {" a", "", 4, true},
      {"ba", "", 4, false},
      {"a", "", 4, true},  // start of the text counts as a non-letter
  };
  // clang-format on
  for (const auto& c : cases) {
    Ctx ctx(c.before, c.after);
    EXPECT_EQ(frag::RowHolds(kTable, kTable.rows[c.row], ctx.Get()), c.holds)
        << c.before << "|ss|" << c.after << " row " << c.row;
  }
}

}  // namespace
}  // namespace zv
