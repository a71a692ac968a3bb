// The whole-text look at the encoding: the look sixty-four bytes at a time must answer as the
// plain one does, whole or in pieces, and count its lines right; the damage look in its pass
// must answer as the damage look on its own; a look in parts must answer as one look.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/EncodingProbe.h"
#include "engine/EnginePath.h"
#include "engine/LookInParts.h"
#include "engine/MangleProbe.h"

namespace zv {
namespace {

struct Answers {
  bool binary, ascii, utf8, mixed, valid;
  std::uint64_t letters, mixedLine, invalidLine, invalidColumn, invalidOffset;
  std::uint8_t invalidByte;
  std::int32_t foreign;
  TextType codePage;
  std::uint64_t sequences, invalid, highBytes;
  std::int64_t plausibility[3];

  bool operator==(const Answers& o) const {
    return binary == o.binary && ascii == o.ascii && utf8 == o.utf8 && mixed == o.mixed &&
           valid == o.valid && letters == o.letters && mixedLine == o.mixedLine &&
           invalidLine == o.invalidLine && invalidColumn == o.invalidColumn &&
           invalidOffset == o.invalidOffset && invalidByte == o.invalidByte &&
           foreign == o.foreign && codePage == o.codePage && sequences == o.sequences &&
           invalid == o.invalid && highBytes == o.highBytes &&
           std::equal(plausibility, plausibility + 3, o.plausibility);
  }
};

std::ostream& operator<<(std::ostream& os, const Answers& a) {
  return os << "binary " << a.binary << " ascii " << a.ascii << " utf8 " << a.utf8 << " mixed "
            << a.mixed << " valid " << a.valid << " letters " << a.letters << " mixed line "
            << a.mixedLine << " invalid at " << a.invalidLine << ":" << a.invalidColumn << " ("
            << a.invalidOffset << ") byte " << int{a.invalidByte} << " foreign " << a.foreign
            << " code page " << int{a.codePage} << " sequences " << a.sequences << " invalid "
            << a.invalid << " high " << a.highBytes << " plausibility " << a.plausibility[0] << "/"
            << a.plausibility[1] << "/" << a.plausibility[2];
}

Answers AnswersOf(const EncodingProbe& probe) {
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
          probe.InvalidOffset(),
          probe.InvalidByte(),
          probe.Foreign(),
          probe.CodePage(),
          d.utf8Sequences,
          d.invalidUtf8,
          d.highBytes,
          {d.plausibility[0], d.plausibility[1], d.plausibility[2]}};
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
  return AnswersOf(probe);
}

// The fast look with the SSE2 masks and with the AVX2 ones (SSE2 again where the processor
// has no AVX2): the same answers.
Answers Fast(const std::string& text, const std::vector<std::size_t>& cuts = {}) {
  const EnginePath was = ForcedEnginePath();
  ForceEnginePath(EnginePath::Sse2);
  const Answers sse2 = Look(text, false, cuts);
  ForceEnginePath(EnginePath::Avx2);
  const Answers avx2 = Look(text, false, cuts);
  ForceEnginePath(was);
  EXPECT_EQ(sse2, avx2);
  return avx2;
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
    ASSERT_EQ(Look(text, true), Fast(text)) << "round " << round;
    ASSERT_EQ(Look(text, true, cuts), Fast(text, cuts)) << "round " << round << ", in pieces";
  }
}

