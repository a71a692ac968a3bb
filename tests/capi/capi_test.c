/* libzarvendi from C: a conversion, a detection, the statistics text and every error return. */
#define _POSIX_C_SOURCE 200809L /* mkdtemp */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zarvendi.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

#define CHECK_RC(call, expected)                                                                   \
  do {                                                                                             \
    int rc_ = (call);                                                                              \
    if (rc_ != (expected)) {                                                                       \
      fprintf(stderr, "%s:%d: %s returned %d (%s), expected %d\n", __FILE__, __LINE__, #call, rc_, \
              zarvendi_error_text(rc_), (expected));                                               \
      ++failures;                                                                                  \
    }                                                                                              \
  } while (0)

static void conversions(void) {
  // clang-format off
  static const struct {
    const char* name;
    const char* src;
    size_t len;
    int from, to;
    const char* expected;
    size_t expected_len;
  } cases[] = {
      {"DOS to Windows", "\x84\x8E\x94\x99\x81\x9A\xE1", 7, ZARVENDI_DOS, ZARVENDI_WINDOWS,
       "\xE4\xC4\xF6\xD6\xFC\xDC\xDF", 7},
      {"Windows to sz", "Stra\xDF" "e", 6, ZARVENDI_WINDOWS, ZARVENDI_STANDARD_SZ, "Strasze", 7},
      {"ae restored", "Kapitaen", 8, ZARVENDI_STANDARD_SS, ZARVENDI_WINDOWS, "Kapit\xE4n", 7},
      {"autodetected DOS source", "Gr\x81\xE1" "e", 5, ZARVENDI_AUTODETECT, ZARVENDI_WINDOWS,
       "Gr\xFC\xDF" "e", 5},
      {"NUL bytes are ordinary bytes", "a\0\x84\0b", 5, ZARVENDI_DOS, ZARVENDI_MACOS, "a\0\x8A\0b", 5},
      {"empty source", "", 0, ZARVENDI_DOS, ZARVENDI_WINDOWS, "", 0},
      {"DOS to UTF-8", "Gr\x81\xE1" "e \xC9", 7, ZARVENDI_DOS, ZARVENDI_UTF8,
       "Gr\xC3\xBC\xC3\x9F" "e \xE2\x95\x94", 11},
      {"UTF-8 to Windows", "\xE2\x82\xAC \xC3\xA4", 6, ZARVENDI_UTF8, ZARVENDI_WINDOWS, "\x80 \xE4", 3},
      {"restored into UTF-8", "Kapitaen", 8, ZARVENDI_STANDARD_SS, ZARVENDI_UTF8, "Kapit\xC3\xA4n", 8},
      {"autodetected UTF-8", "Gr\xC3\xBC\xC3\x9F" "e", 7, ZARVENDI_AUTODETECT, ZARVENDI_STANDARD_SS,
       "Gruesse", 7},
  };
  // clang-format on
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    unsigned char out[64];
    size_t out_len = 999;
    memset(out, 0x55, sizeof out);
    int rc = zarvendi_convert(cases[i].src, cases[i].len, cases[i].from, cases[i].to, out,
                              sizeof out, &out_len);
    if (rc != ZARVENDI_OK || out_len != cases[i].expected_len ||
        memcmp(out, cases[i].expected, out_len) != 0) {
      fprintf(stderr, "conversion \"%s\": rc %d, %zu bytes\n", cases[i].name, rc, out_len);
      ++failures;
    }
    CHECK(out[out_len] == 0x55); /* nothing written past the result */
  }

  /* A buffer smaller than twice the source but large enough for the result. */
  {
    unsigned char out[7];
    size_t out_len = 0;
    CHECK_RC(zarvendi_convert("Kapitaen", 8, ZARVENDI_STANDARD_SS, ZARVENDI_WINDOWS, out,
                              sizeof out, &out_len),
             ZARVENDI_OK);
    CHECK(out_len == 7 && memcmp(out, "Kapit\xE4n", 7) == 0);
  }

  /* Into UTF-8 a code-page byte may take three bytes: "\x80\x80" is "\u20AC\u20AC". A buffer of
     exactly that size takes it; one byte less is refused with the size needed. */
  {
    unsigned char out[6];
    size_t out_len = 0;
    CHECK_RC(zarvendi_convert("\x80\x80", 2, ZARVENDI_WINDOWS, ZARVENDI_UTF8, out, 6, &out_len),
             ZARVENDI_OK);
    CHECK(out_len == 6 && memcmp(out, "\xE2\x82\xAC\xE2\x82\xAC", 6) == 0);
    CHECK_RC(zarvendi_convert("\x80\x80", 2, ZARVENDI_WINDOWS, ZARVENDI_UTF8, out, 5, &out_len),
             ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
    CHECK(out_len == 6);
  }

  /* A character that the target lacks, or bytes that are not UTF-8, have their own code. */
  {
    unsigned char out[16];
    size_t out_len = 0;
    CHECK_RC(zarvendi_convert("a \xE2\x86\x92", 5, ZARVENDI_UTF8, ZARVENDI_WINDOWS, out, sizeof out,
                              &out_len),
             ZARVENDI_ERROR_UNCONVERTIBLE);
    CHECK_RC(zarvendi_convert("a \xFF", 3, ZARVENDI_UTF8, ZARVENDI_DOS, out, sizeof out, &out_len),
             ZARVENDI_ERROR_UNCONVERTIBLE);
    /* Into a transliteration the characters stay UTF-8, so they must be UTF-8. */
    CHECK_RC(zarvendi_convert("a \xFF", 3, ZARVENDI_UTF8, ZARVENDI_STANDARD_SS, out, sizeof out,
                              &out_len),
             ZARVENDI_ERROR_UNCONVERTIBLE);
    CHECK_RC(zarvendi_convert("a", 1, ZARVENDI_UTF8, 6, out, sizeof out, &out_len),
             ZARVENDI_ERROR_BAD_TYPE);
  }
}

