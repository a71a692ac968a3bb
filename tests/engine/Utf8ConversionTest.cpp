// Conversions out of and into UTF-8: what changes, what passes, and where and why a
// conversion into a code page stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "platform/PosixEndpointFile.h"
#include "tests/support/Convert.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using Kind = ConversionStatus::Kind;

struct Case {
  const char* name;
  std::string src;
  TextType from;
  TextType to;
  std::string expected;
};

// A UTF-8 target gets valid UTF-8 only: bytes that are not UTF-8 fail the run where they
// stand, or are left out, or become U+FFFD, even where only the letters are to change.
TEST(Utf8Conversion, BytesThatAreNotUtf8NeverReachAUtf8Target) {
  using U = CTextConverter::Unconvertible;
  const std::string src =
      "Gr\xFC\xDF"
      "e\n\xC3 Über";
  struct Variant {
    U policy;
    bool lettersOnly;
    int ok;
    std::string toSs;
    std::string toUtf8;
  } variants[] = {
      {U::Fail, false, 0, "", ""},
      {U::Omit, false, 1, "Gre\n Ueber", "Gre\n Über"},
      {U::Substitute, false, 1, "Gr\uFFFD\uFFFDe\n\uFFFD Ueber", "Gr\uFFFD\uFFFDe\n\uFFFD Über"},
      {U::Fail, true, 0, "", ""},
      {U::Omit, true, 1, "Gre\n Ueber", "Gre\n Über"},
  };
  for (const Variant& v : variants) {
    for (bool reference : {true, false}) {
      for (TextType to : {TextTypes::StandardSs, TextTypes::UTF8}) {
        const auto r =
            test::ConvertMemory(src, TextTypes::UTF8, to, reference, [&](CTextConverter& job) {
              job.SetUnconvertible(v.policy);
              job.SetLettersOnly(v.lettersOnly);
            });
        EXPECT_EQ(r.ok, v.ok) << to;
        if (v.ok == 1) {
          EXPECT_EQ(r.text, to == TextTypes::UTF8 ? v.toUtf8 : v.toSs) << to;
        }
      }
    }
  }
}

TEST(Utf8Conversion, WhatChangesAndWhatPasses) {
  // clang-format off
  const Case cases[] = {
      // Towards a transliteration only the seven letters change; é, €, „ stay as they are.
      {"letters to ss", "Grüße aus dem Café – 5 € „Öl“", 5, 3, "Gruesse aus dem Café – 5 € „Oel“"},
      {"letters to sz", "Größe Ärger", 5, 2, "Groesze Aerger"},
      {"decomposed to ss", "Ka\xCC\x88se U\xCC\x88" "ber o\xCC\x88", 5, 3, "Kaese Ueber oe"},
      {"decomposed to utf8", "Ka\xCC\x88se e\xCC\x88", 5, 5, "Käse e\xCC\x88"},
      {"decomposed to Windows", "Ka\xCC\x88se", 5, 1, "K\xE4se"},
      {"byte-order mark kept for ss", "\xEF\xBB\xBF" "Kaese", 5, 3, "\xEF\xBB\xBF" "Kaese"},
      {"byte-order mark dropped in a code page", "\xEF\xBB\xBF" "Käse", 5, 1, "K\xE4se"},
      // Into a code page every character converts.
      {"to Windows", "Grüße, „Café“ – 5 €", 5, 1, "Gr\xFC\xDF" "e, \x84" "Caf\xE9\x93 \x96 5 \x80"},
      {"to DOS 850", "Grüße, Café ½", 5, 0, "Gr\x81\xE1" "e, Caf\x82 \xAB"},
      {"to Mac", "Grüße – €", 5, 4, "Gr\x9F\xA7" "e \xD0 \xDB"},
      {"from DOS", "Gr\x81\xE1" "e \xC9\xCD\xBB", 0, 5, "Grüße ╔═╗"},
      {"from Windows", "Gr\xFC\xDF" "e \x80 \x84x\x93", 1, 5, "Grüße € „x“"},
      {"from Mac", "Gr\x9F\xA7" "e \xDB", 4, 5, "Grüße €"},
      // Restoring into UTF-8 writes the letters as UTF-8 and leaves everything else.
      {"restore into utf8", "Gruesse aus dem Café – 5 €, Kapitaen Michael", 3, 5,
       "Grüße aus dem Café – 5 €, Kapitän Michael"},
      {"restore sz into utf8", "Grosze Strasze", 2, 5, "Große Straße"},
      {"utf8 to itself", "Grüße → ✓", 5, 5, "Grüße → ✓"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (bool reference : {true, false}) {
      const auto r = test::ConvertMemory(c.src, c.from, c.to, reference);
      EXPECT_EQ(r.ok, 1) << c.name;
      EXPECT_EQ(r.text, c.expected) << c.name << (reference ? " (per step)" : " (bulk)");
    }
  }
}

TEST(Utf8Conversion, DosTable437OnRequest) {
  std::vector<std::uint8_t> out(64);
  const std::string src = "╔═╗ Grüße";
  for (int cp : {437, 850}) {
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                       static_cast<std::int32_t>(src.size()), TextTypes::UTF8, out.data(),
                       TextTypes::DOS, 0, 0);
    job.SetCodePage(cp);
    EXPECT_EQ(job.Convert(), 1) << cp;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), job.BytesWritten()),
              "\xC9\xCD\xBB Gr\x81\xE1"
              "e")
        << cp;
  }
  // 850 and 437 differ above the letters: 0x9B is ø in 850 and ¢ in 437.
  for (auto [cp, expected] : {std::pair{437, "¢"}, {850, "ø"}}) {
    const std::string dos = "\x9B";
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(dos.data()), 1, TextTypes::DOS,
                       out.data(), TextTypes::UTF8, 0, 0);
    job.SetCodePage(cp);
    EXPECT_EQ(job.Convert(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), job.BytesWritten()), expected);
  }
}

