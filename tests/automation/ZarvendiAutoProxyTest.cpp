/*
 * Pins down the proxy's string interface: converting a text between numbered types, counting
 * type-specific letters, and clamping a caller's length to the text. Most tests run a table of
 * cases against one proxy object, so a call that left state behind could disturb the rows after
 * it. A failed conversion has no error code here: it returns an empty string, just as an empty
 * input does. Lengths count bytes, and 255 as the source type asks for detection.
 */
#include "app/ZarvendiAutoProxy.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace zv {
namespace {

using namespace std::string_literals;

// The statistics text with no hits, shared by several tests. The comparison is exact, so the order
// of the entries matters too: type 3 stands before type 2.
const std::string kNoHits =
    "0:DOS:0 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##";

struct ConvertCase {
  const char* name;
  // A std::string, so that a row can hold a zero byte. The row with "ab\0" needs its s suffix:
  // without it the literal would end at "ab", and the test would pass without reaching the cut.
  std::string text;
  // Kept apart from text.size() because some rows make the two disagree: 6 of the 8 bytes of
  // "Kapitaen" end between a and e, so no pair is seen and "Kapita" comes back.
  std::int32_t nLength;
  std::int32_t nSrcType;
  std::int32_t nDestType;
  std::string expected;
};

// Literals such as "Stra\xDF" "e" are split because a hex escape takes in every hex digit after
// it; joined, the e would become part of the escape.
TEST(ZarvendiAutoProxy, ConvertText) {
  // clang-format off
  const ConvertCase cases[] = {
      {"restores ae", "Kapitaen", 8, 3, 1, "Kapit\xE4n"},
      {"DOS to Windows", "\x84\x8E\x94\x99\x81\x9A\xE1", 7, 0, 1, "\xE4\xC4\xF6\xD6\xFC\xDC\xDF"},
      {"Windows to sz doubles", "Stra\xDF" "e", 6, 1, 2, "Strasze"},
      {"source 255 detects DOS", "Gr\x81\xE1" "e", 5, 255, 1, "Gr\xFC\xDF" "e"},
      {"only the first nLength bytes", "Kapitaen", 6, 3, 1, "Kapita"},
      {"length beyond the text is clamped", "Kapitaen", 1000, 3, 1, "Kapit\xE4n"},
      {"length INT_MAX is clamped", "\x84", INT_MAX, 0, 1, "\xE4"},
      {"negative length converts nothing", "Kapitaen", -1, 3, 1, ""},
      {"result cut at the first zero byte", "ab\0\x84" "d"s, 5, 0, 1, "ab"},
      {"empty text", "", 0, 0, 1, ""},
      {"failed: bad target with a standing pair", "Kapitaen", 8, 3, 7, ""},
      {"failed: bad target with a letter byte", "x\x84y", 3, 0, 9, ""},
      {"failed: bad source type", "Kapitaen", 8, 9, 1, ""},
  };
  // clang-format on
  CZarvendiAutoProxy proxy;
  for (const ConvertCase& c : cases) {
    EXPECT_EQ(proxy.ConvertText("", "", c.text, c.nLength, c.nSrcType, c.nDestType), c.expected)
        << c.name;
  }
}

// The interface keeps to the five original types: 5 (UTF-8) fails as the unknown type 9 does,
// as source and as target, whatever the text holds.
TEST(ZarvendiAutoProxy, TypeFiveIsAnUnknownType) {
  // clang-format off
  const struct {
    const char* name;
    std::string text;
    std::int32_t nSrcType;
    std::int32_t nDestType;
    // The last row is not empty although its target is unknown: 0x82 is outside the converted
    // letters, so it passes through unchanged and the bad target causes no failure.
    std::string expected;
  } cases[] = {
      {"UTF-8 source of UTF-8 letters", "Gr\xC3\xBC\xC3\x9F" "e", 5, 1, ""},
      {"UTF-8 source of plain text", "Kapitaen", 5, 3, ""},
      {"UTF-8 target of a DOS letter", "Gr\x81\xE1" "e", 0, 5, ""},
      {"UTF-8 target of a standing pair", "Kapitaen", 3, 5, ""},
      {"UTF-8 target after detection", "Gr\x81\xE1" "e", 255, 5, ""},
      {"UTF-8 target of a DOS character outside the letters", "Caf\x82", 0, 5, "Caf\x82"},
  };
  // clang-format on
  CZarvendiAutoProxy proxy;
  for (const auto& c : cases) {
    const auto n = static_cast<std::int32_t>(c.text.size());
    EXPECT_EQ(proxy.ConvertText("", "", c.text, n, c.nSrcType, c.nDestType), c.expected) << c.name;
    // Runs the row again with 9 in place of 5, so that 5 to 1 becomes 9 to 1, and expects the same
    // result. The other type stays as it is.
    const std::int32_t src = c.nSrcType == 5 ? 9 : c.nSrcType;
    const std::int32_t dest = c.nDestType == 5 ? 9 : c.nDestType;
    EXPECT_EQ(proxy.ConvertText("", "", c.text, n, src, dest), c.expected) << c.name << ", as 9";
  }
}

// Text that is valid UTF-8 is still judged among the five original types: "Grüße" as UTF-8
// bytes holds 0x9F, the Mac-OS ü, and so is Mac-OS text, whose C3 is a square root that
// neither Windows nor DOS has: the conversion fails rather than write it as another
// character.
TEST(ZarvendiAutoProxy, DetectionChoosesAmongTheFiveOriginalTypes) {
  const std::string utf8 =
      "Gr\xC3\xBC\xC3\x9F"
      "e";
  CZarvendiAutoProxy proxy;
  EXPECT_EQ(proxy.ConvertText("", "", utf8, 7, 255, 1), "");
  // Target 4 is the type that detection picks, so the bytes come back unchanged. This shows that
  // the empty result above comes from writing Windows, not from detection.
  EXPECT_EQ(proxy.ConvertText("", "", utf8, 7, 255, 4), utf8);
  EXPECT_EQ(proxy.ConvertText("", "",
                              "Gr\x9F\xA7"
                              "e \xC0",
                              7, 255, 1),
            "Gr\xFC\xDF"
            "e \xBF");  // Mac ¿
  // Of the seven bytes only 0x9F counts as a letter, which gives Mac-OS its single hit.
  EXPECT_EQ(proxy.AutodetectTextType("", "", utf8, 7),
            "0:DOS:0 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:1 ##");
  // Two-byte letters only, each read as two code-page bytes: ä is C3 A4.
  EXPECT_EQ(proxy.AutodetectTextType("", "", "\xC3\xA4\xC3\xB6", 4), kNoHits);
}

TEST(ZarvendiAutoProxy, EveryNonZeroByteSurvivesAnIdentityConversion) {
  std::string all;
  // The counter is an int because an unsigned char could never exceed 0xFF and the loop would not
  // end. Zero is left out since a result is cut at the first zero byte.
  for (int b = 1; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  CZarvendiAutoProxy proxy;
  for (std::int32_t type : {0, 1, 4})
    EXPECT_EQ(proxy.ConvertText("", "", all, static_cast<std::int32_t>(all.size()), type, type),
              all)
        << "type " << type;
}

// A hit may count for several types: the ae in "Kapitaen" adds one to both Standard types. A
// length of 2 stops "Gr\xFC\xDF" before its letters, so nothing is counted.
TEST(ZarvendiAutoProxy, AutodetectTextTypeGivesTheStatisticsText) {
  // clang-format off
  const struct {
    std::string text;
    std::int32_t nLength;
    std::string expected;
  } cases[] = {
      {"Gr\xFC\xDF", 4, "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"},
      {"Gr\x81\xE1" "e", 5, "0:DOS:2 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"},
      {"Kapitaen", 8, "0:DOS:0 # 1:Windows:0 # 3:Standard (ss):1 # 2:Standard (sz):1 # 4:Mac-OS:0 ##"},
      // 0x9A counts for DOS and Mac-OS alike.
      {"\x9A", 1, "0:DOS:1 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:1 ##"},
      {"Gr\xFC\xDF", 2, kNoHits},
      {"Gr\xFC\xDF", 400, "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"},
      {"Gr\xFC\xDF", -7, kNoHits},
      {"", 0, kNoHits},
  };
  // clang-format on
  CZarvendiAutoProxy proxy;
  for (const auto& c : cases)
    EXPECT_EQ(proxy.AutodetectTextType("", "", c.text, c.nLength), c.expected)
        << "text of " << c.text.size() << " bytes, nLength " << c.nLength;
}

TEST(ZarvendiAutoProxy, AnEmptyViewWithoutDataIsAnEmptyText) {
  CZarvendiAutoProxy proxy;
  // A default string_view has a null data pointer, so the length 5 must be clamped to 0 before any
  // byte is read.
  EXPECT_EQ(proxy.AutodetectTextType({}, {}, std::string_view(), 5), kNoHits);
  EXPECT_EQ(proxy.ConvertText({}, {}, std::string_view(), 5, 0, 1), "");
}

TEST(ZarvendiAutoProxy, ReservedStringsChangeNothing) {
  // The pairs include text that would convert or count if it leaked in: "\x84\x8E" would add two
  // DOS hits to the statistics below.
  const std::pair<std::string, std::string> reserved[] = {
      {"", ""}, {"x", "y"}, {"Kapitaen", "\xFF\x01"}, {std::string(5000, 'a'), "\x84\x8E"}};
  CZarvendiAutoProxy proxy;
  for (const auto& [r1, r2] : reserved) {
    EXPECT_EQ(proxy.ConvertText(r1, r2, "Kapitaen", 8, 3, 1), "Kapit\xE4n");
    EXPECT_EQ(proxy.ConvertText(r1, r2,
                                "Gr\x81\xE1"
                                "e",
                                5, 255, 1),
              "Gr\xFC\xDF"
              "e");
    EXPECT_EQ(proxy.AutodetectTextType(r1, r2, "Gr\xFC\xDF", 4),
              "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##");
  }
}

// The result stays between 0 and the text's size, at both ends of the int range: INT_MIN gives 0,
// and 9 or INT_MAX gives 8 for "Kapitaen".
TEST(ZarvendiAutoProxy, UsableLengthStaysWithinTheText) {
  const struct {
    std::int32_t nLength;
    std::int32_t expected;
  } cases[] = {{-1, 0}, {INT_MIN, 0}, {0, 0}, {3, 3}, {8, 8}, {9, 8}, {INT_MAX, 8}};
  for (const auto& c : cases)
    EXPECT_EQ(CZarvendiAutoProxy::UsableLength("Kapitaen", c.nLength), c.expected) << c.nLength;
}

}  // namespace
}  // namespace zv