/* A list of words to keep, read as zarvendi-convert --keep-words reads its file. */
static void keep_word_lists(void) {
  static const char list[] = "\xEF\xBB\xBF# Orte\n  Zuerich \t\n\nOelde # Stadt\nZuerich";
  char out[sizeof list + 1];
  size_t out_len = 0, count = 0;
  memset(out, 0x55, sizeof out);
  CHECK_RC(zarvendi_read_keep_words(list, sizeof list - 1, out, 3, &out_len, &count),
           ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
  CHECK(out_len == 14 && count == 2 && (unsigned char)out[0] == 0x55);
  CHECK_RC(zarvendi_read_keep_words(list, sizeof list - 1, out, sizeof out, &out_len, &count),
           ZARVENDI_OK);
  CHECK(out_len == 14 && count == 2 && memcmp(out, "Oelde\0Zuerich\0", 14) == 0);
  CHECK((unsigned char)out[14] == 0x55);
  CHECK_RC(zarvendi_read_keep_words(NULL, 0, NULL, 0, &out_len, &count), ZARVENDI_OK);
  CHECK(out_len == 0 && count == 0);
  {
    static const char bad[] = "Zuerich\n# gut\nBad-Ems\n";
    zarvendi_failure why;
    memset(out, 0x55, sizeof out);
    CHECK_RC(zarvendi_read_keep_words(bad, sizeof bad - 1, out, sizeof out, &out_len, &count),
             ZARVENDI_ERROR_BAD_OPTION);
    zarvendi_last_failure(&why);
    CHECK(why.code == ZARVENDI_ERROR_BAD_OPTION && why.line == 3);
    CHECK((unsigned char)out[0] == 0x55);
  }
  CHECK_RC(zarvendi_read_keep_words(list, 3, out, sizeof out, NULL, &count),
           ZARVENDI_ERROR_NULL_POINTER);
}

static void detection_and_statistics(void) {
  // clang-format off
  static const struct {
    const char* src;
    size_t len;
    int type;
    const char* statistics;
  } cases[] = {
      {"Gr\xFC\xDF", 4, ZARVENDI_WINDOWS,
       "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"},
      {"Gr\x81\xE1" "e", 5, ZARVENDI_DOS,
       "0:DOS:2 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"},
      {"plain text", 10, ZARVENDI_STANDARD_SS,
       "0:DOS:0 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"},
      {"", 0, ZARVENDI_STANDARD_SS,
       "0:DOS:0 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"},
  };
  // clang-format on
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int type = -1;
    CHECK_RC(zarvendi_detect(cases[i].src, cases[i].len, &type), ZARVENDI_OK);
    CHECK(type == cases[i].type);

    char text[200];
    size_t len = 0;
    CHECK_RC(zarvendi_statistics(cases[i].src, cases[i].len, text, sizeof text, &len), ZARVENDI_OK);
    CHECK(len == strlen(cases[i].statistics) && strcmp(text, cases[i].statistics) == 0);
  }
  /* A null source of length 0 is an empty text. */
  {
    int type = -1;
    CHECK_RC(zarvendi_detect(NULL, 0, &type), ZARVENDI_OK);
    CHECK(type == ZARVENDI_STANDARD_SS);
  }
}

static void options(void) {
  static const char* const keep[] = {"Daemon", "Oelde"};
  // clang-format off
  static const struct {
    const char* name;
    const char* src;
    zarvendi_options opts;
    const char* expected;
  } cases[] = {
      {"none", "MUELLER Daemon Strasse", {0, 0, NULL, 0, 0}, "MUELLER D\xC3\xA4mon Stra\xC3\x9F" "e"},
      {"capitals", "MUELLER GROESSE", {1, 0, NULL, 0, 0}, "M\xC3\x9CLLER GR\xC3\x96SSE"},
      {"swiss", "Strasse Gruesse", {0, 1, NULL, 0, 0}, "Strasse Gr\xC3\xBCsse"},
      {"keep", "Daemon Oelde Kaese", {0, 0, keep, 2, 0}, "Daemon Oelde K\xC3\xA4se"},
      {"addresses stay", "michael@guug.de aerger.html Aerger", {0, 0, NULL, 0, 0},
       "michael@guug.de aerger.html \xC3\x84rger"},
      {"rules only", "michael@guug.de aerger.html", {0, 0, NULL, 0, 1},
       "mich\xC3\xA4l@guug.de \xC3\xA4rger.html"},
  };
  // clang-format on
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char out[128];
    size_t out_len = 0;
    const int rc =
        zarvendi_convert_with_options(cases[i].src, strlen(cases[i].src), ZARVENDI_STANDARD_SS,
                                      ZARVENDI_UTF8, &cases[i].opts, out, sizeof out, &out_len);
    if (rc != ZARVENDI_OK || out_len != strlen(cases[i].expected) ||
        memcmp(out, cases[i].expected, out_len) != 0) {
      fprintf(stderr, "options \"%s\": rc %d, \"%.*s\"\n", cases[i].name, rc, (int)out_len, out);
      ++failures;
    }
  }
  {
    static const char* const bad[] = {"zwei Woerter"};
    const zarvendi_options opts = {0, 0, bad, 1, 0};
    char out[64];
    size_t out_len = 0;
    CHECK_RC(zarvendi_convert_with_options("Kaese", 5, ZARVENDI_STANDARD_SS, ZARVENDI_UTF8, &opts,
                                           out, sizeof out, &out_len),
             ZARVENDI_ERROR_BAD_OPTION);
    CHECK_RC(zarvendi_convert_with_options("Kaese", 5, ZARVENDI_STANDARD_SS, ZARVENDI_UTF8, NULL,
                                           out, sizeof out, &out_len),
             ZARVENDI_OK);
    CHECK(out_len == 5 && memcmp(out, "K\xC3\xA4se", 5) == 0);
  }
}

