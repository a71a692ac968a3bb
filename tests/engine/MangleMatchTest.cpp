// The damaged form at a position, found by one walk over the tree of all forms
// (MangleProbe::MatchAt), answers exactly as the plain comparison of every form that starts
// with the character there (MangleProbe::WalkAt): on each form of each chain, cut off at every
// byte, followed by every other form, on random bytes and on prose damaged through each chain.
// The look of its own, which asks for a form before it decodes a character, counts as the look
// folded into the encoding pass, which decodes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/EncodingProbe.h"
#include "engine/MangleChains.h"
#include "engine/MangleProbe.h"
#include "engine/Utf8.h"
#include "tests/support/Convert.h"

namespace zv {
namespace {

MangleProbe::Match Walk(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return {};
  const utf8::Decoded d = utf8::Decode(p, n);
  return d.valid ? MangleProbe::WalkAt(p, n, MangleChains::Get().StartingWith(d.cp))
                 : MangleProbe::Match();
}

// Compares both at p[0, n); true when they agree. Counts the positions with a form.
bool Agree(const std::uint8_t* p, std::size_t n, std::size_t* found = nullptr) {
  const MangleProbe::Match fast = MangleProbe::MatchAt(p, n);
  const MangleProbe::Match plain = Walk(p, n);
  EXPECT_EQ(fast.length, plain.length);
  EXPECT_EQ(fast.chains, plain.chains);
  EXPECT_EQ(fast.original, plain.original);
  if (found && plain.length > 0) ++*found;
  return fast.length == plain.length && fast.chains == plain.chains &&
         fast.original == plain.original;
}

bool Agree(const std::string& s, std::size_t at, std::size_t n, std::size_t* found = nullptr) {
  return Agree(reinterpret_cast<const std::uint8_t*>(s.data()) + at, n, found);
}

// Every damaged form of every chain, as UTF-8 (forms that are one letter included: they are
// none, and both must say so).
std::vector<std::string> AllForms() {
  const MangleChains& chains = MangleChains::Get();
  std::vector<std::string> forms;
  for (std::size_t k = 0; k < chains.Count(); ++k) {
    for (char32_t original : MangleChains::kOriginals) {
      std::u32string damaged;
      if (chains.Damage(k, std::u32string(1, original), &damaged))
        forms.push_back(test::Utf8Text(damaged));
    }
  }
  return forms;
}

// A text damaged through chain k, character by character; what the chain cannot write stays.
std::string DamagedText(std::size_t k, const std::u32string& text) {
  std::u32string out;
  for (char32_t c : text) {
    std::u32string damaged;
    if (c >= 0x80 && MangleChains::Get().Damage(k, std::u32string(1, c), &damaged))
      out += damaged;
    else
      out.push_back(c);
  }
  return test::Utf8Text(out);
}

TEST(MangleMatch, EveryFormAloneCutOffAndFollowedByAnother) {
  const std::vector<std::string> forms = AllForms();
  ASSERT_GT(forms.size(), 200u);
  std::size_t whole = 0;
  for (const std::string& form : forms) {
    SCOPED_TRACE(testing::PrintToString(form));
    // Alone, and cut off at every byte as at a piece's end.
    for (std::size_t n = 1; n <= form.size(); ++n) ASSERT_TRUE(Agree(form, 0, n));
    // A form is found whole: nothing shorter stands at its start in its place.
    const std::size_t length =
        MangleProbe::MatchAt(reinterpret_cast<const std::uint8_t*>(form.data()), form.size())
            .length;
    if (length > 0) {
      EXPECT_EQ(length, form.size());
      ++whole;
    }
    for (const std::string& tail : {std::string("x"), std::string("\xC2"), std::string("\x80")})
      ASSERT_TRUE(Agree(form + tail, 0, form.size() + tail.size()));
    // Followed by every form, and by its first byte only.
    for (const std::string& next : forms) {
      const std::string two = form + next;
      ASSERT_TRUE(Agree(two, 0, two.size()));
      ASSERT_TRUE(Agree(two, 0, form.size() + 1));
    }
  }
  // Most forms are found (the rest are single letters, no form).
  EXPECT_GT(whole, forms.size() / 2);
}

TEST(MangleMatch, RandomBytesAndPiecesOfForms) {
  const std::vector<std::string> forms = AllForms();
  std::mt19937 random(20261218);
  std::string text;
  while (text.size() < (1u << 17)) {
    const std::string& form = forms[random() % forms.size()];
    switch (random() % 4) {
      case 0:  // a whole form
        text += form;
        break;
      case 1:  // its start only
        text += form.substr(0, 1 + random() % form.size());
        break;
      case 2:  // a byte from 0x80 up
        text.push_back(static_cast<char>(0x80 + random() % 0x80));
        break;
      default:  // ASCII
        text.push_back(static_cast<char>(random() % 0x80));
    }
  }
  const std::size_t reach = MangleChains::Get().Longest() + 2;
  std::size_t found = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t rest = text.size() - at;
    ASSERT_TRUE(Agree(text, at, rest, &found)) << "at " << at;
    ASSERT_TRUE(Agree(text, at, std::min(rest, 1 + random() % reach))) << "at " << at;
  }
  EXPECT_GT(found, text.size() / 40);
}

TEST(MangleMatch, ProseDamagedThroughEveryChain) {
  const std::u32string prose =
      U"Grüße aus Köln: Ärger über Öl, Übung für Bäume – 5 € — „Zitat“ ‚x‘ ”y’ … «ja» "
      U"Café, Crème, à la façon, 90°. Die Straße ist schön, die Tür öffnet sich; "
      U"ÄÖÜäöüß in Großbuchstaben: ÜBERMÄSSIG, ÖSTERREICH, »Maß«.\n";
  const MangleChains& chains = MangleChains::Get();
  const std::size_t reach = chains.Longest() + 1;
  for (std::size_t k = 0; k < chains.Count(); ++k) {
    SCOPED_TRACE(std::string(chains.At(k).name));
    const std::string text = DamagedText(k, prose);
    std::size_t found = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      const std::size_t rest = text.size() - at;
      ASSERT_TRUE(Agree(text, at, rest, &found)) << "at " << at;
      // Every piece end within the longest form's reach.
      for (std::size_t n = 1; n < std::min(rest, reach); ++n)
        ASSERT_TRUE(Agree(text, at, n)) << "at " << at << ", " << n << " bytes";
    }
    EXPECT_GE(found, 20u);
  }
}

