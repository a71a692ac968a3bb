// zarvendi-convert with UTF-8: type names, conversions both ways, characters that cannot be
// converted, -c, detection and the UTF-8 evidence of --stats.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/ToolRunner.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::Names;
using test::OneLineReason;
using test::ReadFile;
using test::RunTool;
using test::WriteFile;
using Result = test::ToolResult;
using Utf8Tool = test::ToolTest;

// "Grüße Σ" in UTF-8. Σ is in code page 437 (0xE4) only, which tells the two DOS tables apart.
const std::string kProbe =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xCE\xA3";

std::string Shown(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += a + " ";
  return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// iconv as an independent reference, where it is installed: the converted bytes, or nullopt
// when it is missing or fails.
std::optional<std::string> Iconv(const std::string& from, const std::string& to,
                                 const std::string& path) {
  const std::string command = "iconv -f " + from + " -t " + to + " '" + path + "' 2>/dev/null";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (::pclose(p) != 0) return std::nullopt;
  return out;
}

// Every name of a type, in any case: kProbe written in that type (with -c, Σ is left out where
// the type lacks it), and the same bytes read back from that type.
TEST_F(Utf8Tool, TypeNamesAndAliases) {
  struct Case {
    std::string name;
    std::string form;  // kProbe in this type
    bool keepsSigma;
  };
  const std::string dos850 =
                        "Gr\x81\xE1"
                        "e ",
                    dos437 =
                        "Gr\x81\xE1"
                        "e \xE4",
                    windows =
                        "Gr\xFC\xDF"
                        "e ",
                    mac =
                        "Gr\x9F\xA7"
                        "e ";
  // clang-format off
  const std::vector<Case> cases = {
      {"dos", dos850, false},          {"DOS", dos850, false},
      {"0", dos850, false},            {"cp850", dos850, false},
      {"IBM850", dos850, false},       {"cp437", dos437, true},
      {"IBM437", dos437, true},        {"windows", windows, false},
      {"1", windows, false},           {"cp1252", windows, false},
      {"Windows-1252", windows, false}, {"latin1", windows, false},
      {"ISO-8859-1", windows, false},  {"mac", mac, false},
      {"4", mac, false},               {"macintosh", mac, false},
      {"MacRoman", mac, false},        {"utf8", kProbe, true},
      {"UTF8", kProbe, true},          {"utf-8", kProbe, true},
      {"UTF-8", kProbe, true},         {"5", kProbe, true},
      {"ss", "Gruesse \xCE\xA3", true}, {"SS", "Gruesse \xCE\xA3", true},
      {"3", "Gruesse \xCE\xA3", true}, {"sz", "Gruesze \xCE\xA3", true},
      {"Sz", "Gruesze \xCE\xA3", true}, {"2", "Gruesze \xCE\xA3", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    Result r = RunTool({"-c", "-f", "utf8", "-t", c.name}, kProbe);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.form) << "-t " << c.name;

    r = RunTool({"-f", c.name, "-t", "utf-8"}, c.form);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.keepsSigma ? kProbe : kProbe.substr(0, kProbe.size() - 2))
        << "-f " << c.name;
  }
}

// The other names that --list shows are the ones the options take.
TEST_F(Utf8Tool, ListedNamesAreAccepted) {
  const Result list = RunTool({"--list"});
  ASSERT_EQ(list.status, 0);
  std::istringstream lines(list.out);
  std::string line;
  bool inNames = false;
  int names = 0, forms = 0;
  // Each name on both sides; one that is a target only from utf8.
  auto accepted = [&line](const std::string& name) {
    const bool targetOnly = line.find("(a target only)") != std::string::npos;
    const Result r = RunTool({"-f", targetOnly ? "utf8" : name, "-t", name}, "abc");
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, "abc") << name;
  };
  while (std::getline(lines, line)) {
    if (line.rfind("Other names", 0) == 0) {
      inNames = true;
      continue;
    }
    if (inNames && line.empty()) inNames = false;  // the other names end at a blank line
    if (line.rfind("  s", 0) == 0 && line.find(':') != std::string::npos) {
      std::istringstream words(line);  // FORM:ENCODING names
      for (std::string name; words >> name; ++forms) accepted(name);
    }
    if (!inNames) continue;
    std::istringstream words(line.substr(0, line.find("  ", 2)));
    for (std::string name; words >> name; ++names) accepted(name);
  }
  EXPECT_EQ(names, 26) << list.out;
  EXPECT_EQ(forms, 8) << list.out;
}

