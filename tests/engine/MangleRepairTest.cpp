// Text damaged by a program that read it in the wrong encoding and saved what it saw: every
// chain is found in a German text damaged through it, and repaired to the original byte for
// byte; good text that merely holds a character of a damaged form is neither called damaged
// nor changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/CodePageTable.h"
#include "engine/ConversionJob.h"
#include "engine/Detection.h"
#include "engine/MangleChains.h"
#include "engine/MangleProbe.h"
#include "engine/MangleRepair.h"
#include "engine/RepairedSource.h"
#include "engine/Utf8.h"
#include "tests/support/Convert.h"

namespace zv {
namespace {

// Every letter and punctuation mark whose damage is looked for.
const std::string kSample =
    "Grüße aus Köln: Ärger über Öl, Übung für Bäume – 5 € — „Zitat“ ‚x‘ ”y’ … «ja» "
    "Café, Crème, à la façon, 90°\n"
    "Die Straße ist schön, die Tür öffnet sich.\n";

std::u32string Decode(const std::string& s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::Decode(p + i, s.size() - i);
    out.push_back(d.cp);
    i += static_cast<std::size_t>(d.length);
  }
  return out;
}

// What a program shows of `text` written in `written` (nullptr: UTF-8) and read in `shown`;
// characters that `written` lacks are dropped first, as the sample could not hold them.
std::u32string Show(const std::u32string& text, const CodePageTable* written,
                    const CodePageTable& shown) {
  std::u32string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    std::string bytes;
    if (written) {
      const std::int32_t b = written->FromUnicode(c);
      if (b < 0) continue;
      bytes.push_back(static_cast<char>(b));
    } else {
      bytes = test::Utf8Text(std::u32string(1, c));
    }
    for (char b : bytes) out.push_back(shown.ToUnicode(static_cast<std::uint8_t>(b)));
  }
  return out;
}

// The characters of `text` that `table` has (all for nullptr).
std::string Writable(const std::string& text, const CodePageTable* table) {
  std::u32string kept;
  for (char32_t c : Decode(text))
    if (!table || table->FromUnicode(c) >= 0) kept.push_back(c);
  return test::Utf8Text(kept);
}

struct Chain {
  const char* name;
  TextType written;  // UTF8 or a code page
  std::int32_t writtenDos;
  TextType shown;
  std::int32_t shownDos;
  int times;
};

// clang-format off
const Chain kChains[] = {
    {"utf8>windows",         TextTypes::UTF8,    850, TextTypes::Windows, 850, 1},
    {"utf8>dos",             TextTypes::UTF8,    850, TextTypes::DOS,     850, 1},
    {"utf8>cp437",           TextTypes::UTF8,    850, TextTypes::DOS,     437, 1},
    {"utf8>mac",             TextTypes::UTF8,    850, TextTypes::MacOS,   850, 1},
    {"utf8>windows>windows", TextTypes::UTF8,    850, TextTypes::Windows, 850, 2},
    {"utf8>dos>dos",         TextTypes::UTF8,    850, TextTypes::DOS,     850, 2},
    {"utf8>cp437>cp437",     TextTypes::UTF8,    850, TextTypes::DOS,     437, 2},
    {"utf8>mac>mac",         TextTypes::UTF8,    850, TextTypes::MacOS,   850, 2},
    {"dos>windows",          TextTypes::DOS,     850, TextTypes::Windows, 850, 1},
    {"windows>dos",          TextTypes::Windows, 850, TextTypes::DOS,     850, 1},
    {"mac>windows",          TextTypes::MacOS,   850, TextTypes::Windows, 850, 1},
    {"windows>mac",          TextTypes::Windows, 850, TextTypes::MacOS,   850, 1},
    {"dos>mac",              TextTypes::DOS,     850, TextTypes::MacOS,   850, 1},
    {"mac>dos",              TextTypes::MacOS,   850, TextTypes::DOS,     850, 1},
};
// clang-format on

struct Damaged {
  std::string original;  // the sample as the chain's first encoding can hold it
  std::string damaged;
};

