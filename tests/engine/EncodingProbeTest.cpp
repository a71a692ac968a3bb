// The whole-text look at the encoding: the look sixteen and sixty-four bytes at a time must
// answer as the plain one does, whole or in pieces, and count its lines right.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/EncodingProbe.h"

namespace zv {
namespace {

struct Answers {
  bool binary, ascii, utf8, mixed, valid;
  std::uint64_t letters, mixedLine, invalidLine, invalidColumn;
  std::uint8_t invalidByte;
  TextType codePage;
  std::uint64_t sequences, invalid, highBytes;
  std::int64_t plausibility[3];

  bool operator==(const Answers& o) const {
    return binary == o.binary && ascii == o.ascii && utf8 == o.utf8 && mixed == o.mixed &&
           valid == o.valid && letters == o.letters && mixedLine == o.mixedLine &&
           invalidLine == o.invalidLine && invalidColumn == o.invalidColumn &&
           invalidByte == o.invalidByte && codePage == o.codePage && sequences == o.sequences &&
           invalid == o.invalid && highBytes == o.highBytes &&
           std::equal(plausibility, plausibility + 3, o.plausibility);
  }
};

std::ostream& operator<<(std::ostream& os, const Answers& a) {
  return os << "binary " << a.binary << " ascii " << a.ascii << " utf8 " << a.utf8 << " mixed "
            << a.mixed << " valid " << a.valid << " letters " << a.letters << " mixed line "
            << a.mixedLine << " invalid at " << a.invalidLine << ":" << a.invalidColumn << " byte "
            << int{a.invalidByte} << " code page " << int{a.codePage} << " sequences "
            << a.sequences << " invalid " << a.invalid << " high " << a.highBytes
            << " plausibility " << a.plausibility[0] << "/" << a.plausibility[1] << "/"
            << a.plausibility[2];
}

// The look over `text`, cut into pieces at `cuts` (offsets, ascending).
Answers Look(const std::string& text, bool plain, const std::vector<std::size_t>& cuts = {}) {
  EncodingProbe probe;
  probe.UsePlainScan(plain);
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    probe.Feed(p + at, cut - at);
    at = cut;
  }
  probe.Feed(p + at, text.size() - at);
  probe.Finish();
  Detection d;
  probe.FillEvidence(d);
  return {probe.Binary(),
          probe.Ascii(),
          probe.Utf8(),
          probe.Mixed(),
          probe.Valid(),
          probe.Utf8Letters(),
          probe.MixedLine(),
          probe.InvalidLine(),
          probe.InvalidColumn(),
          probe.InvalidByte(),
          probe.CodePage(),
          d.utf8Sequences,
          d.invalidUtf8,
          d.highBytes,
          {d.plausibility[0], d.plausibility[1], d.plausibility[2]}};
}

// Long runs of ASCII lines (past the sixty-three rounds of sixty-four bytes the fast look
// counts at once), with UTF-8 and 8-bit characters now and then, some of them at the ends of
// blocks and lines.
std::string Text(std::mt19937& rng, std::size_t size) {
  static const char* const kPieces[] = {
      "Strasse ",
      "und ",
      "der ",
      "\n",
      "\n",
      "\r\n",
      "Gr\xC3\xBC\xC3\x9F"
      "e ",
      "K\xC3\xA4se ",
      "\xE2\x80\x9E"
      "so\xE2\x80\x9C ",
      "Gr\x81\xE1"
      "e ",
      "K\xF6nig ",
      "M\x9F"
      "ller ",
      "\xC3",
      "\xE2\x82",
      "\xF0\x9F\x99\x82",
      "\x80\x80 ",
      "Caf\xE9 ",
  };
  std::string s;
  while (s.size() < size) {
    const auto roll = static_cast<std::uint32_t>(rng() % 100);
    if (roll < 3) {
      s += kPieces[6 + rng() % (std::size(kPieces) - 6)];
    } else if (roll < 6) {
      s.append(rng() % 9000, 'x');  // a long ASCII stretch
    } else {
      s += kPieces[rng() % 6];
    }
  }
  return s;
}

TEST(EncodingProbe, FastLookAnswersAsThePlainOne) {
  // The same pieces for both: where a piece ends, the byte after it is not in view, and the
  // reading of a byte there counts it as the end of a word (so the answers may depend on the
  // cuts, but never on the look).
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    const std::string text = Text(rng, 1 + rng() % 60000);
    std::vector<std::size_t> cuts;
    for (std::size_t at = rng() % 200; at < text.size(); at += 1 + rng() % (round % 2 ? 70 : 20000))
      cuts.push_back(at);
    ASSERT_EQ(Look(text, true), Look(text, false)) << "round " << round;
    ASSERT_EQ(Look(text, true, cuts), Look(text, false, cuts))
        << "round " << round << ", in pieces";
  }
}

TEST(EncodingProbe, LinesOfWhatItFindsAreCounted) {
  // ASCII lines before the first byte that is not UTF-8, and UTF-8 lines before 8-bit ones:
  // short lines (several line ends in one block), lines of sixteen bytes (a line end in the
  // same place of every block, the most that place can count) and long ones (none in many).
  struct Case {
    const char* name;
    std::size_t lineLength;
    std::size_t lines;
  };
  const Case kCases[] = {{"short lines", 5, 1000},
                         {"lines of sixteen bytes", 15, 1000},
                         {"lines of a block", 63, 300},
                         {"long lines", 5000, 40}};
  for (const Case& c : kCases) {
    std::string text;
    for (std::size_t k = 0; k < c.lines; ++k) text += std::string(c.lineLength, 'a') + "\n";
    text +=
        "ab\xC3\xA4"
        "c\n";  // UTF-8 on line lines + 1
    text += std::string(100, 'b') + "\n";
    text += "xy\xE4z\n";  // Windows-1252 on line lines + 3, column 3
    for (bool plain : {true, false}) {
      const Answers a = Look(text, plain);
      EXPECT_EQ(a.invalidLine, c.lines + 3) << c.name << " plain " << plain;
      EXPECT_EQ(a.invalidColumn, 3u) << c.name << " plain " << plain;
      EXPECT_EQ(a.invalidByte, 0xE4) << c.name << " plain " << plain;
      EXPECT_TRUE(a.mixed) << c.name << " plain " << plain;
      EXPECT_EQ(a.mixedLine, c.lines + 3) << c.name << " plain " << plain;
    }
  }
}

}  // namespace
}  // namespace zv