TEST(MangleMatch, LookOfItsOwnCountsAsTheLookInTheEncodingPass) {
  const std::u32string prose =
      U"Grüße aus Köln – „Übung“ für Bäume, 5 €, Café à la façon. Ölmaß: »ÄÖÜ« ‚ja‘… 90° ß\n";
  const MangleChains& chains = MangleChains::Get();
  for (std::size_t k = 0; k < chains.Count(); ++k) {
    SCOPED_TRACE(std::string(chains.At(k).name));
    std::string text;
    for (int i = 0; i < 4; ++i) text += DamagedText(k, prose) + "Text ";
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, text.size()}) {
      MangleProbe alone;
      MangleProbe folded;
      EncodingProbe pass;
      pass.LookForDamage(&folded);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::size_t n = std::min(piece, text.size() - at);
        alone.Feed(p + at, n);
        pass.Feed(p + at, n);
      }
      alone.Finish();
      folded.Finish();
      const MangleProbe::Verdict& a = alone.Result();
      const MangleProbe::Verdict& b = folded.Result();
      EXPECT_EQ(a.chain, b.chain) << "pieces of " << piece;
      EXPECT_EQ(a.confidence, b.confidence) << "pieces of " << piece;
      EXPECT_EQ(a.sequences, b.sequences) << "pieces of " << piece;
      EXPECT_EQ(a.characters, b.characters) << "pieces of " << piece;
      EXPECT_GT(a.sequences, 0u);
    }
  }
}

}  // namespace
}  // namespace zv