Damaged DamageSample(const Chain& c, const std::string& text) {
  const CodePageTable* written =
      c.written == TextTypes::UTF8 ? nullptr : CodePageTable::For(c.written, c.writtenDos);
  const CodePageTable& shown = *CodePageTable::For(c.shown, c.shownDos);
  Damaged d{Writable(text, written), {}};
  std::u32string now = Decode(d.original);
  for (int k = 0; k < c.times; ++k) now = Show(now, k == 0 ? written : nullptr, shown);
  d.damaged = test::Utf8Text(now);
  return d;
}

MangleProbe::Verdict Probe(const std::string& text, std::size_t piece) {
  MangleProbe probe;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size(); at += piece)
    probe.Feed(p + at, std::min(piece, text.size() - at));
  probe.Finish();
  return probe.Result();
}

// A UTF-8 text through a job with --repair, into UTF-8; what detection found before.
struct JobRun {
  std::string text;
  Detection found;
  std::vector<MangleRepair::Unrepaired> left;
};

JobRun Repaired(const std::string& text, bool repair = true) {
  std::vector<std::uint8_t> out(text.size() * 4 + 16);
  ConversionJob job(reinterpret_cast<const std::uint8_t*>(text.data()),
                    static_cast<std::int32_t>(text.size()), TextTypes::Autodetect, out.data(),
                    TextTypes::UTF8);
  job.SetDestCapacity(out.size());
  job.SetRepair(repair);
  JobRun r;
  EXPECT_EQ(job.Convert(), 1);
  r.text.assign(reinterpret_cast<const char*>(out.data()), job.BytesWritten());
  r.found = job.LastDetection();
  r.left = job.LeftUnrepaired();
  return r;
}

TEST(MangleRepair, EveryChainIsFoundAndRepairedByteForByte) {
  for (const Chain& c : kChains) {
    SCOPED_TRACE(c.name);
    const Damaged d = DamageSample(c, kSample);
    ASSERT_NE(d.damaged, d.original);
    // Found whole and in pieces of every size that cuts a form apart.
    for (std::size_t piece : {d.damaged.size(), std::size_t{1}, std::size_t{7}, std::size_t{40}}) {
      const MangleProbe::Verdict v = Probe(d.damaged, piece);
      EXPECT_EQ(MangleChainName(v.chain), c.name) << "pieces of " << piece;
      EXPECT_GE(v.confidence, 67);
    }
    const JobRun r = Repaired(d.damaged);
    EXPECT_EQ(r.text, d.original);
    EXPECT_TRUE(r.left.empty());
    // The repaired text is found undamaged.
    EXPECT_EQ(Probe(r.text, r.text.size()).chain, -1);
  }
}

// Good lines stay, damaged ones are repaired. A damaged form of UTF-8 is plain to see among
// any number of good lines; single damaged characters are found where they outweigh the
// letters of the good lines.
TEST(MangleRepair, GoodAndDamagedLinesComeOutGood) {
  for (const Chain& c : kChains) {
    SCOPED_TRACE(c.name);
    const Damaged d = DamageSample(c, kSample);
    const std::string good = kSample + kSample;
    const JobRun r = c.written == TextTypes::UTF8
                         ? Repaired(good + d.damaged + good + d.damaged + good)
                         : Repaired(d.damaged + d.damaged + kSample + d.damaged);
    EXPECT_EQ(r.text, c.written == TextTypes::UTF8
                          ? good + d.original + good + d.original + good
                          : d.original + d.original + kSample + d.original);
  }
}

TEST(MangleRepair, GoodTextIsNotCalledDamagedNorChanged) {
  const std::string texts[] = {
      kSample,
      "São João e Conceição, Ã é a letra; Straße, schön, Bäume, Öl, Übung\n",
      "„Zitat“ und „noch eins” und „drei”, sagte er: „Grüße aus Köln.”\n",
      "x³ + y³ = z³ und a² · b³ für größere Bäume\n",
      "„Anführung” „zwei” „drei” – Ende\n",  // „ and ” are DOS ä and ö seen as Windows
      // A transliterated text, or one without the seven letters, has none to speak against them.
      "„Der Weg“ – sagte er – „geht hier entlang…” „Hallo” ‚eins‘ »zwei« – „drei”\n",
      "Einmal GrÃ¼ÃŸe, sonst alles gut: Bäume, Öl, Übung, schön, Straße, Tür\n",
      "Ã¤\n",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Probe(t, t.size()).chain, -1);
    const JobRun r = Repaired(t);
    EXPECT_EQ(r.text, t);
    EXPECT_EQ(r.found.mangleChain, -1);
  }
}

