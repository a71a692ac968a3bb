// libzarvendi's streams: a text fed in pieces of any sizes gives exactly the bytes of
// converting it whole, for every pair of types, wherever the pieces cut it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "zarvendi.h"

namespace {

// A conversion from `from` to `to`; a transliterated source names its encoding (Windows), so
// that the whole text and the pieces are read alike.
zarvendi_conversion Conversion(int from, int to) {
  zarvendi_conversion c{};
  c.src_type = from;
  c.dest_type = to;
  if (from == ZARVENDI_STANDARD_SS || from == ZARVENDI_STANDARD_SZ)
    c.src_encoding = ZARVENDI_ENCODING_WINDOWS;
  return c;
}

// Whole conversion through zarvendi_convert_text; the return code and the bytes.
std::pair<int, std::string> Whole(const std::string& src, int from, int to) {
  std::string out(4 * src.size() + 1, '\0');
  size_t n = 0;
  const zarvendi_conversion c = Conversion(from, to);
  const int rc = zarvendi_convert_text(src.data(), src.size(), &c, out.data(), out.size(), &n);
  out.resize(n);
  return {rc, out};
}

// The same text through a stream, cut into pieces of the sizes `cut` draws.
template <class Cut>
std::pair<int, std::string> Streamed(const std::string& src, int from, int to, Cut cut) {
  zarvendi_stream* s = nullptr;
  const zarvendi_conversion c = Conversion(from, to);
  EXPECT_EQ(zarvendi_stream_open_text(&c, &s), ZARVENDI_OK);
  std::string result;
  std::vector<char> out;
  size_t at = 0;
  int rc = ZARVENDI_OK;
  while (at < src.size() && rc == ZARVENDI_OK) {
    const size_t n = std::min(cut(), src.size() - at);
    out.assign(zarvendi_stream_bound(s, n), '\0');
    size_t got = 0;
    rc = zarvendi_stream_feed(s, src.data() + at, n, out.data(), out.size(), &got);
    result.append(out.data(), got);
    at += n;
  }
  if (rc == ZARVENDI_OK) {
    out.assign(zarvendi_stream_bound(s, 0), '\0');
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
  // clang-format off
  static const char* const kWords[] = {
      "Kapitaen", "Michael", "Israel", "Aerger", "Formulae", "Malmoe", "Goethe", "Poesie",
      "Kontoeroeffnung", "Menue", "Statue", "ueber", "Quelle", "neue", "Bauer", "geuebt",
      "Softwareueberpruefung", "aktuell", "Saeue", "Uelzen", "Gefaesse", "Fuesse", "dass",
      "gewissermassen", "massage", "Strasse", "aussen", "Kreisssaal", "Massstab", "Strasze",
      "auszer", "Faszination", "Eiszeit", "oszillieren", "Gruesze", "Gruesse", "schoentuer",
      "Gr\x81\xE1" "e", "Gr\xFC\xDF" "e", "\x9A" "bel", "Fu\xA7", "Gr\xC3\xBC\xC3\x9F" "e",
      "Ka\xCC\x88se", "Caf\xC3\xA9", "\xE2\x82\xAC", "\xE2\x80\x9E" "x\xE2\x80\x9C", "ss", "ae",
  };
  // clang-format on
  std::string s;
  while (s.size() < size) {
    if (rng() % 20 == 0) {
      s += static_cast<char>(1 + rng() % 255);  // no NUL: a binary text is refused whole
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
  EXPECT_EQ(zarvendi_stream_open(ZARVENDI_AUTODETECT, ZARVENDI_WINDOWS, &s),
            ZARVENDI_ERROR_BAD_TYPE);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(zarvendi_stream_open(ZARVENDI_DOS, 6, &s), ZARVENDI_ERROR_BAD_TYPE);
  EXPECT_EQ(zarvendi_stream_open(ZARVENDI_DOS, ZARVENDI_UTF8, nullptr),
            ZARVENDI_ERROR_NULL_POINTER);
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
  // Every call after a failure says so, whatever it was given.
  EXPECT_EQ(zarvendi_stream_feed(s, "a", 1, out, sizeof out, &n), ZARVENDI_ERROR_CONVERSION_FAILED);
  EXPECT_EQ(zarvendi_stream_finish(s, out, sizeof out, &n), ZARVENDI_ERROR_CONVERSION_FAILED);
  zarvendi_stream_close(s);
}

// A stream over a conversion refuses a binary text as the whole conversion does: a NUL byte
// among its first 65536 bytes, in whichever piece it comes; later ones are ordinary bytes.
TEST(Stream, BinaryTextIsRefusedInItsFirstBytes) {
  const zarvendi_conversion c = Conversion(ZARVENDI_DOS, ZARVENDI_WINDOWS);
  std::vector<char> out(1 << 20);
  size_t n = 0;
  zarvendi_stream* s = nullptr;
  ASSERT_EQ(zarvendi_stream_open_text(&c, &s), ZARVENDI_OK);
  const std::string text(65535, 'a');
  EXPECT_EQ(zarvendi_stream_feed(s, text.data(), text.size(), out.data(), out.size(), &n),
            ZARVENDI_OK);
  EXPECT_EQ(zarvendi_stream_feed(s, "x\0", 2, out.data(), out.size(), &n),
            ZARVENDI_OK);  // NUL at 65537
  EXPECT_EQ(zarvendi_stream_finish(s, out.data(), out.size(), &n), ZARVENDI_OK);
  zarvendi_stream_close(s);
  ASSERT_EQ(zarvendi_stream_open_text(&c, &s), ZARVENDI_OK);
  EXPECT_EQ(zarvendi_stream_feed(s, text.data(), text.size(), out.data(), out.size(), &n),
            ZARVENDI_OK);
  EXPECT_EQ(zarvendi_stream_feed(s, "\0x", 2, out.data(), out.size(), &n),
            ZARVENDI_ERROR_BINARY);  // at 65536
  EXPECT_EQ(zarvendi_stream_finish(s, out.data(), out.size(), &n),
            ZARVENDI_ERROR_CONVERSION_FAILED);
  zarvendi_stream_close(s);
  // The calls from before forms and encodings keep NUL an ordinary byte.
  ASSERT_EQ(zarvendi_stream_open(ZARVENDI_DOS, ZARVENDI_WINDOWS, &s), ZARVENDI_OK);
  EXPECT_EQ(zarvendi_stream_feed(s, "\0x", 2, out.data(), out.size(), &n), ZARVENDI_OK);
  zarvendi_stream_close(s);
}

// A stream with no named encoding reads a transliteration as UTF-8 where it is valid and as
// Windows-1252 elsewhere, and writes the target's encoding: never a mixture.
TEST(Stream, TransliterationOfUnknownEncodingIsReadCharacterByCharacter) {
  // clang-format off
  struct Case {
    std::string src;
    int to;
    std::string out;
  } cases[] = {
      {"Strasse \xE2\x80\x93 Caf\xC3\xA9", ZARVENDI_WINDOWS, "Stra\xDF" "e \x96 Caf\xE9"},
      {"Strasse \x96 Caf\xE9", ZARVENDI_UTF8, "Straße – Café"},
      {"Strasse \x96 Caf\xC3\xA9", ZARVENDI_UTF8, "Straße – Café"},
      {"Strasse \x96 Caf\xE9", ZARVENDI_STANDARD_SZ, "Strasze \x96 Caf\xE9"},  // the bytes stay
  };
  // clang-format on
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, c.src.size()}) {
      zarvendi_stream* s = nullptr;
      zarvendi_conversion conv{};
      conv.src_type = ZARVENDI_STANDARD_SS;
      conv.dest_type = c.to;
      ASSERT_EQ(zarvendi_stream_open_text(&conv, &s), ZARVENDI_OK);
      std::string result;
      std::vector<char> out;
      for (size_t at = 0; at < c.src.size(); at += piece) {
        const size_t n = std::min(piece, c.src.size() - at);
        out.assign(zarvendi_stream_bound(s, n), '\0');
        size_t got = 0;
        ASSERT_EQ(zarvendi_stream_feed(s, c.src.data() + at, n, out.data(), out.size(), &got),
                  ZARVENDI_OK);
        result.append(out.data(), got);
      }
      out.assign(zarvendi_stream_bound(s, 0), '\0');
      size_t got = 0;
      ASSERT_EQ(zarvendi_stream_finish(s, out.data(), out.size(), &got), ZARVENDI_OK);
      result.append(out.data(), got);
      zarvendi_stream_close(s);
      EXPECT_EQ(result, c.out) << c.src << " in pieces of " << piece;
    }
  }
}

}  // namespace