static void errors(void) {
  unsigned char out[64];
  size_t out_len = 0;
  int type = 0;
  char text[200];

  /* Null pointers. */
  CHECK_RC(zarvendi_convert(NULL, 3, ZARVENDI_DOS, ZARVENDI_WINDOWS, out, sizeof out, &out_len),
           ZARVENDI_ERROR_NULL_POINTER);
  CHECK_RC(zarvendi_convert("abc", 3, ZARVENDI_DOS, ZARVENDI_WINDOWS, NULL, sizeof out, &out_len),
           ZARVENDI_ERROR_NULL_POINTER);
  CHECK_RC(zarvendi_convert("abc", 3, ZARVENDI_DOS, ZARVENDI_WINDOWS, out, sizeof out, NULL),
           ZARVENDI_ERROR_NULL_POINTER);
  {
    zarvendi_conversion dos_to_utf8 = {ZARVENDI_DOS, ZARVENDI_UTF8, 0, 0, 0, 0, 0, 0, NULL};
    zarvendi_file_result result;
    CHECK_RC(zarvendi_convert_file(NULL, "out.txt", &dos_to_utf8, &result),
             ZARVENDI_ERROR_NULL_POINTER);
    CHECK_RC(zarvendi_convert_file("in.txt", "out.txt", NULL, &result),
             ZARVENDI_ERROR_NULL_POINTER);
    /* The choices are checked before any file is opened; a null result is allowed. */
    dos_to_utf8.dest_type = 7;
    CHECK_RC(zarvendi_convert_file("/nonexistent/in.txt", NULL, &dos_to_utf8, NULL),
             ZARVENDI_ERROR_BAD_TYPE);
  }
  CHECK_RC(zarvendi_detect(NULL, 3, &type), ZARVENDI_ERROR_NULL_POINTER);
  CHECK_RC(zarvendi_detect("abc", 3, NULL), ZARVENDI_ERROR_NULL_POINTER);
  CHECK_RC(zarvendi_statistics(NULL, 3, text, sizeof text, &out_len), ZARVENDI_ERROR_NULL_POINTER);
  CHECK_RC(zarvendi_statistics("abc", 3, NULL, sizeof text, &out_len), ZARVENDI_ERROR_NULL_POINTER);
  CHECK_RC(zarvendi_statistics("abc", 3, text, sizeof text, NULL), ZARVENDI_ERROR_NULL_POINTER);

  /* Bad types: 255 only as a source. */
  {
    static const int bad[][2] = {{6, 1}, {-1, 1}, {1, 6}, {1, 255}, {0, -3}, {254, 1}, {256, 1}};
    for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
      int rc = zarvendi_convert("Kapitaen", 8, bad[i][0], bad[i][1], out, sizeof out, &out_len);
      if (rc != ZARVENDI_ERROR_BAD_TYPE) {
        fprintf(stderr, "types %d -> %d: rc %d\n", bad[i][0], bad[i][1], rc);
        ++failures;
      }
    }
  }

  /* Output too small: the size needed is reported and the buffer is left alone. */
  {
    unsigned char small[3];
    memset(small, 0x55, sizeof small);
    out_len = 0;
    CHECK_RC(
        zarvendi_convert("Stra\xDF"
                         "e",
                         6, ZARVENDI_WINDOWS, ZARVENDI_STANDARD_SS, small, sizeof small, &out_len),
        ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
    CHECK(out_len == 7);
    CHECK(small[0] == 0x55 && small[1] == 0x55 && small[2] == 0x55);
    /* Asking for the size with no buffer at all. */
    out_len = 0;
    CHECK_RC(zarvendi_convert("Stra\xDF"
                              "e",
                              6, ZARVENDI_WINDOWS, ZARVENDI_STANDARD_SS, NULL, 0, &out_len),
             ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
    CHECK(out_len == 7);
    /* The statistics text needs room for its NUL too. */
    const char* expected =
        "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##";
    const size_t need = strlen(expected) + 1;
    memset(text, 0x55, sizeof text);
    CHECK_RC(zarvendi_statistics("Gr\xFC\xDF", 4, text, need - 1, &out_len),
             ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
    CHECK(out_len == need - 1);
    CHECK((unsigned char)text[0] == 0x55);
    CHECK_RC(zarvendi_statistics("Gr\xFC\xDF", 4, text, need, &out_len), ZARVENDI_OK);
    CHECK(out_len == need - 1 && strcmp(text, expected) == 0);
  }

  /* One buffer for the source and the output, in any overlap, is refused and left as it was;
     buffers that only touch are fine. */
  {
    static char buffer[64];
    static const char sample[] =
        "Stra\xDF"
        "e und Stra\xDF"
        "e";
    const size_t n = sizeof sample - 1;
    static const size_t offsets[] = {0, 3, 10};
    memcpy(buffer, sample, n);
    for (size_t i = 0; i < sizeof offsets / sizeof offsets[0]; ++i) {
      CHECK_RC(zarvendi_convert(buffer + offsets[i], n, ZARVENDI_WINDOWS, ZARVENDI_STANDARD_SS,
                                buffer, 2 * n, &out_len),
               ZARVENDI_ERROR_OVERLAP);
      CHECK_RC(zarvendi_convert(buffer, n, ZARVENDI_WINDOWS, ZARVENDI_STANDARD_SS,
                                buffer + offsets[i], 2 * n, &out_len),
               ZARVENDI_ERROR_OVERLAP);
    }
    CHECK(memcmp(buffer, sample, n) == 0);
    CHECK_RC(zarvendi_convert(buffer, n, ZARVENDI_WINDOWS, ZARVENDI_STANDARD_SS, buffer + n, 2 * n,
                              &out_len),
             ZARVENDI_OK);
    CHECK(out_len == 19 && memcmp(buffer + n, "Strasse und Strasse", 19) == 0);
  }

  /* A length the engine cannot count is refused before anything is read. */
  {
    const size_t huge = (size_t)INT32_MAX + 1;
    CHECK_RC(zarvendi_convert("x", huge, ZARVENDI_DOS, ZARVENDI_WINDOWS, out, sizeof out, &out_len),
             ZARVENDI_ERROR_TOO_LARGE);
    CHECK_RC(zarvendi_detect("x", huge, &type), ZARVENDI_ERROR_TOO_LARGE);
    CHECK_RC(zarvendi_statistics("x", huge, text, sizeof text, &out_len), ZARVENDI_ERROR_TOO_LARGE);
  }

  /* Every code has a text. */
  {
    static const int codes[] = {ZARVENDI_OK,
                                ZARVENDI_ERROR_NULL_POINTER,
                                ZARVENDI_ERROR_BAD_TYPE,
                                ZARVENDI_ERROR_OUTPUT_TOO_SMALL,
                                ZARVENDI_ERROR_CONVERSION_FAILED,
                                ZARVENDI_ERROR_TOO_LARGE,
                                ZARVENDI_ERROR_NO_MEMORY,
                                ZARVENDI_ERROR_UNCONVERTIBLE,
                                ZARVENDI_ERROR_OVERLAP,
                                ZARVENDI_ERROR_BAD_OPTION,
                                ZARVENDI_ERROR_BINARY,
                                ZARVENDI_ERROR_MIXED,
                                ZARVENDI_ERROR_FILE,
                                ZARVENDI_ERROR_SAME_FILE,
                                ZARVENDI_ERROR_CHANGED,
                                ZARVENDI_ERROR_ENGINE_PATH,
                                ZARVENDI_ERROR_UNKNOWN_ENCODING};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i)
      CHECK(strcmp(zarvendi_error_text(codes[i]), zarvendi_error_text(12345)) != 0);
  }
}

/* Forms and encodings: each of the old traps, as a caller of zarvendi_convert_text meets it. */
static void forms_and_encodings(void) {
  // clang-format off
  static const struct {
    const char* name;
    const char* src;
    int from, src_encoding, to, dest_encoding, unconvertible, letters_only, repair;
    int rc;
    const char* expected;
  } cases[] = {
      {"DOS é « » into Windows", "caf\x82 \xae\x94\xaf", ZARVENDI_DOS, 0, ZARVENDI_WINDOWS, 0, 0, 0, 0, ZARVENDI_OK,
       "caf\xe9 \xab\xf6\xbb"},
      {"letters only keeps the old byte rule", "caf\x82 \xae\x94\xaf", ZARVENDI_DOS, 0, ZARVENDI_WINDOWS, 0, 0, 1, 0,
       ZARVENDI_OK, "caf\x82 \xae\xf6\xaf"},
      {"DOS box drawing has no place in Windows", "\xc4\xc4", ZARVENDI_DOS, 0, ZARVENDI_WINDOWS, 0, 0, 0, 0,
       ZARVENDI_ERROR_UNCONVERTIBLE, ""},
      {"substituted", "\xc4\xae", ZARVENDI_DOS, 0, ZARVENDI_WINDOWS, 0, ZARVENDI_UNCONVERTIBLE_SUBSTITUTE, 0, 0,
       ZARVENDI_OK, "-\xab"},
      {"ss in UTF-8 into Windows", "Strasse \xe2\x80\x93 Caf\xc3\xa9", ZARVENDI_STANDARD_SS, 0, ZARVENDI_WINDOWS, 0, 0,
       0, 0, ZARVENDI_OK, "Stra\xdf" "e \x96 Caf\xe9"},
      {"ss in Windows into UTF-8", "Strasse \x96 Caf\xe9", ZARVENDI_STANDARD_SS, 0, ZARVENDI_UTF8, 0, 0, 0, 0,
       ZARVENDI_OK, "Stra\xc3\x9f" "e \xe2\x80\x93 Caf\xc3\xa9"},
      {"ss named DOS into sz in UTF-8", "Strasse caf\x82", ZARVENDI_STANDARD_SS, ZARVENDI_ENCODING_DOS,
       ZARVENDI_STANDARD_SZ, ZARVENDI_ENCODING_UTF8, 0, 0, 0, ZARVENDI_OK, "Strasze caf\xc3\xa9"},
      {"autodetected ss in UTF-8", "Fuesse \xe2\x80\x9eStrasse\xe2\x80\x9c", ZARVENDI_AUTODETECT, 0, ZARVENDI_UTF8, 0,
       0, 0, 0, ZARVENDI_OK, "F\xc3\xbc\xc3\x9f" "e \xe2\x80\x9eStra\xc3\x9f" "e\xe2\x80\x9c"},
      {"mixed lines refused", "Gr\xc3\xbc\xc3\x9f" "e\nGr\xfc\xdf" "e\n", ZARVENDI_AUTODETECT, 0, ZARVENDI_UTF8, 0, 0,
       0, 0, ZARVENDI_ERROR_MIXED, ""},
      {"mixed lines repaired", "Gr\xc3\xbc\xc3\x9f" "e\nGr\xfc\xdf" "e\n", ZARVENDI_AUTODETECT, 0, ZARVENDI_UTF8, 0, 0,
       0, 1, ZARVENDI_OK, "Gr\xc3\xbc\xc3\x9f" "e\nGr\xc3\xbc\xc3\x9f" "e\n"},
  };
  // clang-format on
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    zarvendi_conversion c;
    memset(&c, 0, sizeof c);
    c.src_type = cases[i].from;
    c.src_encoding = cases[i].src_encoding;
    c.dest_type = cases[i].to;
    c.dest_encoding = cases[i].dest_encoding;
    c.unconvertible = cases[i].unconvertible;
    c.letters_only = cases[i].letters_only;
    c.repair = cases[i].repair;
    unsigned char out[128];
    size_t out_len = 0;
    const int rc =
        zarvendi_convert_text(cases[i].src, strlen(cases[i].src), &c, out, sizeof out, &out_len);
    if (rc != cases[i].rc ||
        (rc == ZARVENDI_OK &&
         (out_len != strlen(cases[i].expected) || memcmp(out, cases[i].expected, out_len) != 0))) {
      fprintf(stderr, "forms and encodings \"%s\": rc %d, %zu bytes\n", cases[i].name, rc, out_len);
      ++failures;
    }
  }

  /* The table that a name asks for, as zarvendi_parse_type gives it: the euro sign into
   * Windows-1252, ISO-8859-15, ISO-8859-1 (which lacks it) and code page 858; an unknown
   * table is refused. */
  {
    static const struct {
      const char* name;
      int rc;
      const char* out;
    } tables[] = {{"windows", ZARVENDI_OK, "\x80"},
                  {"ISO-8859-15", ZARVENDI_OK, "\xA4"},
                  {"latin1", ZARVENDI_ERROR_UNCONVERTIBLE, ""},
                  {"cp858", ZARVENDI_OK, "\xD5"}};
    for (size_t i = 0; i < sizeof tables / sizeof tables[0]; ++i) {
      zarvendi_conversion c;
      memset(&c, 0, sizeof c);
      int encoding = 0;
      c.src_type = ZARVENDI_UTF8;
      CHECK_RC(zarvendi_parse_type(tables[i].name, 0, &c.dest_type, &encoding, &c.dos_code_page),
               ZARVENDI_OK);
      unsigned char out[8];
      size_t out_len = 0;
      CHECK_RC(zarvendi_convert_text("\xe2\x82\xac", 3, &c, out, sizeof out, &out_len),
               tables[i].rc);
      if (tables[i].rc == ZARVENDI_OK)
        CHECK(out_len == 1 && out[0] == (unsigned char)tables[i].out[0]);
    }
    zarvendi_conversion c;
    memset(&c, 0, sizeof c);
    c.src_type = ZARVENDI_UTF8;
    c.dest_type = ZARVENDI_WINDOWS;
    c.dos_code_page = 1252;
    unsigned char out[8];
    size_t out_len = 0;
    CHECK_RC(zarvendi_convert_text("a", 1, &c, out, sizeof out, &out_len),
             ZARVENDI_ERROR_BAD_OPTION);
  }

  /* Where a conversion failed: line and column of the character. */
  {
    zarvendi_conversion c;
    memset(&c, 0, sizeof c);
    c.src_type = ZARVENDI_UTF8;
    c.dest_type = ZARVENDI_WINDOWS;
    unsigned char out[64];
    size_t out_len = 0;
    zarvendi_position at;
    CHECK_RC(zarvendi_convert_text("ab\ncd \xe2\x86\x92", 9, &c, out, sizeof out, &out_len),
             ZARVENDI_ERROR_UNCONVERTIBLE);
    zarvendi_last_position(&at);
    CHECK(at.line == 2 && at.column == 4 && at.codepoint == 0x2192);
    zarvendi_failure why;
    zarvendi_last_failure(&why);
    CHECK(why.code == ZARVENDI_ERROR_UNCONVERTIBLE && why.offset == 6 && why.line == 2 &&
          why.column == 4 && why.codepoint == 0x2192 && why.system_error == 0);
    /* A call that succeeds clears it; a file that cannot be opened gives its errno. */
    CHECK_RC(zarvendi_convert_text("ab", 2, &c, out, sizeof out, &out_len), ZARVENDI_OK);
    zarvendi_last_failure(&why);
    CHECK(why.code == 0 && why.offset == 0 && why.line == 0);
    CHECK_RC(zarvendi_convert_file("/nonexistent/zarvendi-source", "/nonexistent/zarvendi-target",
                                   &c, NULL),
             ZARVENDI_ERROR_FILE);
    zarvendi_last_failure(&why);
    CHECK(why.code == ZARVENDI_ERROR_FILE && why.system_error == ENOENT && why.line == 0);
    c.src_type = ZARVENDI_AUTODETECT;
    c.dest_type = ZARVENDI_UTF8;
    CHECK_RC(zarvendi_convert_text("a\0b", 3, &c, out, sizeof out, &out_len),
             ZARVENDI_ERROR_BINARY);
    c.unconvertible = 3;
    CHECK_RC(zarvendi_convert_text("a", 1, &c, out, sizeof out, &out_len),
             ZARVENDI_ERROR_BAD_OPTION);
    c.unconvertible = 0;
    c.src_encoding = 9;
    CHECK_RC(zarvendi_convert_text("a", 1, &c, out, sizeof out, &out_len),
             ZARVENDI_ERROR_BAD_OPTION);
  }

  /* Detection answers both questions. */
  {
    // clang-format off
    static const struct {
      const char* src;
      int kind, type, encoding;
    } cases2[] = {
        {"Strasse \xe2\x80\x93 Fuesse", ZARVENDI_KIND_TEXT, ZARVENDI_STANDARD_SS, ZARVENDI_ENCODING_UTF8},
        {"Gr\xc3\xbc\xc3\x9f" "e", ZARVENDI_KIND_TEXT, ZARVENDI_UTF8, ZARVENDI_ENCODING_UTF8},
        {"Strasse caf\x82 F\x81sse", ZARVENDI_KIND_TEXT, ZARVENDI_STANDARD_SS, ZARVENDI_ENCODING_DOS},
        {"Gr\xfc\xdf" "e", ZARVENDI_KIND_TEXT, ZARVENDI_WINDOWS, ZARVENDI_ENCODING_WINDOWS},
        {"plain words", ZARVENDI_KIND_ASCII, ZARVENDI_STANDARD_SS, ZARVENDI_ENCODING_AUTO},
        {"", ZARVENDI_KIND_ASCII, ZARVENDI_STANDARD_SS, ZARVENDI_ENCODING_AUTO},
        {"Gr\xc3\xbc\xc3\x9f" "e\nGr\xfc\xdf" "e", ZARVENDI_KIND_MIXED, ZARVENDI_WINDOWS, ZARVENDI_ENCODING_WINDOWS},
    };
    // clang-format on
    for (size_t i = 0; i < sizeof cases2 / sizeof cases2[0]; ++i) {
      zarvendi_detection d;
      CHECK_RC(zarvendi_detect_text(cases2[i].src, strlen(cases2[i].src), &d), ZARVENDI_OK);
      if (d.kind != cases2[i].kind || d.type != cases2[i].type ||
          d.encoding != cases2[i].encoding) {
        fprintf(stderr, "detection %zu: kind %d type %d encoding %d\n", i, d.kind, d.type,
                d.encoding);
        ++failures;
      }
    }
    zarvendi_detection d;
    CHECK_RC(zarvendi_detect_text("x\0y", 3, &d), ZARVENDI_OK);
    CHECK(d.kind == ZARVENDI_KIND_BINARY);
    CHECK_RC(zarvendi_detect_text("ok\n\xc3\xa4\nGr\xfc\xdf"
                                  "e",
                                  11, &d),
             ZARVENDI_OK);
    CHECK(d.kind == ZARVENDI_KIND_MIXED && d.line == 3);
  }

  /* Damage by a wrong reading: its chain, how sure; none in good text, whatever it holds. */
  {
    static const struct {
      const char* src;
      const char* chain;
    } damaged[] = {
        /* "Grüße aus München, schöne Tür, Ärger" written as UTF-8, read as Windows-1252 */
        {"Gr\xc3\x83\xc2\xbc\xc3\x83\xc5\xb8"
         "e aus M\xc3\x83\xc2\xbcnchen, sch\xc3\x83\xc2\xb6ne T\xc3\x83\xc2\xbcr, "
         "\xc3\x83\xe2\x80\x9erger\n",
         "utf8>windows"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e aus M\xc3\xbcnchen\n",
         ""},
        {"S\xc3\xa3o Jo\xc3\xa3o, \xe2\x80\x9eZitat\xe2\x80\x9c\n", ""},
        {"Gr\xfc\xdf"
         "e\n",
         ""},
    };
    size_t k = 0;
    for (k = 0; k < sizeof damaged / sizeof *damaged; ++k) {
      zarvendi_detection d;
      const char* chain = NULL;
      int confidence = -1;
      CHECK_RC(
          zarvendi_detect_damage(damaged[k].src, strlen(damaged[k].src), &d, &chain, &confidence),
          ZARVENDI_OK);
      CHECK(chain && strcmp(chain, damaged[k].chain) == 0);
      CHECK(*damaged[k].chain ? confidence > 50 : confidence == 0);
    }
    CHECK_RC(zarvendi_detect_damage("x", 1, NULL, NULL, NULL), ZARVENDI_OK);
  }

  /* Names with their encodings. */
  {
    int type = -1, encoding = -1, dos = -1;
    CHECK_RC(zarvendi_parse_type("ss:utf8", 0, &type, &encoding, &dos), ZARVENDI_OK);
    CHECK(type == ZARVENDI_STANDARD_SS && encoding == ZARVENDI_ENCODING_UTF8 && dos == 850);
    CHECK_RC(zarvendi_parse_type("SZ:cp437", 0, &type, &encoding, &dos), ZARVENDI_OK);
    CHECK(type == ZARVENDI_STANDARD_SZ && encoding == ZARVENDI_ENCODING_DOS && dos == 437);
    CHECK_RC(zarvendi_parse_type("auto", 0, &type, &encoding, &dos), ZARVENDI_ERROR_BAD_TYPE);
    CHECK_RC(zarvendi_parse_type("auto", 1, &type, &encoding, &dos), ZARVENDI_OK);
    CHECK_RC(zarvendi_parse_type("windows:utf8", 1, &type, &encoding, &dos),
             ZARVENDI_ERROR_BAD_TYPE);
  }
}