// In a chain of single characters a line is damaged or good as a whole, told by where its
// letters stand when nothing else tells: one line in, the repaired line out.
TEST(MangleRepair, LettersTellDamageByWhereTheyStand) {
  struct Case {
    const char* chain;
    const char* line;
    const char* repaired;
  };
  // clang-format off
  const Case cases[] = {
      // mac>dos: Mac "ö" shows as "Ü", "é" as "Ä", "°" as "í".
      {"mac>dos", "Datei Üffnen",               "Datei öffnen"},
      {"mac>dos", "25 WÜrter",                  "25 Wörter"},
      {"mac>dos", "BÄzierkurve",                "Bézierkurve"},
      {"mac>dos", "um 90í drehen",              "um 90° drehen"},
      {"mac>dos", "Über MÜNCHEN",               "Über MÜNCHEN"},  // good: word start, capitals
      // dos>mac: DOS "Ü" shows as "ö".
      {"dos>mac", "die öbertragung",            "die Übertragung"},
      {"dos>mac", "Sie können öffnen",          "Sie können öffnen"},  // good
  };
  // clang-format on
  const MangleChains& chains = MangleChains::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::size_t k = 0;
    while (k < chains.Count() && chains.At(k).name != c.chain) ++k;
    ASSERT_LT(k, chains.Count());
    MangleRepair repair(k);
    const std::string line = c.line;
    std::vector<std::uint8_t> out;
    repair.Run(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.repaired);
  }
}

// A byte that is no UTF-8 anywhere (inside a long stretch, after a letter, at a piece's
// end) takes the verdict away: the look reads the text as characters, not as blocks.
TEST(MangleRepair, ABrokenByteAnywhereMeansNoVerdict) {
  const std::string damaged = DamageSample(kChains[0], kSample).damaged;
  ASSERT_EQ(Probe(damaged, damaged.size()).chain, 0);
  const std::string ascii(100, 'x');
  for (const std::string& broken : {ascii + "\x80" + ascii, ascii + "\xC3\xA4\xA4" + ascii,
                                    ascii + "\xE2\x82" + ascii, std::string("\xFF")}) {
    const std::string text = damaged + broken + damaged;
    for (std::size_t piece : {text.size(), std::size_t{64}, std::size_t{101}})
      EXPECT_EQ(Probe(text, piece).chain, -1) << "pieces of " << piece;
  }
}

TEST(MangleRepair, WithoutRepairDetectionTellsButNothingChanges) {
  const Damaged d = DamageSample(kChains[0], kSample);
  const JobRun r = Repaired(d.damaged, false);
  EXPECT_EQ(r.text, d.damaged);
  EXPECT_EQ(MangleChainName(r.found.mangleChain), "utf8>windows");
  EXPECT_GE(r.found.mangleConfidence, 90);
}

TEST(MangleRepair, WhatCannotBeReadBackStaysAndIsTold) {
  // Line 2: "Grüße" damaged, then "°" in good use and a damaged "ü" whose last byte a program
  // replaced; both stay, each told with its line and column.
  const std::string damaged = DamageSample(kChains[0], kSample).damaged;
  const std::string text = damaged + "GrÃ¼ÃŸe ° und fÃ?r\n";
  MangleRepair repair(0);
  std::vector<std::string> words;
  repair.SetListener([&](std::uint64_t line, const std::string& from, const std::string& to) {
    words.push_back(std::to_string(line) + " " + from + " " + to);
  });
  std::vector<std::uint8_t> out;
  repair.Run(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
  const std::string repaired(out.begin(), out.end());
  EXPECT_EQ(repaired, kSample + "Grüße ° und fÃ?r\n");
  ASSERT_EQ(repair.Left().size(), 2u);
  EXPECT_EQ(repair.Left()[0].line, 3u);
  EXPECT_EQ(repair.Left()[0].column, 9u);
  EXPECT_EQ(repair.Left()[0].cp, 0xB0u);
  EXPECT_EQ(repair.Left()[1].column, 16u);
  EXPECT_EQ(repair.Left()[1].cp, 0xC3u);
  EXPECT_EQ(repair.LinesRepaired(), 3u);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.front(), "1 GrÃ¼ÃŸe Grüße");
  EXPECT_EQ(words.back(), "3 GrÃ¼ÃŸe Grüße");
}

