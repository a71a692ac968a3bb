#include "engine/Substitutes.h"

#include <algorithm>
#include <iterator>

namespace zv {

namespace {

struct Substitute {
  char32_t cp;
  std::string_view text;
};

// Sorted by code point.
// clang-format off
constexpr Substitute kSubstitutes[] = {
    {0x00A0, " "},    // no-break space
    {0x00A1, "!"},    // inverted exclamation mark
    {0x00A2, "c"},    // cent sign
    {0x00A3, "GBP"},  // pound sign
    {0x00A4, "EUR"},  // currency sign (the euro's place in ISO-8859-15)
    {0x00A5, "JPY"},  // yen sign
    {0x00A6, "|"},    // broken bar
    {0x00A7, "S"},    // section sign
    {0x00A8, "\""},   // diaeresis
    {0x00A9, "(C)"},  // copyright sign
    {0x00AA, "a"},    // feminine ordinal
    {0x00AB, "<<"},   // left guillemet
    {0x00AC, "!"},    // not sign
    {0x00AD, "-"},    // soft hyphen
    {0x00AE, "(R)"},  // registered sign
    {0x00AF, "-"},    // macron
    {0x00B0, "o"},    // degree sign
    {0x00B1, "+-"},   // plus-minus
    {0x00B2, "2"},    // superscript two
    {0x00B3, "3"},    // superscript three
    {0x00B4, "'"},    // acute accent
    {0x00B5, "u"},    // micro sign
    {0x00B6, "P"},    // pilcrow
    {0x00B7, "."},    // middle dot
    {0x00B8, ","},    // cedilla
    {0x00B9, "1"},    // superscript one
    {0x00BA, "o"},    // masculine ordinal
    {0x00BB, ">>"},   // right guillemet
    {0x00BC, "1/4"},
    {0x00BD, "1/2"},
    {0x00BE, "3/4"},
    {0x00BF, "?"},    // inverted question mark
    {0x00C4, "Ae"},   // the seven letters as a German writes them without them
    {0x00D0, "D"},    // eth
    {0x00D6, "Oe"},
    {0x00D7, "x"},    // multiplication sign
    {0x00DC, "Ue"},
    {0x00DD, "Y"},    // Y acute
    {0x00DE, "Th"},   // thorn
    {0x00DF, "ss"},
    {0x00E4, "ae"},
    {0x00F0, "d"},    // eth
    {0x00F6, "oe"},
    {0x00F7, ":"},    // division sign
    {0x00FC, "ue"},
    {0x00FD, "y"},    // y acute
    {0x00FE, "th"},   // thorn
    {0x0131, "i"},    // dotless i
    {0x0152, "OE"},
    {0x0153, "oe"},
    {0x0160, "S"},    // S caron
    {0x0161, "s"},
    {0x0178, "Y"},    // Y diaeresis
    {0x017D, "Z"},    // Z caron
    {0x017E, "z"},
    {0x0192, "f"},    // florin
    {0x02C6, "^"},
    {0x02DC, "~"},
    {0x2010, "-"},    // hyphen
    {0x2011, "-"},    // non-breaking hyphen
    {0x2012, "-"},    // figure dash
    {0x2013, "-"},    // en dash
    {0x2014, "--"},   // em dash
    {0x2015, "--"},   // horizontal bar
    {0x2017, "_"},    // double low line
    {0x2018, "'"},    // left single quote
    {0x2019, "'"},    // right single quote
    {0x201A, ","},    // single low-9 quote
    {0x201B, "'"},
    {0x201C, "\""},   // left double quote
    {0x201D, "\""},   // right double quote
    {0x201E, "\""},   // double low-9 quote
    {0x201F, "\""},
    {0x2020, "+"},    // dagger
    {0x2021, "+"},    // double dagger
    {0x2022, "*"},    // bullet
    {0x2026, "..."},  // ellipsis
    {0x2030, "o/oo"}, // per mille
    {0x2039, "<"},    // single left guillemet
    {0x203A, ">"},    // single right guillemet
    {0x20AC, "EUR"},  // euro sign
    {0x2122, "TM"},   // trade mark
    {0x2190, "<-"},
    {0x2192, "->"},
    {0x2212, "-"},    // minus sign
    {0x2260, "!="},
    {0x2264, "<="},
    {0x2265, ">="},
    {0x2500, "-"},    // box drawings light horizontal
    {0x2502, "|"},    // light vertical
    {0x250C, "+"}, {0x2510, "+"}, {0x2514, "+"}, {0x2518, "+"},
    {0x251C, "+"}, {0x2524, "+"}, {0x252C, "+"}, {0x2534, "+"}, {0x253C, "+"},
    {0x2550, "="},    // double horizontal
    {0x2551, "|"},    // double vertical
    {0x2552, "+"}, {0x2553, "+"}, {0x2554, "+"}, {0x2555, "+"}, {0x2556, "+"},
    {0x2557, "+"}, {0x2558, "+"}, {0x2559, "+"}, {0x255A, "+"}, {0x255B, "+"},
    {0x255C, "+"}, {0x255D, "+"}, {0x255E, "+"}, {0x255F, "+"}, {0x2560, "+"},
    {0x2561, "+"}, {0x2562, "+"}, {0x2563, "+"}, {0x2564, "+"}, {0x2565, "+"},
    {0x2566, "+"}, {0x2567, "+"}, {0x2568, "+"}, {0x2569, "+"}, {0x256A, "+"},
    {0x256B, "+"}, {0x256C, "+"},
    {0x2580, "#"}, {0x2584, "#"}, {0x2588, "#"}, {0x258C, "#"}, {0x2590, "#"},
    {0x2591, "#"}, {0x2592, "#"}, {0x2593, "#"}, {0x25A0, "#"},
    {0xFEFF, ""},     // byte-order mark: nothing to stand for
};
// clang-format on

constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(kSubstitutes); ++i)
    if (kSubstitutes[i - 1].cp >= kSubstitutes[i].cp) return false;
  return true;
}
static_assert(Sorted(), "the stand-ins are looked up by binary search");

}  // namespace

std::string_view SubstituteFor(char32_t cp) {
  const auto* end = std::end(kSubstitutes);
  const auto* it = std::lower_bound(std::begin(kSubstitutes), end, cp,
                                    [](const Substitute& s, char32_t c) { return s.cp < c; });
  if (it != end && it->cp == cp) return it->text;
  return "?";
}

}  // namespace zv