// Every byte from 0x80 up (and the line end) at every place of a block and across its end,
// before a letter, a line end, and the bytes of sequences that run into the next block: the
// answers of both looks, whole and cut just before and after the byte.
TEST(EncodingProbe, FastLookAnswersAsThePlainOneForEveryByteAndPlace) {
  const std::string kAfter[] = {"ab\n", "\n\n", "\x80\xBF ", "\x9F\x99\x82x", "\xC3\xA4\r\n"};
  std::string base;
  for (int k = 0; k < 4; ++k) base += std::string(29, 'w') + (k % 2 ? "\r\n" : " ");
  for (int value = 0x80; value <= 0x100; ++value) {
    const auto byte = static_cast<char>(value == 0x100 ? '\n' : value);
    for (std::size_t at = 0; at < 72; ++at) {
      for (const std::string& after : kAfter) {
        const std::string text = (base + base).substr(0, at) + byte + after + base;
        const std::string what = "byte " + std::to_string(value) + " at " + std::to_string(at);
        ASSERT_EQ(Look(text, true), Fast(text)) << what;
        for (std::size_t cut : {at, at + 1, at + 2}) {
          ASSERT_EQ(Look(text, true, {cut}), Fast(text, {cut})) << what << " cut at " << cut;
        }
      }
    }
  }
}

// Sequences of two, three and four bytes, invalid starts and CRLF at the edges of blocks (every
// offset from 56 to 72 and from 120 to 136) and of pieces, and random bytes, in random pieces.
TEST(EncodingProbe, FastLookAnswersAsThePlainOneAcrossEdges) {
  const std::string kAcross[] = {"\xC3\xBC",     "\xE2\x80\x9E",    "\xF0\x9F\x99\x82",
                                 "\r\n",         "\xE2\x80x",       "\xF0\x9F\x99",
                                 "\x84\r\n\xE1", "\xC3\r\n\xC3\xA4"};
  for (const std::string& across : kAcross) {
    for (std::size_t at = 56; at <= 136; ++at) {
      if (at > 72 && at < 120) continue;
      const std::string text = std::string(at, 'q') + across + std::string(80, 'z') + "\n" +
                               std::string(at % 7, 'r') + across + "\xFC\n";
      for (std::size_t cut = at - 2; cut <= at + across.size() + 1; ++cut)
        ASSERT_EQ(Look(text, true, {cut}), Fast(text, {cut}))
            << "at " << at << " cut " << cut << " bytes " << across.size();
    }
  }
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::string text(1 + rng() % 3000, ' ');
    // Mostly ASCII letters and line ends, with bytes of every value among them.
    for (char& c : text) {
      const auto roll = rng() % 100;
      c = static_cast<char>(roll < 70 ? 'a' + rng() % 26 : roll < 80 ? '\n' : rng() % 256);
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = rng() % 100; at < text.size(); at += 1 + rng() % 300) cuts.push_back(at);
    ASSERT_EQ(Look(text, true), Fast(text)) << "round " << round;
    ASSERT_EQ(Look(text, true, cuts), Fast(text, cuts)) << "round " << round;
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

// What a verdict says, comparable and printable.
std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint32_t> Said(
    const MangleProbe::Verdict& v) {
  return {v.chain, v.confidence, v.sequences, v.characters};
}

// The damage look over pieces of `text` cut at `cuts`: on its own, or handed the characters by
// the encoding look (plain or fast).
std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint32_t> Damage(
    const std::string& text, const std::vector<std::size_t>& cuts, int how) {
  MangleProbe damage;
  EncodingProbe probe;
  probe.UsePlainScan(how == 1);
  probe.LookForDamage(&damage);
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t at = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t end = k < cuts.size() ? cuts[k] : text.size();
    if (how == 0)
      damage.Feed(p + at, end - at);
    else
      probe.Feed(p + at, end - at);
    at = end;
  }
  damage.Finish();
  return Said(damage.Result());
}