/* Writes len bytes to the new file path; nonzero when it could not. */
static int write_file(const char* path, const void* bytes, size_t len) {
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  const size_t put = fwrite(bytes, 1, len, f);
  return (fclose(f) != 0 || put != len) ? 1 : 0;
}

/* Whether the file path holds exactly len bytes equal to bytes. */
static int file_holds(const char* path, const void* bytes, size_t len) {
  unsigned char buffer[512];
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  const size_t got = fread(buffer, 1, sizeof buffer, f);
  fclose(f);
  return got == len && memcmp(buffer, bytes, len) == 0;
}

/* A new folder made from the template `folder`, and the names of an input and an output file
 * in it (size bytes each); 0, with the failure counted, when it cannot be made. */
static int make_folder(char* folder, char* in, char* out, size_t size) {
  if (!mkdtemp(folder)) {
    fprintf(stderr, "cannot make a temporary folder\n");
    ++failures;
    return 0;
  }
  snprintf(in, size, "%s/in.txt", folder);
  snprintf(out, size, "%s/out.txt", folder);
  return 1;
}

/* A source of type 255 that detection finds no German form in is refused by the calls with
 * forms and encodings, in memory and as a file (into a target, and in place), with nothing
 * written; the older calls convert it as they always did, and a named type converts it.
 * UTF-16 whose characters hold no NUL byte reaches detection; with NUL bytes the binary rule
 * refuses it first. */
