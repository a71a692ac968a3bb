// The restore options a user chooses: capitals, a list of words to keep, Swiss texts. Each on
// its own and beside the rules' ordinary verdicts, on both driver paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "engine/restore/KeepWords.h"

namespace zv {
namespace {

struct Options {
  bool capitals = false;
  bool swiss = false;
  std::vector<std::string> keep;
};

std::string Restore(const std::string& src, TextType from, TextType to, const Options& o,
                    bool reference) {
  KeepWords keep;
  for (const auto& w : o.keep) EXPECT_TRUE(keep.Add(w)) << w;
  std::vector<std::uint8_t> out(3 * src.size() + 2);
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), from, out.data(), to, 0, 0);
  job.SetRestoreOptions({o.capitals, o.swiss, &keep});
  job.UseReferencePath(reference);
  EXPECT_EQ(job.Convert(), 1);
  return {reinterpret_cast<const char*>(out.data()), job.BytesWritten()};
}

struct Case {
  const char* name;
  std::string src;
  TextType from;
  TextType to;
  Options options;
  std::string expected;
};

TEST(RestoreOptions, TablesOfCases) {
  const Options caps{true, false, {}};
  const Options swiss{false, true, {}};
  // clang-format off
  const Case cases[] = {
      // Without options nothing in capitals changes.
      {"capitals off", "MUELLER Mueller", 3, 5, {}, "MUELLER Müller"},
      {"capitals", "MUELLER GROESSE AEUSSERST UEBERSICHT", 3, 5, caps, "MÜLLER GRÖSSE ÄUSSERST ÜBERSICHT"},
      {"capitals keep the rules' exceptions", "ISRAEL MICHAEL QUELLE POESIE", 3, 5, caps,
       "ISRAEL MICHAEL QUELLE POESIE"},
      {"capitals from sz", "GROESZE STRASZE", 2, 5, caps, "GRÖSSE STRASSE"},
      {"capitals into Windows", "MUELLER", 3, 1, caps, "M\xDCLLER"},
      {"capitals next to lower case", "MUELLER Mueller MUELLERin", 3, 5, caps, "MÜLLER Müller MUELLERin"},
      {"words of capitals beside digits and hyphens", "AE1 KAESE-BROT", 3, 5, caps, "Ä1 KÄSE-BROT"},
      {"lower case untouched by capitals", "Kapitaen Strasse Michael", 3, 5, caps,
       "Kapitän Straße Michael"},
      // Swiss texts: no ß, vowels as always.
      {"swiss", "Strasse Gruesse Kapitaen", 3, 5, swiss, "Strasse Grüsse Kapitän"},
      {"swiss from sz", "Strasze Gruesze", 2, 5, swiss, "Strasze Grüsze"},
      {"swiss capitals", "STRASSE GRUESSE", 3, 5, Options{true, true, {}}, "STRASSE GRÜSSE"},
      // Kept words, beside restored ones, and as the start of a longer word.
      {"kept words", "Daemon Kapitaen Goethe Oelde", 3, 5, Options{false, false, {"Daemon", "Oelde"}},
       "Daemon Kapitän Goethe Oelde"},
      {"a kept word inside a longer one", "Daemon Daemonen Daemons", 3, 5,
       Options{false, false, {"Daemon"}}, "Daemon Dämonen Dämons"},
      {"kept words are compared as written", "TrueCrypt truecrypt", 3, 5,
       Options{false, false, {"TrueCrypt"}}, "TrueCrypt trücrypt"},
      {"kept word in capitals", "MUELLER MUELLERS", 3, 5, Options{true, false, {"MUELLER"}},
       "MUELLER MÜLLERS"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (bool reference : {true, false}) {
      EXPECT_EQ(Restore(c.src, c.from, c.to, c.options, reference), c.expected)
          << c.name << (reference ? " (per step)" : " (bulk)");
    }
  }
}

TEST(RestoreOptions, KeepListsAreReadLineByLine) {
  KeepWords keep;
  std::size_t bad = 0;
  EXPECT_TRUE(
      keep.AddList("\xEF\xBB\xBF# Namen\nDaemon\n  Goethe  # der Dichter\n\r\n\nOelde\r\n", &bad));
  EXPECT_EQ(keep.Size(), 3u);
  EXPECT_TRUE(keep.Contains("Goethe"));
  EXPECT_TRUE(keep.Contains("Oelde"));
  KeepWords broken;
  EXPECT_FALSE(broken.AddList("Daemon\nzwei Woerter\n", &bad));
  EXPECT_EQ(bad, 2u);
  EXPECT_TRUE(broken.Empty());
  EXPECT_FALSE(broken.AddList("x-y", &bad));
  EXPECT_FALSE(broken.AddList("R2D2", &bad));
}

// A long list, added in pieces and word by word: every word is found after the table grew, a
// word given twice counts once, and neither a part of a word, nor a longer one, nor the word
// in other case is on it.
TEST(RestoreOptions, LongKeepListsFindEveryWordAndNoOther) {
  auto word = [](int n) {
    std::string w = "W";
    for (; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
    return w;
  };
  std::string list;
  for (int n = 0; n < 60000; ++n) list += word(n) + "\n";
  // The list copied, and the list itself taken over (then a second list beside it).
  for (const bool take : {false, true}) {
    KeepWords keep;
    std::size_t bad = 0;
    std::string first = list;
    ASSERT_TRUE(take ? keep.TakeList(std::move(first), &bad) : keep.AddList(first, &bad));
    ASSERT_TRUE(take ? keep.TakeList(list.substr(0, 1000), &bad)
                     : keep.AddList(list.substr(0, 1000), &bad));
    for (int n = 60000; n < 70000; ++n) ASSERT_TRUE(keep.Add(word(n)));
    EXPECT_EQ(keep.Size(), 70000u);
    for (int n = 0; n < 70000; ++n) ASSERT_TRUE(keep.Contains(word(n))) << word(n);
    for (const char* other : {"X", "Wbbbbbb", "Wzzzzz", "wb", "WB", "Wb "})
      EXPECT_FALSE(keep.Contains(other)) << other;
    EXPECT_TRUE(keep.Contains("Wb"));
    EXPECT_FALSE(keep.TakeList("Vq\nzwei Woerter\n", &bad));
    EXPECT_EQ(bad, 2u);
    EXPECT_FALSE(keep.Contains("Vq"));
  }
  EXPECT_FALSE(KeepWords().Contains("Wb"));
}

}  // namespace
}  // namespace zv