// Damaged forms of several chains (UTF-8 read as Windows-1252 or DOS and saved as UTF-8, one
// form of three characters), good letters, quotation marks and line ends, and now and then a
// byte that is not UTF-8, up to `size` bytes.
std::string DamagedText(std::mt19937& rng, std::size_t size) {
  static const char* const kPieces[] = {
      "Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8"
      "e ",                     // GrÃ¼ÃŸe
      "sch\xC3\x83\xC2\xB6n ",  // schÃ¶n
      "M\xC3\x83\xC2\xA4"
      "dchen ",                        // MÃ¤dchen
      "Gr\xE2\x94\x9C\xC2\xBC",        // Gr├╝
      "\xC3\xA2\xE2\x82\xAC\xC5\xBE",  // â€ž
      "K\xC3\xA4se ",
      "\xE2\x80\x9Eso\xE2\x80\x9C ",
      "Stra\xC3\x9F"
      "e ",
      "und ",
      "\n",
      "x\xFCy ",
  };
  std::string text;
  while (text.size() < size) {
    const auto roll = rng() % 1000;
    text += roll < 3 ? kPieces[10] : kPieces[rng() % 10];
  }
  return text;
}

TEST(EncodingProbe, DamageLookInThePassAnswersAsOnItsOwn) {
  // Pieces from a byte long (every form cut) to long ones.
  std::mt19937 rng(5);
  int damaged = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string text = DamagedText(rng, 1 + rng() % (round % 3 ? 400 : 40000));
    std::vector<std::size_t> cuts;
    const std::size_t step = round % 4 == 0 ? 1 : round % 4 == 1 ? 7 : 5000;
    for (std::size_t at = rng() % 10; at < text.size(); at += 1 + rng() % step) cuts.push_back(at);
    const auto alone = Damage(text, cuts, 0);
    ASSERT_EQ(Damage(text, cuts, 1), alone) << "round " << round << ", plain look";
    ASSERT_EQ(Damage(text, cuts, 2), alone) << "round " << round << ", fast look";
    // Where the pieces end changes nothing.
    ASSERT_EQ(Damage(text, {}, 2), alone) << "round " << round << ", whole";
    if (std::get<0>(alone) >= 0) ++damaged;
  }
  // The texts are mostly damaged ones: the look must have found it in most of them.
  EXPECT_GT(damaged, 100);
}

// Everything a look at a text tells: the encoding look's answers, the damage it saw, the
// tally of pairs and letters.
struct WholeLook {
  Answers answers;
  std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint32_t> damage;
  bulk::PairTally::Tally tally;
};

void ExpectSameTally(const bulk::PairTally::Tally& a, const bulk::PairTally::Tally& b,
                     const std::string& what) {
  EXPECT_EQ(a.vowels, b.vowels) << what;
  EXPECT_EQ(a.ss, b.ss) << what;
  EXPECT_EQ(a.sz, b.sz) << what;
  for (int row = 0; row < 3; ++row) EXPECT_EQ(a.rows[row], b.rows[row]) << what << " row " << row;
}

PartCounter::ReadAtFn ReadFrom(const std::string& text) {
  return [&text](std::uint64_t at, std::uint8_t* buffer, std::uint32_t n) -> std::int64_t {
    if (at > text.size()) return -1;
    const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(n, text.size() - at));
    std::memcpy(buffer, text.data() + at, got);
    return static_cast<std::int64_t>(got);
  };
}

// The three looks at a text, set up alike.
struct Looks {
  EncodingProbe probe;
  MangleProbe damage;
  bulk::PairTally tally;

  explicit Looks(bool plain) {
    probe.UsePlainScan(plain);
    tally.UsePlainScan(plain);
    probe.LookForDamage(&damage);
  }
  Looks(const Looks&) = delete;
  Looks& operator=(const Looks&) = delete;
  WholeLook Answer() const { return {AnswersOf(probe), Said(damage.Result()), tally.Counted()}; }
};

// The look at `text` in up to `threads` parts of at least `minimum` bytes; nullopt when it was
// not looked at in parts.
std::optional<WholeLook> LookParted(const std::string& text, const PartCounter::ReadAtFn& readAt,
                                    unsigned threads, std::uint64_t minimum, bool plain) {
  Looks looks(plain);
  if (!LookInParts(readAt, text.size(), threads, plain, looks.probe, looks.damage, &looks.tally,
                   minimum))
    return std::nullopt;
  return looks.Answer();
}

