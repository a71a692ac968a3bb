// libzarvendi's streams: a text fed in pieces of any sizes gives exactly the bytes of
// converting it whole, for every pair of types, wherever the pieces cut it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "zarvendi.h"

namespace {

// Whole conversion through zarvendi_convert; the return code and the bytes.
std::pair<int, std::string> Whole(const std::string& src, int from, int to) {
  std::string out(3 * src.size() + 1, '\0');
  size_t n = 0;
  const int rc = zarvendi_convert(src.data(), src.size(), from, to, out.data(), out.size(), &n);
  out.resize(n);
  return {rc, out};
}

// The same text through a stream, cut into pieces of the sizes `cut` draws.
template <class Cut>
std::pair<int, std::string> Streamed(const std::string& src, int from, int to, Cut cut) {
  zarvendi_stream* s = nullptr;
  EXPECT_EQ(zarvendi_stream_open(from, to, &s), ZARVENDI_OK);
  std::string result;
  std::vector<char> out;
  size_t at = 0;
  int rc = ZARVENDI_OK;
  while (at < src.size() && rc == ZARVENDI_OK) {
    const size_t n = std::min(cut(), src.size() - at);
    out.assign(3 * n + ZARVENDI_STREAM_SLACK, '\0');
    size_t got = 0;
    rc = zarvendi_stream_feed(s, src.data() + at, n, out.data(), out.size(), &got);
    result.append(out.data(), got);
    at += n;
  }
  if (rc == ZARVENDI_OK) {
    out.assign(ZARVENDI_STREAM_SLACK, '\0');
    size_t got = 0;
    rc = zarvendi_stream_finish(s, out.data(), out.size(), &got);
    result.append(out.data(), got);
  }
  zarvendi_stream_close(s);
  return {rc, result};
}

// German-like text with every kind of byte the types care about: transliterations, letters of
// all three code pages, UTF-8 single and decomposed, and now and then any byte.
std::string Text(std::mt19937& rng, size_t size) {
  static const char* const kWords[] = {
      "Kapitaen", "Michael", "Israel", "Aerger", "Formulae", "Malmoe", "Goethe", "Poesie",
      "Kontoeroeffnung", "Menue", "Statue", "ueber", "Quelle", "neue", "Bauer", "geuebt",
      "Softwareueberpruefung", "aktuell", "Saeue", "Uelzen", "Gefaesse", "Fuesse", "dass",
      "gewissermassen", "massage", "Strasse", "aussen", "Kreisssaal", "Massstab", "Strasze",
      "auszer", "Faszination", "Eiszeit", "oszillieren", "Gruesze", "Gruesse", "schoentuer",
      "Gr\x81\xE1" "e", "Gr\xFC\xDF" "e", "\x9A" "bel", "Fu\xA7", "Gr\xC3\xBC\xC3\x9F" "e",
      "Ka\xCC\x88se", "Caf\xC3\xA9", "\xE2\x82\xAC", "\xE2\x80\x9E" "x\xE2\x80\x9C", "ss", "ae",
  };
  std::string s;
  while (s.size() < size) {
    if (rng() % 20 == 0) {
      s += static_cast<char>(rng() % 256);
    } else {
      s += kWords[rng() % std::size(kWords)];
    }
    s += " \n,."[rng() % 4];
  }
  s.resize(size);
  return s;
}

TEST(Stream, PiecesOfAnySizeGiveTheWholeConversion) {
  std::mt19937 rng(2027);
  const std::string texts[] = {Text(rng, 0), Text(rng, 1), Text(rng, 250), Text(rng, 20000),
                               Text(rng, 180000)};
  for (const std::string& src : texts) {
    for (int from : {0, 1, 2, 3, 4, 5}) {
      for (int to : {0, 1, 2, 3, 4, 5}) {
        const auto whole = Whole(src, from, to);
        const std::string what = std::to_string(from) + "->" + std::to_string(to) + ", " +
                                 std::to_string(src.size()) + " bytes";
        // Single bytes (every pair and sequence cut), random pieces up to 64 KiB, and pieces
        // around the driver's refill size.
        std::uniform_int_distribution<size_t> any(1, 65536), near(99, 101);
        for (int kind = 0; kind < 3; ++kind) {
          if (kind == 0 && src.size() > 50000) continue;
          const auto streamed = Streamed(src, from, to, [&]() -> size_t {
            return kind == 0 ? 1 : kind == 1 ? any(rng) : near(rng);
          });
          ASSERT_EQ(streamed.first == ZARVENDI_OK, whole.first == ZARVENDI_OK) << what;
          if (whole.first == ZARVENDI_OK) {
            ASSERT_TRUE(streamed.second == whole.second) << what << " kind " << kind;
          } else {
            EXPECT_EQ(streamed.first, ZARVENDI_ERROR_UNCONVERTIBLE) << what;
          }
        }
      }
    }
  }
}

TEST(Stream, ContractOfTheCalls) {
  zarvendi_stream* s = nullptr;
  EXPECT_EQ(zarvendi_stream_open(ZARVENDI_AUTODETECT, ZARVENDI_WINDOWS, &s), ZARVENDI_ERROR_BAD_TYPE);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(zarvendi_stream_open(ZARVENDI_DOS, 6, &s), ZARVENDI_ERROR_BAD_TYPE);
  EXPECT_EQ(zarvendi_stream_open(ZARVENDI_DOS, ZARVENDI_UTF8, nullptr), ZARVENDI_ERROR_NULL_POINTER);
  ASSERT_EQ(zarvendi_stream_open(ZARVENDI_WINDOWS, ZARVENDI_UTF8, &s), ZARVENDI_OK);
  char out[1024];
  size_t n = 0;
  // Too little room: refused with the room needed, nothing taken.
  EXPECT_EQ(zarvendi_stream_feed(s, "\x80\x80", 2, out, 3 * 2 + ZARVENDI_STREAM_SLACK - 1, &n),
            ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
  EXPECT_EQ(n, 3u * 2 + ZARVENDI_STREAM_SLACK);
  EXPECT_EQ(zarvendi_stream_feed(s, "\x80\x80", 2, out, sizeof out, &n), ZARVENDI_OK);
  EXPECT_EQ(n, 0u);  // held back for the rules
  EXPECT_EQ(zarvendi_stream_finish(s, out, ZARVENDI_STREAM_SLACK, &n), ZARVENDI_OK);
  EXPECT_EQ(std::string(out, n), "\xE2\x82\xAC\xE2\x82\xAC");
  // After the end, nothing more.
  EXPECT_EQ(zarvendi_stream_feed(s, "a", 1, out, sizeof out, &n), ZARVENDI_ERROR_CONVERSION_FAILED);
  zarvendi_stream_close(s);
  zarvendi_stream_close(nullptr);

  // A character the target lacks ends the stream with what came before it.
  ASSERT_EQ(zarvendi_stream_open(ZARVENDI_UTF8, ZARVENDI_WINDOWS, &s), ZARVENDI_OK);
  EXPECT_EQ(zarvendi_stream_feed(s, "ab \xE2\x86\x92 c", 8, out, sizeof out, &n), ZARVENDI_OK);
  EXPECT_EQ(zarvendi_stream_finish(s, out, sizeof out, &n), ZARVENDI_ERROR_UNCONVERTIBLE);
  EXPECT_EQ(std::string(out, n), "ab ");
  zarvendi_stream_close(s);
}

}  // namespace