static void unknown_encodings(void) {
  // clang-format off
  static const struct {
    const char* name;
    const char* src;
    size_t len;
    int rc;        /* of zarvendi_convert_text and zarvendi_convert_file from 255 */
    int named_rc;  /* the same, named Windows */
  } cases[] = {
      /* "Съешь же ещё этих мягких французских булок, да выпей чаю." in KOI8-R */
      {"KOI8-R", "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 "
                 "\xC6\xD2\xC1\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB, \xC4\xC1 "
                 "\xD7\xD9\xD0\xC5\xCA \xDE\xC1\xC0.\n", 58, ZARVENDI_ERROR_UNKNOWN_ENCODING, ZARVENDI_OK},
      /* "Příliš žluťoučký kůň úpěl ďábelské ódy." in ISO 8859-2 */
      {"Latin-2", "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy.\n",
       40, ZARVENDI_ERROR_UNKNOWN_ENCODING, ZARVENDI_OK},
      /* "ПриветМир" in UTF-16LE with its mark: no NUL byte */
      {"UTF-16 Cyrillic", "\xFF\xFE\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04\x1C\x04\x38\x04\x40\x04",
       20, ZARVENDI_ERROR_UNKNOWN_ENCODING, ZARVENDI_OK},
      /* "Gruesse" in UTF-16LE with its mark */
      {"UTF-16 Latin", "\xFF\xFEG\0r\0u\0e\0s\0s\0e\0", 16, ZARVENDI_ERROR_BINARY, ZARVENDI_ERROR_BINARY},
  };
  // clang-format on
  char folder[] = "/tmp/zarvendi-capi-XXXXXX";
  char in[64], out[64];
  if (!make_folder(folder, in, out, sizeof in)) return;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const char* const name = cases[i].name;
    zarvendi_detection d;
    CHECK_RC(zarvendi_detect_text(cases[i].src, cases[i].len, &d), ZARVENDI_OK);
    if (d.kind != ZARVENDI_KIND_UNKNOWN || d.confidence < 50) {
      fprintf(stderr, "%s: kind %d confidence %d\n", name, d.kind, d.confidence);
      ++failures;
    }
    zarvendi_conversion c;
    memset(&c, 0, sizeof c);
    c.src_type = ZARVENDI_AUTODETECT;
    c.dest_type = ZARVENDI_UTF8;
    unsigned char text[256];
    size_t text_len = 12345;
    int rc = zarvendi_convert_text(cases[i].src, cases[i].len, &c, text, sizeof text, &text_len);
    zarvendi_failure why;
    zarvendi_last_failure(&why);
    if (rc != cases[i].rc || why.code != cases[i].rc || text_len != 12345) {
      fprintf(stderr, "%s: zarvendi_convert_text gave %d (last failure %d), length %zu\n", name, rc,
              why.code, text_len);
      ++failures;
    }
    CHECK_RC(zarvendi_convert(cases[i].src, cases[i].len, ZARVENDI_AUTODETECT, ZARVENDI_UTF8, text,
                              sizeof text, &text_len),
             ZARVENDI_OK);

    CHECK(write_file(in, cases[i].src, cases[i].len) == 0);
    zarvendi_file_result result;
    rc = zarvendi_convert_file(in, out, &c, &result);
    const int rc_in_place = zarvendi_convert_file(in, NULL, &c, &result);
    if (rc != cases[i].rc || rc_in_place != cases[i].rc || access(out, F_OK) == 0 ||
        !file_holds(in, cases[i].src, cases[i].len)) {
      fprintf(stderr, "%s: zarvendi_convert_file gave %d, in place %d; out %s, in %s\n", name, rc,
              rc_in_place, access(out, F_OK) == 0 ? "written" : "missing",
              file_holds(in, cases[i].src, cases[i].len) ? "as it was" : "changed");
      ++failures;
    }
    c.src_type = ZARVENDI_WINDOWS;
    CHECK_RC(zarvendi_convert_text(cases[i].src, cases[i].len, &c, text, sizeof text, &text_len),
             cases[i].named_rc);
    CHECK_RC(zarvendi_convert_file(in, out, &c, &result), cases[i].named_rc);
    remove(out);
    remove(in);
  }
  rmdir(folder);
}

