// Detection for a conversion that nobody watches: the quick tally of pairs and letters agrees
// on every path and in any pieces, and the statistics pass that stops once the decision is
// settled decides exactly as the pass over the whole text does.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/bulk/PairTally.h"

namespace zv {
namespace {

using bulk::PairTally;

PairTally::Tally TallyOf(const std::string& text, bool plain, std::mt19937& rng) {
  PairTally tally;
  tally.UsePlainScan(plain);
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = std::min<std::size_t>(rng() % 200, text.size() - at);
    tally.Feed(p + at, n);
    at += n;
  }
  return tally.Counted();
}

void ExpectSameTally(const PairTally::Tally& a, const PairTally::Tally& b) {
  EXPECT_EQ(a.vowels, b.vowels);
  EXPECT_EQ(a.ss, b.ss);
  EXPECT_EQ(a.sz, b.sz);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(a.rows[row], b.rows[row]);
}

// Every byte value before and after every other, and random text with many pairs, give the
// same tally sixteen at a time as byte by byte, fed whole or in random pieces.
TEST(PairTally, FastAndPlainAgree) {
  std::mt19937 rng(7);
  std::string all;
  for (int b0 = 0; b0 < 256; ++b0)
    for (int b1 = 0; b1 < 256; ++b1) {
      all += static_cast<char>(b0);
      all += static_cast<char>(b1);
    }
  std::string random;
  const char kBytes[] = "aeousSzAOUE x\x81\x84\x8a\x94\xe1\xe4\xfc\xdf";
  for (int i = 0; i < 100000; ++i) random += kBytes[rng() % (sizeof kBytes - 1)];
  for (const std::string* text : {&all, &random}) {
    PairTally whole;
    whole.UsePlainScan(true);
    whole.Feed(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
    ExpectSameTally(TallyOf(*text, false, rng), whole.Counted());
    ExpectSameTally(TallyOf(*text, true, rng), whole.Counted());
  }
  PairTally small;
  const std::string pairs = "Aeoe uess sz sZ UE";
  small.Feed(reinterpret_cast<const std::uint8_t*>(pairs.data()), pairs.size());
  EXPECT_EQ(small.Counted().vowels, 3u);  // "Ae", "oe", "ue"; no pair ends in a capital
  EXPECT_EQ(small.Counted().ss, 1u);
  EXPECT_EQ(small.Counted().sz, 1u);
}

// Words that the rules judge either way, words with the letters of each code page and of
// UTF-8, and plain ones, mixed in shares that put the texts on both sides of each decision.
std::string RandomText(std::mt19937& rng, std::size_t size) {
  static const std::vector<std::string> kKinds[] = {
      {"Kapitaen ", "muessen ", "Groesse ", "Uebel ", "schoen ", "Maenner "},  // vowel pairs
      {"Strasse ", "gross ", "heisst ", "Fuesse ", "dass ", "Wasser "},        // "ss"
      {"Strasze ", "grosz ", "heiszt ", "Auszug ", "Fuesze "},                 // "sz"
      {"Michael ", "Poesie ", "Quelle ", "neue ", "Israel ", "aktuell "},      // pairs that stay
      {"M\x84rz ",
       "Gr\x81\xe1"
       "e ",
       "\x94l "},  // DOS
      {"M\xe4rz ",
       "Gr\xfc\xdf"
       "e ",
       "\xf6l "},  // Windows
      {"M\x8arz ",
       "Gr\x9f\xa7"
       "e ",
       "\x9al "},  // Mac OS
      {"M\xc3\xa4rz ",
       "Gr\xc3\xbc\xc3\x9f"
       "e ",
       "\xc3\xb6l "},                                          // UTF-8
      {"und ", "der ", "Text ", "mit ", "einer\n", "Zeile "},  // plain
  };
  constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];
  // A few kinds, each with a weight; the UTF-8 kind rarely beside a code page.
  std::vector<int> weights(kKindCount, 0);
  weights[kKindCount - 1] = 20;
  for (int k = 0; k < 3; ++k) weights[rng() % kKindCount] += 1 + static_cast<int>(rng() % 8);
  if (weights[7] > 0 && rng() % 2 == 0) weights[4] = weights[5] = weights[6] = 0;
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::string text;
  while (text.size() < size) {
    const std::vector<std::string>& words = kKinds[pick(rng)];
    text += words[rng() % words.size()];
  }
  return text;
}

TEST(SettledDetection, DecidesAsTheWholePass) {
  std::mt19937 rng(2024);
  int stoppedEarly = 0;
  int notRead = 0;
  constexpr int kTexts = 240;
  for (int round = 0; round < kTexts; ++round) {
    const std::size_t size = round % 3 == 0 ? 40 + rng() % 2000 : 60000 + rng() % 400000;
    const std::string text = RandomText(rng, size);
    const auto* src = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());

    ConversionJob whole(src, length, TextTypes::Autodetect, nullptr, TextTypes::UTF8);
    TextType wanted = TextTypes::Autodetect;
    ASSERT_EQ(whole.DetectSourceType(&wanted), 1);
    ASSERT_EQ(whole.CountedBytes(), text.size());

    std::vector<std::uint8_t> out(text.size() * 4 + 64);
    ConversionJob converting(src, length, TextTypes::Autodetect, out.data(), TextTypes::UTF8);
    converting.SetDestCapacity(out.size());
    converting.SetUnconvertible(Unconvertible::Omit);
    converting.SetRepair(true);
    converting.Convert();
    SCOPED_TRACE("text " + std::to_string(round) + " of " + std::to_string(text.size()) + " bytes");
    ASSERT_EQ(converting.GetSrcType(), wanted);
    EXPECT_EQ(converting.LastDetection().kind, whole.LastDetection().kind);
    EXPECT_EQ(converting.LastDetection().encoding, whole.LastDetection().encoding);
    if (converting.CountedBytes() < text.size()) ++stoppedEarly;
    if (converting.CountedBytes() == 0) ++notRead;
  }
  // Most texts are settled before their end, many by their letters alone.
  EXPECT_GT(stoppedEarly, kTexts / 2);
  EXPECT_GT(notRead, kTexts / 8);
}

}  // namespace
}  // namespace zv