TEST_F(Utf8Tool, UnknownNamesAreUsageErrors) {
  for (const std::string name :
       {"utf16", "utf-16", "latin2", "cp1250", "iso-8859-16", "6", "", "utf 8", "cp4370", "8590"}) {
    for (const bool source : {true, false}) {
      const std::vector<std::string> args =
          source ? std::vector<std::string>{"-f", name, "-t", "utf8"}
                 : std::vector<std::string>{"-f", "utf8", "-t", name};
      const Result r = RunTool(args, "abc");
      EXPECT_EQ(r.status, 2) << Shown(args);
      EXPECT_EQ(r.err, std::string("zarvendi-convert: unknown ") + (source ? "source" : "target") +
                           " type '" + name + "' (see --list)\n");
      EXPECT_EQ(r.out, "");
    }
  }
  const Result r = RunTool({"-f", "utf8", "-t", "AUTO"}, "abc");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zarvendi-convert: 'auto' is a source type only\n");
}

// From a code page every byte converts, not only the seven letters.
TEST_F(Utf8Tool, CodePagesIntoUtf8) {
  struct Case {
    std::vector<std::string> args;
    std::string in, out;
    const char* reference;  // iconv's name of the source code page
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"-f", "dos", "-t", "utf8"},
       "Gr\x81\xE1" "e aus K\x94ln\r\n\x8E\x99\x9A \x82 \xC9\xCD\xBB \xE4",
       "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n\xC3\x84\xC3\x96\xC3\x9C \xC3\xA9 "
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xB5",
       "CP850"},
      {{"-f", "cp437", "-t", "utf8"}, "\x84 \xE4\xE3 \xE1", "\xC3\xA4 \xCE\xA3\xCF\x80 \xC3\x9F",
       "CP437"},
      {{"-f", "windows", "-t", "utf8"}, "Caf\xE9 \x96 5 \x80, \xC4rger \xFC" "ber \xD6l",
       "Caf\xC3\xA9 \xE2\x80\x93 5 \xE2\x82\xAC, \xC3\x84rger \xC3\xBC" "ber \xC3\x96l", "CP1252"},
      {{"-f", "mac", "-t", "utf8"}, "\x8A\x9A\x9F\xA7 \x8E \xA5",
       "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xC3\xA9 \xE2\x80\xA2", "MACINTOSH"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const std::string in = dir.File("in.txt");
    WriteFile(in, c.in);
    std::vector<std::string> args = c.args;
    args.push_back(in);
    const Result r = RunTool(args);
    EXPECT_EQ(r.status, 0) << Shown(args) << r.err;
    EXPECT_EQ(r.out, c.out) << Shown(args);
    if (const auto ref = Iconv(c.reference, "UTF-8", in)) {
      EXPECT_EQ(r.out, *ref) << "iconv " << c.reference;
    }
  }
}