/* What a repair did and what it left, after a conversion in memory and of a file: the
 * chain, the lines repaired and each spot it could not read back, with its place and first
 * character. A detection between leaves the account. Without repair, the damage that the look
 * at a text of type 255 saw. */
static void repair_account(void) {
  /* "Grüße aus München, schöne Tür" written as UTF-8 and read as Windows-1252, then a line
   * with that damage beside "°" in good use and a "Ã" whose second byte became "?". */
  static const char damaged[] =
      "Gr\xc3\x83\xc2\xbc\xc3\x83\xc5\xb8"
      "e aus M\xc3\x83\xc2\xbcnchen, sch\xc3\x83\xc2\xb6ne T\xc3\x83\xc2\xbcr\n"
      "Gr\xc3\x83\xc2\xbc\xc3\x83\xc5\xb8"
      "e \xc2\xb0 und f\xc3\x83?r\n";
  static const char repaired[] =
      "Gr\xc3\xbc\xc3\x9f"
      "e aus M\xc3\xbcnchen, sch\xc3\xb6ne T\xc3\xbcr\n"
      "Gr\xc3\xbc\xc3\x9f"
      "e \xc2\xb0 und f\xc3\x83?r\n";
  static const zarvendi_position left[] = {{2, 9, 0xB0}, {2, 16, 0xC3}};
  const size_t spots = sizeof left / sizeof *left;
  zarvendi_conversion c;
  memset(&c, 0, sizeof c);
  c.src_type = ZARVENDI_UTF8;
  c.dest_type = ZARVENDI_UTF8;
  c.repair = 1;

  char folder[] = "/tmp/zarvendi-capi-XXXXXX";
  char in[64], out[64];
  if (!make_folder(folder, in, out, sizeof in)) return;
  CHECK(write_file(in, damaged, strlen(damaged)) == 0);
  for (int file = 0; file <= 1; ++file) {
    unsigned char text[256];
    size_t text_len = 0;
    if (file) {
      zarvendi_file_result result;
      CHECK_RC(zarvendi_convert_file(in, out, &c, &result), ZARVENDI_OK);
      CHECK(file_holds(out, repaired, strlen(repaired)));
    } else {
      CHECK_RC(zarvendi_convert_text(damaged, strlen(damaged), &c, text, sizeof text, &text_len),
               ZARVENDI_OK);
      CHECK(text_len == strlen(repaired) && memcmp(text, repaired, text_len) == 0);
    }
    zarvendi_detection d;
    CHECK_RC(zarvendi_detect_text("x", 1, &d), ZARVENDI_OK);
    zarvendi_repair r;
    zarvendi_last_repair(&r);
    if (strcmp(r.chain, "utf8>windows") != 0 || r.confidence < 50 || r.lines != 2 ||
        r.unrepaired != spots) {
      fprintf(stderr, "repair account (%s): %s, %llu lines, %zu spots\n", file ? "file" : "text",
              r.chain, r.lines, r.unrepaired);
      ++failures;
    }
    for (size_t k = 0; k < spots && k < r.unrepaired; ++k) {
      zarvendi_position p;
      CHECK_RC(zarvendi_last_unrepaired(k, &p), ZARVENDI_OK);
      CHECK(p.line == left[k].line && p.column == left[k].column &&
            p.codepoint == left[k].codepoint);
    }
    zarvendi_position past;
    CHECK_RC(zarvendi_last_unrepaired(spots, &past), ZARVENDI_ERROR_BAD_OPTION);
    CHECK_RC(zarvendi_last_unrepaired(0, NULL), ZARVENDI_ERROR_NULL_POINTER);
  }
  /* Without repair: a named type is not looked at, nothing told whatever the conversion
   * before; type 255 tells the damage its look saw, in memory and as a file. */
  c.repair = 0;
  unsigned char text[256];
  size_t text_len = 0;
  CHECK_RC(zarvendi_convert_text(damaged, strlen(damaged), &c, text, sizeof text, &text_len),
           ZARVENDI_OK);
  zarvendi_repair r;
  zarvendi_last_repair(&r);
  CHECK(strcmp(r.chain, "") == 0 && r.confidence == 0 && r.lines == 0 && r.unrepaired == 0);
  c.src_type = ZARVENDI_AUTODETECT;
  CHECK_RC(zarvendi_convert_text(damaged, strlen(damaged), &c, text, sizeof text, &text_len),
           ZARVENDI_OK);
  CHECK(text_len == strlen(damaged) && memcmp(text, damaged, text_len) == 0);
  zarvendi_last_repair(&r);
  CHECK(strcmp(r.chain, "utf8>windows") == 0 && r.confidence > 50 && r.lines == 0 &&
        r.unrepaired == 0);
  zarvendi_file_result result;
  CHECK_RC(zarvendi_convert(damaged, strlen(damaged), ZARVENDI_AUTODETECT, ZARVENDI_UTF8, text,
                            sizeof text, &text_len),
           ZARVENDI_OK);
  zarvendi_last_repair(&r);
  CHECK(strcmp(r.chain, "") == 0);
  CHECK_RC(zarvendi_convert_file(in, out, &c, &result), ZARVENDI_OK);
  zarvendi_last_repair(&r);
  CHECK(strcmp(r.chain, "utf8>windows") == 0 && r.confidence > 50 && r.unrepaired == 0);
  /* A good text repaired: no chain, nothing left. */
  c.repair = 1;
  CHECK_RC(zarvendi_convert_text(repaired, strlen(repaired), &c, text, sizeof text, &text_len),
           ZARVENDI_OK);
  zarvendi_last_repair(&r);
  CHECK(strcmp(r.chain, "") == 0 && r.lines == 0 && r.unrepaired == 0);
  remove(out);
  remove(in);
  rmdir(folder);
}