WholeLook LookWhole(const std::string& text, bool plain) {
  Looks looks(plain);
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  looks.probe.Feed(p, text.size());
  looks.tally.Feed(p, text.size());
  looks.probe.Finish();
  looks.damage.Finish();
  return looks.Answer();
}

// A large text is looked at in parts on several threads: every answer (where the first byte
// that is not UTF-8 stands, the line where UTF-8 and 8-bit lines first meet, the damage, the
// tally) must be that of one look over the whole, with parts that start on any line.
TEST(EncodingProbe, LookInPartsAnswersAsOneLook) {
  std::mt19937 rng(13);
  int parted = 0;
  int damaged = 0;
  for (int round = 0; round < 240; ++round) {
    const std::size_t size = 200 + rng() % 30000;
    // Mixed and 8-bit texts; damaged UTF-8 (a byte that is not UTF-8 now and then); and the
    // same where the only byte that is not UTF-8 comes late.
    std::string text = round % 3 == 0 ? Text(rng, size) : DamagedText(rng, size);
    if (round % 3 == 2) {
      std::replace(text.begin(), text.end(), '\xFC', 'u');
      if (round % 6 == 2) text.insert(text.size() - text.size() / 5, "\nx\xFCy\n");
    }
    const bool plain = round % 2 == 0;
    const WholeLook whole = LookWhole(text, plain);
    const auto threads = static_cast<unsigned>(2 + rng() % 4);
    const std::uint64_t minimum = 1 + rng() % (text.size() / 2);
    const auto parts = LookParted(text, ReadFrom(text), threads, minimum, plain);
    if (!parts) continue;
    ++parted;
    const std::string what = "round " + std::to_string(round);
    ASSERT_EQ(parts->answers, whole.answers) << what;
    ASSERT_EQ(parts->damage, whole.damage) << what;
    ExpectSameTally(parts->tally, whole.tally, what);
    if (std::get<0>(whole.damage) >= 0) ++damaged;
  }
  // Most texts have line ends enough to be parted, and many of them are damaged.
  EXPECT_GT(parted, 200);
  EXPECT_GT(damaged, 40);
}

// Where a text cannot be parted, or a part cannot be read, the caller is told to look at it
// in one pass.
TEST(EncodingProbe, LookInPartsDeclinesWhatItCannotPart) {
  std::mt19937 rng(17);
  const std::string text = Text(rng, 40000);
  const std::string oneLine(200000, 'x');
  const PartCounter::ReadAtFn failing = [&text](std::uint64_t at, std::uint8_t* buffer,
                                                std::uint32_t n) -> std::int64_t {
    return at >= text.size() / 2 ? -1 : ReadFrom(text)(at, buffer, n);
  };
  // Cut short after the parts were planned (the reads that look for line ends are the first):
  // a part before the last comes short.
  std::atomic<int> reads{0};
  const PartCounter::ReadAtFn cutShort = [&text, &reads](std::uint64_t at, std::uint8_t* buffer,
                                                         std::uint32_t n) -> std::int64_t {
    if (reads++ >= 3 && at + n > text.size() / 3) return 0;
    return ReadFrom(text)(at, buffer, n);
  };
  EXPECT_FALSE(LookParted(text, ReadFrom(text), 1, 1000, false)) << "one thread";
  EXPECT_FALSE(LookParted(text, ReadFrom(text), 4, 30000, false)) << "parts too small";
  EXPECT_FALSE(LookParted(oneLine, ReadFrom(oneLine), 4, 1000, false)) << "no line end";
  EXPECT_FALSE(LookParted(text, failing, 2, 1000, false)) << "a read fails";
  EXPECT_FALSE(LookParted(text, cutShort, 4, 1000, false)) << "cut short";
  EXPECT_TRUE(LookParted(text, ReadFrom(text), 2, 1000, false)) << "the same text whole";
}

}  // namespace
}  // namespace zv