// Out of UTF-8: a decomposed letter is the letter; é and € convert where the code page has
// them; a leading byte-order mark has no place in a code page but stays in a transliteration.
TEST_F(Utf8Tool, Utf8IntoOtherTypes) {
  struct Case {
    std::string to, in, out;
  };
  const std::string text =
      "Gru\xCC\x88\xC3\x9F"
      "e, O\xCC\x88l: \xC3\xA9 \xE2\x82\xAC\n";
  // clang-format off
  const std::vector<Case> cases = {
      {"windows", text, "Gr\xFC\xDF" "e, \xD6l: \xE9 \x80\n"},
      {"mac", text, "Gr\x9F\xA7" "e, \x85l: \x8E \xDB\n"},
      {"ss", text, "Gruesse, Oel: \xC3\xA9 \xE2\x82\xAC\n"},
      {"sz", text, "Gruesze, Oel: \xC3\xA9 \xE2\x82\xAC\n"},
      {"dos", "Gru\xCC\x88\xC3\x9F" "e \xC3\xA9\n", "Gr\x81\xE1" "e \x82\n"},
      {"utf8", text, "Gr\xC3\xBC\xC3\x9F" "e, \xC3\x96l: \xC3\xA9 \xE2\x82\xAC\n"},
      {"windows", "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
      {"ss", "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e", "\xEF\xBB\xBF" "Gruesse"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const Result r = RunTool({"-f", "utf8", "-t", c.to, "-o", dir.File("out.txt")}, c.in);
    EXPECT_EQ(r.status, 0) << c.to << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.to;
    EXPECT_EQ(ReadFile(dir.File("out.txt")), c.out) << c.to << " from " << c.in;
  }
}

// Only the text's first byte-order mark is left out of a code page: a second one is a
// character that no code page has, told with its place (the first not counted) unless -c
// leaves it out; into UTF-8 or a transliteration both stay.
TEST_F(Utf8Tool, OnlyTheFirstByteOrderMarkIsDropped) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::string in = bom + bom + "Strasse \xC3\xA4\n";
  const std::string file = dir.File("marks.txt");
  WriteFile(file, in);
  const std::string fails = "zarvendi-convert: " + file + ":1:1: cannot convert U+FEFF to ";
  // clang-format off
  const std::vector<Case> cases = {
      {{"-f", "utf8", "-t", "windows"}, 1, "", fails + "windows\n"},
      {{"-f", "ss:utf8", "-t", "ss:dos"}, 1, "", fails + "ss:dos\n"},
      {{"-f", "auto", "-t", "mac"}, 1, "", fails + "mac\n"},
      {{"-c", "-f", "utf8", "-t", "windows"}, 0, "Strasse \xE4\n", ""},
      {{"-f", "utf8", "-t", "ss"}, 0, bom + bom + "Strasse ae\n", ""},
      {{"-f", "utf8", "-t", "utf8"}, 0, in, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(file);
    const Result r = RunTool(args, "");
    EXPECT_EQ(r.status, c.status) << args[3];
    EXPECT_EQ(r.err, c.err) << args[3];
    if (c.status == 0) {
      EXPECT_EQ(r.out, c.out) << args[3];
    }
  }
}

// Restoring into UTF-8 judges the pairs as restoring into Windows does, and leaves the UTF-8
// already in the text as it is.
TEST_F(Utf8Tool, TransliterationIntoUtf8) {
  const std::string in = "Gruesse aus dem Caf\xC3\xA9 \xE2\x80\x93 5 \xE2\x82\xAC";
  Result r = RunTool({"-f", "ss", "-t", "utf8"}, in);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Gr\xC3\xBC\xC3\x9F"
            "e aus dem Caf\xC3\xA9 \xE2\x80\x93 5 \xE2\x82\xAC");

  const std::string words = "Kapitaen Michael Poesie Quelle Strasse Masse Fuesse Kongress\n";
  r = RunTool({"-f", "ss", "-t", "windows"}, words);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string windows = r.out;
  r = RunTool({"-f", "ss", "-t", "utf8"}, words);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = dir.File("w.txt");
  WriteFile(file, windows);
  if (const auto ref = Iconv("CP1252", "UTF-8", file)) {
    EXPECT_EQ(r.out, *ref);
  }
  r = RunTool({"-f", "utf8", "-t", "windows"}, r.out);
  EXPECT_EQ(r.out, windows);
}

// A character the target lacks, or bytes that are not UTF-8, stop the conversion with one line
// that names the input, the line and the column in characters; -c leaves them out instead.
TEST_F(Utf8Tool, CharacterThatCannotBeConverted) {
  const std::string file = dir.File("pfeil.txt");
  // Line 2: "Grüße → x"; the arrow is the seventh character (and the ninth byte).
  WriteFile(file,
            "erste Zeile\nGr\xC3\xBC\xC3\x9F"
            "e \xE2\x86\x92 x\n");
  struct Case {
    std::string to, omitted;
  };
  for (const Case& c : std::vector<Case>{{"windows",
                                          "erste Zeile\nGr\xFC\xDF"
                                          "e  x\n"},
                                         {"cp1252",
                                          "erste Zeile\nGr\xFC\xDF"
                                          "e  x\n"},
                                         {"mac",
                                          "erste Zeile\nGr\x9F\xA7"
                                          "e  x\n"},
                                         {"dos",
                                          "erste Zeile\nGr\x81\xE1"
                                          "e  x\n"}}) {
    Result r = RunTool({"-f", "utf8", "-t", c.to, file});
    EXPECT_EQ(r.status, 1) << c.to;
    const std::string canonical = c.to == "cp1252" ? "windows" : c.to;
    const std::string line =
        "zarvendi-convert: " + file + ":2:7: cannot convert U+2192 to " + canonical + "\n";
    EXPECT_TRUE(EndsWith(r.err, line)) << r.err;
    EXPECT_EQ(r.err.find("conversion failed"), std::string::npos) << r.err;

    r = RunTool({"-c", "-f", "utf8", "-t", c.to, file});
    EXPECT_EQ(r.status, 0) << c.to << ": " << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.omitted) << c.to;
  }

  // Bytes that are not UTF-8, here from standard input: a lone 0xFF and a sequence cut short.
  const std::string bad = "ab\n\xC3\xA4 \xFF z \xE2\x82";
  Result r = RunTool({"-f", "utf8", "-t", "windows"}, bad);
  EXPECT_EQ(r.status, 1);
  const std::string line = "zarvendi-convert: standard input:2:3: invalid UTF-8\n";
  EXPECT_TRUE(EndsWith(r.err, line)) << r.err;
  r = RunTool({"-c", "-f", "utf8", "-t", "windows"}, bad);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ab\n\xE4  z ");

  // Into a transliteration that keeps UTF-8, and into UTF-8, such bytes stop the conversion
  // too: the output is valid UTF-8 or nothing past the place.
  for (const std::string to : {"ss", "utf8"}) {
    r = RunTool({"-f", "utf8", "-t", to}, bad);
    EXPECT_EQ(r.status, 1) << to;
    EXPECT_TRUE(EndsWith(r.err, line)) << r.err;
    r = RunTool({"-c", "-f", "utf8", "-t", to}, bad);
    EXPECT_EQ(r.status, 0) << to << ": " << r.err;
    EXPECT_EQ(r.out, to == "ss" ? "ab\nae  z " : "ab\n\xC3\xA4  z ") << to;
  }
}