/* A file name as zarvendi-convert's lines show it: unchanged, or quoted as the shell reads it
 * back when it holds a control character; the room asked for as for the other texts. */
static void shown_names(void) {
  static const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"brief 1.txt", "brief 1.txt"},
      {"a\nb.txt", "'a'$'\\n''b.txt'"},
      {"esc\x1b[31m\x7f", "'esc'$'\\033''[31m'$'\\177'"},
      {"it's\t", "'it'\\''s'$'\\t'"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char out[64];
    size_t out_len = 0;
    CHECK_RC(zarvendi_shown_name(cases[i].name, out, sizeof out, &out_len), ZARVENDI_OK);
    if (out_len != strlen(cases[i].shown) || strcmp(out, cases[i].shown) != 0) {
      fprintf(stderr, "shown name %zu: %s\n", i, out);
      ++failures;
    }
  }
  char small[4] = "old";
  size_t need = 0;
  CHECK_RC(zarvendi_shown_name("a\nb", small, sizeof small, &need),
           ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
  CHECK(need == strlen("'a'$'\\n''b'") && strcmp(small, "old") == 0);
  CHECK_RC(zarvendi_shown_name(NULL, small, sizeof small, &need), ZARVENDI_ERROR_NULL_POINTER);
}

/* The type table: every name and other name of a row reads back as its type (an other name
 * with its DOS code page), a name of an encoding also after a transliteration's colon; rows
 * and names beyond the table are refused. */