// The repair's reversal by tables agrees with the plain one, on the runs of real damaged
// text and on random runs of what the chain shows (and of characters it never shows), in
// success and in every byte; bytes that are no UTF-8 never read back.
TEST(MangleRepair, ReversalByTablesAgreesWithThePlainOne) {
  const MangleChains& chains = MangleChains::Get();
  ASSERT_EQ(chains.Count(), std::size(kChains));
  auto agree = [&](std::size_t k, const std::string& run) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(run.data());
    std::vector<std::uint8_t> fast{'x'};
    const bool fastOk = chains.ReverseBytes(k, p, run.size(), fast);
    std::u32string plain;
    const bool plainOk = chains.Reverse(k, Decode(run), &plain);
    EXPECT_EQ(fastOk, plainOk) << run;
    const std::string got(fast.begin() + 1, fast.end());
    EXPECT_EQ(got, plainOk ? test::Utf8Text(plain) : std::string()) << run;
  };
  std::mt19937 random(20261218);
  for (std::size_t k = 0; k < chains.Count(); ++k) {
    SCOPED_TRACE(kChains[k].name);
    ASSERT_EQ(chains.At(k).name, kChains[k].name);
    // Real: every run of the damaged sample.
    const std::string damaged = DamageSample(kChains[k], kSample).damaged;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < damaged.size();) {
      std::size_t j = i;
      while (j < damaged.size() && static_cast<std::uint8_t>(damaged[j]) >= 0x80) ++j;
      if (j > i) {
        agree(k, damaged.substr(i, j - i));
        ++runs;
      }
      i = j > i ? j : i + 1;
    }
    EXPECT_GT(runs, 15u);
    // Random: runs of one to six characters, most of them what the chain's code page shows.
    const CodePageTable* shown = CodePageTable::For(chains.At(k).shownAs, chains.At(k).shownDos);
    const char32_t others[] = {0x00E4, 0x0100, 0x20AC, 0x2500, 0xFFFD, 0x1F600};
    for (int n = 0; n < 3000; ++n) {
      std::u32string run;
      const std::size_t length = 1 + random() % 6;
      for (std::size_t c = 0; c < length; ++c)
        run.push_back(random() % 8 == 0
                          ? others[random() % std::size(others)]
                          : shown->ToUnicode(static_cast<std::uint8_t>(0x80 + random() % 0x80)));
      std::string bytes = test::Utf8Text(run);
      agree(k, bytes);
      // Cut short, no UTF-8: no reversal, and nothing written.
      bytes.back() = static_cast<char>(0xC3);
      std::vector<std::uint8_t> out;
      EXPECT_FALSE(chains.ReverseBytes(k, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size(), out));
      EXPECT_TRUE(out.empty());
    }
  }
}

// What a repair made of a text: the bytes, the places it left, the lines it repaired and the
// words it told.
struct Account {
  std::string text;
  std::vector<std::string> left;
  std::uint64_t lines = 0;
  std::vector<std::string> words;
  bool operator==(const Account&) const = default;
};

Account Told(MangleRepair& repair, std::vector<std::string>& words, std::string text) {
  Account a;
  a.text = std::move(text);
  for (const MangleRepair::Unrepaired& u : repair.Left())
    a.left.push_back(std::to_string(u.line) + ":" + std::to_string(u.column) + " " +
                     std::to_string(u.cp));
  a.lines = repair.LinesRepaired();
  a.words = std::move(words);
  return a;
}

MangleRepair::Listener Recorder(std::vector<std::string>& words) {
  return [&words](std::uint64_t line, const std::string& from, const std::string& to) {
    words.push_back(std::to_string(line) + " " + from + " " + to);
  };
}