// -i with a detected source: a UTF-8 file becomes its Windows form; one that holds a character
// Windows-1252 lacks fails and stays byte for byte as it was, its temporary gone, while the
// other files named are still converted.
TEST_F(Utf8Tool, InPlaceFromDetectedUtf8) {
  const std::string good = dir.File("gut.txt"), arrow = dir.File("pfeil.txt");
  const std::string arrowText =
      "\xC3\x84pfel \xE2\x86\x92 Birnen\r\nGr\xC3\xBC\xC3\x9F"
      "e\r\n";
  WriteFile(good,
            "Gr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln\n\xC3\x84rger \xC3\xBC"
            "ber \xC3\x96l\n");
  WriteFile(arrow, arrowText);

  const Result r = RunTool({"-f", "auto", "-t", "windows", "-i", arrow, good});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ReadFile(arrow) == arrowText) << "the file was changed";
  EXPECT_EQ(ReadFile(good),
            "Gr\xFC\xDF"
            "e aus K\xF6ln\n\xC4rger \xFC"
            "ber \xD6l\n");
  EXPECT_NE(r.err.find("zarvendi-convert: " + arrow + ":1:7: cannot convert U+2192 to windows\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"gut.txt", "pfeil.txt"}));
}

TEST_F(Utf8Tool, DetectsUtf8BeforeCounting) {
  struct Case {
    std::string text, type;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"Gr\xC3\xBC\xC3\x9F" "e", "utf8 5 utf8 100%"},
      // The pairs make it a transliteration; its é makes its encoding UTF-8.
      {"Gruesse aus dem Caf\xC3\xA9, Strasse", "ss 3 utf8 100%"},
      {"\xEF\xBB\xBF" "Gruesse", "ss 3 utf8 100%"},
      {"Gruesse aus der Strasse", "ss 3 ascii 100%"},  // ASCII only: any encoding reads it
      {"Gr\xFC\xDF" "e", "windows 1 windows 100%"},    // not UTF-8
      {"Gr\x81\xE1" "e", "dos 0 dos 100%"},
      {"Hallo Welt", "ascii"},                     // neither letters nor pairs
      {std::string("Gr\x81\0e", 5), "binary"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const Result r = RunTool({"--detect"}, c.text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.type + "\n") << c.text;
  }
}

// --stats: the statistics text as before, then the UTF-8 evidence of the same input, then the
// evidence about its encoding.
TEST_F(Utf8Tool, StatsShowTheUtf8Evidence) {
  struct Case {
    std::string text, evidence;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"Gr\xC3\xBC\xC3\x9F" "e", "UTF-8: valid, 2 multi-byte sequences"},
      {"Caf\xC3\xA9", "UTF-8: valid, 1 multi-byte sequence"},
      {"Gruesse", "UTF-8: valid, ASCII only"},
      {"", "UTF-8: valid, ASCII only"},
      {"Gr\xFC\xDF" "e", "UTF-8: not valid"},
      {"Gr\xC3\xBC\xC3", "UTF-8: not valid"},  // cut short at the end
  };
  // clang-format on
  for (const auto& c : cases) {
    const Result r = RunTool({"--stats"}, c.text);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t nl = r.out.find('\n');
    ASSERT_NE(nl, std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("0:DOS:", 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(nl + 1, c.evidence.size() + 1), c.evidence + "\n") << c.text;
  }

  // With several inputs each line carries its input's name; a byte-order mark is named.
  const std::string a = dir.File("a.txt"), b = dir.File("b.txt");
  WriteFile(a,
            "\xEF\xBB\xBF"
            "abc");
  WriteFile(b, "\x84\x94");
  const Result r = RunTool({"--detect", "--stats", a, b});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 8u) << r.out;
  EXPECT_EQ(got[0], a + ": utf8 5 utf8 100%");
  EXPECT_EQ(got[1].rfind(a + ": 0:DOS:0 # 1:Windows:0 # ", 0), 0u) << got[1];
  EXPECT_EQ(got[2].rfind(a + ": UTF-8: valid, ", 0), 0u) << got[2];
  EXPECT_TRUE(EndsWith(got[2], ", byte-order mark")) << got[2];
  EXPECT_EQ(got[3].rfind(a + ": UTF-8: 1 sequences, 0 letters, 0 invalid # 8-bit: 3 bytes # ", 0),
            0u)
      << got[3];
  EXPECT_EQ(got[4], b + ": dos 0 dos 100%");
  EXPECT_EQ(got[5],
            b + ": 0:DOS:2 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##");
  EXPECT_EQ(got[6], b + ": UTF-8: not valid");
  EXPECT_EQ(got[7].rfind(b + ": UTF-8: 0 sequences, 0 letters, 2 invalid # 8-bit: 2 bytes # ", 0),
            0u)
      << got[7];
}

}  // namespace
}  // namespace zv