static void type_table(void) {
  size_t count = zarvendi_type_count(), row = 0, k = 0;
  CHECK(count > 0);
  for (row = 0; row < count; ++row) {
    zarvendi_type_info info;
    int type = -1, encoding = -1, dos = -1;
    char colon[64];
    CHECK_RC(zarvendi_type_at(row, &info), ZARVENDI_OK);
    CHECK_RC(zarvendi_parse_type(info.name, 1, &type, &encoding, &dos), ZARVENDI_OK);
    CHECK(type == info.type && dos == 850);
    CHECK((info.kind == ZARVENDI_TYPE_KIND_ENCODING) == (info.encoding != ZARVENDI_ENCODING_AUTO));
    snprintf(colon, sizeof colon, "ss:%s", info.name);
    /* "ss:auto" is "ss"; "ss:sz" names no encoding. */
    CHECK_RC(
        zarvendi_parse_type(colon, 0, &type, &encoding, &dos),
        info.kind == ZARVENDI_TYPE_KIND_TRANSLITERATION ? ZARVENDI_ERROR_BAD_TYPE : ZARVENDI_OK);
    CHECK(info.kind == ZARVENDI_TYPE_KIND_TRANSLITERATION || encoding == info.encoding);
    for (k = 0; k < info.alias_count; ++k) {
      const char* alias = NULL;
      int alias_dos = 0;
      CHECK_RC(zarvendi_type_alias(row, k, &alias, &alias_dos), ZARVENDI_OK);
      CHECK_RC(zarvendi_parse_type(alias, 1, &type, &encoding, &dos), ZARVENDI_OK);
      CHECK(type == info.type && dos == alias_dos);
    }
    {
      const char* alias = NULL;
      int alias_dos = 0;
      CHECK_RC(zarvendi_type_alias(row, info.alias_count, &alias, &alias_dos),
               ZARVENDI_ERROR_BAD_TYPE);
    }
  }
  {
    zarvendi_type_info info;
    const char* alias = NULL;
    int dos = 0, type = -1, encoding = -1;
    /* "\u0663" and "\u00b2" are digits of other scripts: no type numbers. */
    static const char* const not_numbers[] = {"\xd9\xa3", "\xc2\xb2", "-0", "+3", " 3", "3 "};
    CHECK_RC(zarvendi_type_at(count, &info), ZARVENDI_ERROR_BAD_TYPE);
    CHECK_RC(zarvendi_type_at(0, NULL), ZARVENDI_ERROR_NULL_POINTER);
    CHECK_RC(zarvendi_type_alias(count, 0, &alias, &dos), ZARVENDI_ERROR_BAD_TYPE);
    CHECK_RC(zarvendi_type_alias(0, 0, NULL, &dos), ZARVENDI_ERROR_NULL_POINTER);
    for (k = 0; k < sizeof not_numbers / sizeof *not_numbers; ++k)
      CHECK_RC(zarvendi_parse_type(not_numbers[k], 1, &type, &encoding, &dos),
               ZARVENDI_ERROR_BAD_TYPE);
  }
  {
    /* The one table of a conversion, from the tables its two names ask for. */
    static const struct {
      int src_table, dest_table, rc, table;
      const char* reason; /* a part of the reason */
    } cases[] = {
        {850, 850, ZARVENDI_OK, 850, NULL},
        {437, 850, ZARVENDI_OK, 437, NULL},
        {850, 20127, ZARVENDI_OK, 20127, NULL},
        {858, 858, ZARVENDI_OK, 858, NULL},
        {437, 28591, ZARVENDI_ERROR_BAD_OPTION, 0, "(code page 437, ISO-8859-1)"},
        {28605, 858, ZARVENDI_ERROR_BAD_OPTION, 0, "(ISO-8859-15, code page 858)"},
        {20127, 850, ZARVENDI_ERROR_BAD_OPTION, 0, "ascii is a target only"},
        {20127, 20127, ZARVENDI_ERROR_BAD_OPTION, 0, "ascii is a target only"},
    };
    for (k = 0; k < sizeof cases / sizeof *cases; ++k) {
      int table = -1;
      const char* reason = NULL;
      CHECK_RC(zarvendi_conversion_table(cases[k].src_table, cases[k].dest_table, &table, &reason),
               cases[k].rc);
      if (cases[k].rc == ZARVENDI_OK) CHECK(table == cases[k].table && reason == NULL);
      if (cases[k].reason) CHECK(reason && strstr(reason, cases[k].reason));
    }
    CHECK_RC(zarvendi_conversion_table(850, 850, NULL, NULL), ZARVENDI_ERROR_NULL_POINTER);
  }
}

/* Run with ZARVENDI_ENGINE_PATH naming no path: every call that converts or examines a text,
 * or opens a stream, refuses with ZARVENDI_ERROR_ENGINE_PATH; the names still parse. */
static int engine_path_refused(void) {
  char out[64];
  size_t out_len = 0;
  int type = -1, encoding = -1, dos = -1;
  zarvendi_detection d;
  zarvendi_stream* stream = NULL;
  zarvendi_conversion c;
  memset(&c, 0, sizeof c);
  c.src_type = ZARVENDI_DOS;
  c.dest_type = ZARVENDI_UTF8;
  CHECK_RC(zarvendi_convert("\x84", 1, ZARVENDI_DOS, ZARVENDI_UTF8, out, sizeof out, &out_len),
           ZARVENDI_ERROR_ENGINE_PATH);
  CHECK_RC(zarvendi_convert_text("\x84", 1, &c, out, sizeof out, &out_len),
           ZARVENDI_ERROR_ENGINE_PATH);
  CHECK_RC(zarvendi_convert_file("/nonexistent/a", "/nonexistent/b", &c, NULL),
           ZARVENDI_ERROR_ENGINE_PATH);
  CHECK_RC(zarvendi_detect("\x84", 1, &type), ZARVENDI_ERROR_ENGINE_PATH);
  CHECK_RC(zarvendi_detect_text("\x84", 1, &d), ZARVENDI_ERROR_ENGINE_PATH);
  CHECK_RC(zarvendi_statistics("\x84", 1, out, sizeof out, &out_len), ZARVENDI_ERROR_ENGINE_PATH);
  CHECK_RC(zarvendi_stream_open(ZARVENDI_DOS, ZARVENDI_UTF8, &stream), ZARVENDI_ERROR_ENGINE_PATH);
  CHECK(stream == NULL);
  zarvendi_stream_close(stream);
  CHECK_RC(zarvendi_stream_open_text(&c, &stream), ZARVENDI_ERROR_ENGINE_PATH);
  zarvendi_stream_close(stream);
  CHECK_RC(zarvendi_parse_type("dos", 0, &type, &encoding, &dos), ZARVENDI_OK);
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--engine-path-refused") == 0) return engine_path_refused();
  type_table();
  conversions();
  forms_and_encodings();
  options();
  keep_word_lists();
  detection_and_statistics();
  errors();
  unknown_encodings();
  shown_names();
  repair_account();
  if (failures) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("libzarvendi %s: all checks passed\n", zarvendi_version());
  return 0;
}
