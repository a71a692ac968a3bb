// Keys of remembered verdicts: the same word gives the same key wherever its bytes lie and
// whatever surrounds it; anything a rule could see differently gives another key, or none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/bulk/VerdictCache.h"

namespace zv {
namespace {

// Text around a pair: `before` ends just before the pair, `from` starts with it; all of both
// is in view. They live in buffers with room on either side, as the driver's queues have.
struct Around {
  explicit Around(const std::string& before, const std::string& from, bool oneBuffer) {
    std::memset(store, '#', sizeof store);
    std::memset(other, '#', sizeof other);
    std::memcpy(store + 64 - before.size(), before.data(), before.size());
    beforeEnd = store + 64;
    beforeCount = static_cast<std::int32_t>(before.size());
    pair = oneBuffer ? store + 64 : other + 64;
    std::memcpy(pair, from.data(), from.size());
    pairCount = static_cast<std::int32_t>(from.size());
  }
  bool Key(VerdictCache::Key& key, std::uint8_t record = 7) const {
    return VerdictCache::MakeKey(beforeEnd, beforeCount, pair, pairCount, record, key);
  }
  std::uint8_t store[160];
  std::uint8_t other[160];
  const std::uint8_t* beforeEnd;
  std::uint8_t* pair;
  std::int32_t beforeCount;
  std::int32_t pairCount;
};

constexpr std::uint8_t kVerdict = 0x89;

TEST(VerdictCache, SameWordSameKeyWhereverItLies) {
  // Short and long words, each in one buffer and split across two, amid other neighbours.
  for (const char* word : {"Wa|sser", "Eisenbahnstra|sse", "Gefae|sse"}) {
    const std::string w = word;
    const std::string left = w.substr(0, w.find('|'));
    const std::string right = w.substr(w.find('|') + 1);
    VerdictCache cache;
    VerdictCache::Key first;
    ASSERT_TRUE(
        Around("Vor dem Wort das " + left, right + " ist nass, Text danach", true).Key(first))
        << word;
    cache.Store(first, kVerdict);
    for (bool oneBuffer : {true, false}) {
      for (const std::string neighbours :
           {"Das ist ein ", "Hier\r\nnoch\r\n", "12345678901234567890,"}) {
        VerdictCache::Key again;
        ASSERT_TRUE(
            Around(neighbours + left, right + "." + neighbours + "Wort", oneBuffer).Key(again));
        EXPECT_EQ(cache.Find(again), kVerdict) << word << " " << neighbours << " " << oneBuffer;
      }
    }
  }
}

TEST(VerdictCache, AnythingARuleSeesMakesAnotherKey) {
  VerdictCache cache;
  VerdictCache::Key stored;
  const std::string pad(20, '.');
  ASSERT_TRUE(Around(pad + " Wa", "sser " + pad, true).Key(stored));
  cache.Store(stored, kVerdict);
  struct Case {
    const char* before;
    const char* from;
    std::uint8_t record;
  };
  for (const Case& c : {Case{" Wa", "sser ", 2},      // another last-step record
                        Case{" wa", "sser ", 7},      // a letter before
                        Case{"xWa", "sser ", 7},      // a longer word
                        Case{" Wa", "ssers ", 7},     // a letter after
                        Case{" Wa", "sse ", 7},       // a shorter word
                        Case{" Wa", "sser\xe4 ", 7},  // a code-page letter is part of the word
                        Case{" Wa", "ssez ", 7}}) {
    VerdictCache::Key other;
    ASSERT_TRUE(Around(pad + c.before, c.from + pad, false).Key(other, c.record))
        << c.before << c.from;
    EXPECT_EQ(cache.Find(other), 0) << c.before << "|" << c.from << " record " << int(c.record);
  }
  cache.Clear();
  EXPECT_EQ(cache.Find(stored), 0);
}

TEST(VerdictCache, NoKeyWithoutBothEndsInView) {
  VerdictCache::Key key;
  // The word runs to the first byte in view, or on to the last: what lies beyond is unknown.
  const std::string pad(20, '.');
  EXPECT_FALSE(Around("Wa", "sser" + pad, true).Key(key));
  EXPECT_FALSE(Around(pad + "Wa", "sser", true).Key(key));
  EXPECT_TRUE(Around(pad + "Wa", "sser" + pad, true).Key(key));
  // Word lengths around the two window sizes: up to 15 bytes before the pair and 13 after.
  const std::string far(40, ' ');
  EXPECT_TRUE(Around(far + std::string(15, 'a'), "ss" + std::string(13, 'b') + far, true).Key(key));
  EXPECT_FALSE(Around(far + std::string(16, 'a'), "ss" + far, true).Key(key));
  EXPECT_FALSE(Around(far + "a", "ss" + std::string(14, 'b') + far, true).Key(key));
}

}  // namespace
}  // namespace zv