// The plain account: the whole text at once.
Account WholeRepair(std::size_t chain, const std::string& text) {
  MangleRepair repair(chain);
  std::vector<std::string> words;
  repair.SetListener(Recorder(words));
  std::vector<std::uint8_t> out;
  repair.Run(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
  return Told(repair, words, std::string(out.begin(), out.end()));
}

// The text in pieces of `piece` bytes (0: of random sizes up to 300).
Account RepairInPieces(std::size_t chain, const std::string& text, std::size_t piece,
                       std::mt19937& random) {
  MangleRepair repair(chain);
  std::vector<std::string> words;
  repair.SetListener(Recorder(words));
  repair.Begin();
  std::vector<std::uint8_t> out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::min(text.size() - at, piece > 0 ? piece : 1 + random() % 300);
    repair.Feed(p + at, n, out);
    at += n;
  }
  repair.Finish(out);
  return Told(repair, words, std::string(out.begin(), out.end()));
}

// Texts of damaged lines, good ones and lines that cannot be read back, cut at every kind of
// place: the repair in pieces agrees with the plain one in every byte, every place left (line
// and column), the count of lines and every word told. Lines straddle pieces, a damaged line
// is longer than the largest piece, lines end in CRLF, the last line has no newline, and
// random texts mix all that with bytes that are no UTF-8.
TEST(MangleRepair, PiecesAgreeWithTheWholeText) {
  std::mt19937 random(20261218);
  for (std::size_t k = 0; k < std::size(kChains); ++k) {
    SCOPED_TRACE(kChains[k].name);
    const std::string damaged = DamageSample(kChains[k], kSample).damaged;
    const std::string firstLine = damaged.substr(0, damaged.find('\n'));
    std::string crlf;
    for (char c : damaged) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string longLine;
    while (longLine.size() < 2000) longLine += firstLine + " ";
    std::vector<std::string> texts = {
        damaged,
        crlf,
        kSample + longLine + "\n" + damaged,
        damaged + firstLine,  // no newline at the end
        damaged + "GrÃ¼ÃŸe ° und fÃ?r\n" + firstLine,
        damaged + "x \xC3\n\xE2\x82 y\n" + damaged,
        "\n\n" + damaged + "\n\r\n",
        "",
    };
    // Random: lines of the damaged and of the good sample, pieces of them, broken bytes.
    const std::string parts[] = {damaged, kSample, firstLine, "\n",    "\r\n",
                                 "\xC3",  "\xBC",  "Ã?",      " und ", "°"};
    for (int n = 0; n < 60; ++n) {
      std::string text;
      for (std::size_t i = 1 + random() % 12; i > 0; --i) {
        const std::string& part = parts[random() % std::size(parts)];
        const std::size_t from = random() % 2 == 0 ? 0 : random() % (part.size() + 1);
        text += part.substr(from);
      }
      texts.push_back(text);
    }
    for (const std::string& text : texts) {
      const Account whole = WholeRepair(k, text);
      for (std::size_t piece :
           {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{64}, std::size_t{0}})
        EXPECT_EQ(RepairInPieces(k, text, piece, random), whole)
            << "pieces of " << piece << " in " << text;
    }
  }
}

// No damaged form holds an ASCII byte: the repair in pieces looks for a form at a run's start
// among the run's own bytes.
TEST(MangleRepair, NoDamagedFormHoldsAscii) {
  const MangleChains& chains = MangleChains::Get();
  std::size_t forms = 0;
  for (char32_t cp = 0; cp < MangleChains::kIndexedBelow; ++cp) {
    const MangleChains::Range r = chains.StartingWith(cp);
    for (const MangleChains::Sequence* s = r.begin; s != r.end; ++s) {
      ++forms;
      for (char b : s->bytes) EXPECT_GE(static_cast<std::uint8_t>(b), 0x80) << s->bytes;
      EXPECT_LE(s->bytes.size(), chains.Longest());
    }
  }
  EXPECT_GT(forms, 100u);
}

// A file in memory that can start over (or, like a pipe, cannot), read a few bytes at a time.
class MemoryFile final : public IEndpointFile {
 public:
  MemoryFile(std::string text, bool rewinds) : m_text(std::move(text)), m_rewinds(rewinds) {}
  bool Open(const std::string&, OpenMode) override { return m_open = true; }
  bool IsOpen() const override { return m_open; }
  std::int64_t Length() const override {
    return m_rewinds ? static_cast<std::int64_t>(m_text.size()) : -1;
  }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override {
    const auto got = static_cast<std::uint32_t>(std::min<std::size_t>(n, m_text.size() - m_at));
    std::memcpy(buffer, m_text.data() + m_at, got);
    m_at += got;
    m_read += got;
    return got;
  }
  std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }
  std::int64_t Position() const override { return static_cast<std::int64_t>(m_at); }
  void Close() override { m_open = false; }
  bool Rewind() override {
    if (m_rewinds) m_at = 0;
    return m_rewinds;
  }
  std::size_t BytesRead() const { return m_read; }

 private:
  std::string m_text;
  bool m_rewinds;
  bool m_open = true;
  std::size_t m_at = 0;
  std::size_t m_read = 0;
};