struct FailCase {
  const char* name;
  std::string src;
  TextType to;
  Kind kind;
  std::uint64_t line;
  std::uint64_t column;
  char32_t cp;
  std::string omitted;  // the result when such characters are left out
};

// A character the code page lacks, or bytes that are not UTF-8, stop the conversion with the
// place (columns count characters, a decomposed letter as one); left out on request.
TEST(Utf8Conversion, FailsWithLineAndColumnOrLeavesOut) {
  std::string longLine(70000, 'x');
  // clang-format off
  const FailCase cases[] = {
      {"arrow", "Grüße →", 1, Kind::Unmappable, 1, 7, 0x2192, "Gr\xFC\xDF" "e "},
      {"third line", "a\nb\r\nKa\xCC\x88se €x", 0, Kind::Unmappable, 3, 6, 0x20AC, "a\nb\r\nK\x84se x"},
      {"invalid byte", "ok\nGr\xFC\xDF" "e", 1, Kind::Invalid, 2, 3, 0, "ok\nGre"},
      {"overlong", "a\xC0\xAF", 4, Kind::Invalid, 1, 2, 0, "a"},
      {"surrogate", "\xED\xA0\x80!", 1, Kind::Invalid, 1, 1, 0, "!"},
      {"cut at the end", "ab\xE2\x82", 1, Kind::Invalid, 1, 3, 0, "ab"},
      {"emoji after a long line", "ü\n" + longLine + "\xF0\x9F\x99\x82", 1, Kind::Unmappable, 2,
       70001, 0x1F642, "\xFC\n" + longLine},
  };
  // clang-format on
  for (const FailCase& c : cases) {
    for (bool reference : {true, false}) {
      const std::string where = std::string(c.name) + (reference ? " (per step)" : " (bulk)");
      std::vector<std::uint8_t> out(2 * c.src.size() + 2);
      CTextConverter job(reinterpret_cast<const std::uint8_t*>(c.src.data()),
                         static_cast<std::int32_t>(c.src.size()), TextTypes::UTF8, out.data(), c.to,
                         0, 0);
      job.UseReferencePath(reference);
      EXPECT_EQ(job.Convert(), 0) << where;
      const auto& f = job.Status();
      EXPECT_EQ(f.kind, c.kind) << where;
      EXPECT_EQ(f.line, c.line) << where;
      EXPECT_EQ(f.column, c.column) << where;
      if (c.kind == Kind::Unmappable) {
        EXPECT_EQ(f.cp, c.cp) << where;
      }

      CTextConverter omit(reinterpret_cast<const std::uint8_t*>(c.src.data()),
                          static_cast<std::int32_t>(c.src.size()), TextTypes::UTF8, out.data(),
                          c.to, 0, 0);
      omit.UseReferencePath(reference);
      omit.SetOmitUnconvertible(true);
      EXPECT_EQ(omit.Convert(), 1) << where;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), omit.BytesWritten()),
                c.omitted)
          << where;
    }
  }
}

// A file job names the place in one German message, with the file's name after it; a memory
// job shows none.
TEST(Utf8Conversion, FileJobShowsWhereItStopped) {
  PosixEndpointFile::Install();
  test::TempDir dir;
  const std::string src = dir.File("brief.txt");
  test::WriteFile(src, "Zeile eins\nx \xE2\x86\x92 y");
  {
    test::RecordingHost host;
    CTextConverter job(src.c_str(), TextTypes::UTF8, dir.File("ziel.txt").c_str(),
                       TextTypes::Windows, 0, 0);
    EXPECT_EQ(job.Convert(), 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(
        host.boxes[0].text,
        "Fehler beim Umwandeln der Datei !\nDas Zeichen U+2192 in Zeile 2, Spalte 3 gibt es "
        "im Zielzeichensatz nicht, der Bearbeitungsvorgang wurde abgebrochen.\nDateiname :\n" +
            src);
  }
  {
    test::RecordingHost host;
    const std::string text = "\xFF";
    std::vector<std::uint8_t> out(8);
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(text.data()), 1, TextTypes::UTF8,
                       out.data(), TextTypes::Windows, 0, 0);
    EXPECT_EQ(job.Convert(), 0);
    EXPECT_TRUE(host.boxes.empty());
  }
}

}  // namespace
}  // namespace zv