// The whole text through a RepairedSource, read `piece` bytes at a time.
std::string ReadAll(RepairedSource& source, std::uint32_t piece) {
  std::string text;
  std::vector<std::uint8_t> buffer(piece);
  for (std::uint32_t got; (got = source.Read(buffer.data(), piece)) > 0;)
    text.append(reinterpret_cast<const char*>(buffer.data()), got);
  return text;
}

// A file that can start over is repaired line by line as it is read, in pieces that lines
// straddle; it serves what the repair of the whole text makes, every time it starts over,
// tells the listener every word once before the first byte, and has the same account of
// what it left as the whole text held by a source that cannot start over (a pipe).
TEST(RepairedSource, AFileIsRepairedAsItIsReadAndAgreesWithThePipe) {
  const std::string damaged = DamageSample(kChains[0], kSample).damaged;
  std::string text;
  for (int i = 0; text.size() < 300000; ++i)
    text += i % 7 == 3 ? "GrÃ¼ÃŸe und fÃ?r\r\n" : (i % 5 == 0 ? kSample : damaged);
  text += "letzte Zeile ohne Ende: GrÃ¼ÃŸe";
  const Account whole = WholeRepair(0, text);
  ASSERT_FALSE(whole.left.empty());

  struct Seen {
    Account account;
    std::size_t wordsBeforeFirstByte;
    std::uint64_t bytesRead;  // from the file, as the source (which owns it) ends
  };
  auto through = [&](bool rewinds) {
    auto inner = std::make_unique<MemoryFile>(text, rewinds);
    const MemoryFile* file = inner.get();
    RepairedSource source(std::move(inner));
    std::vector<std::string> words;
    source.SetListener(Recorder(words));
    std::uint8_t first = 0;
    EXPECT_EQ(source.Read(&first, 1), 1u);
    Seen seen{{}, words.size(), 0};
    const std::string read = std::string(1, static_cast<char>(first)) + ReadAll(source, 4099);
    EXPECT_EQ(source.Length(), static_cast<std::int64_t>(read.size()));
    // Once more from the start, in other pieces: the same text, no word told again.
    EXPECT_TRUE(source.Rewind());
    EXPECT_EQ(ReadAll(source, 65537), read);
    EXPECT_EQ(MangleChainName(source.Found().chain), "utf8>windows");
    seen.account.text = read;
    for (const MangleRepair::Unrepaired& u : source.Left())
      seen.account.left.push_back(std::to_string(u.line) + ":" + std::to_string(u.column) + " " +
                                  std::to_string(u.cp));
    seen.account.lines = source.LinesRepaired();
    seen.account.words = words;
    seen.bytesRead = file->BytesRead();
    return seen;
  };
  const Seen streamed = through(true);
  EXPECT_EQ(streamed.account, whole);
  EXPECT_EQ(streamed.wordsBeforeFirstByte, whole.words.size());
  // The look, the words, two passes: the file was read four times, never held whole.
  EXPECT_EQ(streamed.bytesRead, 4 * text.size());
  const Seen piped = through(false);
  EXPECT_EQ(piped.account, whole);
}

// Good text passes as it is, and can be read at any offset as the file can.
TEST(RepairedSource, GoodTextPassesAsItIs) {
  const std::string text = kSample + kSample;
  RepairedSource source(std::make_unique<MemoryFile>(text, true));
  EXPECT_EQ(source.Length(), static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(source.Found().chain, -1);
  EXPECT_EQ(ReadAll(source, 10), text);
  EXPECT_TRUE(source.Rewind());
  EXPECT_EQ(ReadAll(source, 3), text);
  EXPECT_EQ(source.LinesRepaired(), 0u);
  EXPECT_TRUE(source.Left().empty());
}

}  // namespace
}  // namespace zv
