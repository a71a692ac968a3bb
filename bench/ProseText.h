// German prose for the UTF-8 measurements: the sentences of WordText.h with what real text
// adds beyond the seven letters (French loan words with é è à ç, quotation marks, a dash, a
// price), drawn by a fixed-seed generator and written in UTF-8; EncodeProse gives the same
// text as DOS (code page 850), Windows-1252, Mac OS Roman or its "ss" transliteration. About
// 1.5 % of the bytes of a code-page form are above 0x7F, two thirds of them the seven letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/WordText.h"

namespace zv::bench {

// The characters beyond ASCII that the prose may use besides the seven letters and the loan
// words: Windows-1252 has „ “ – € (and so has Mac OS Roman); code page 850 lacks them, so its
// prose quotes »so« and writes - and "Euro" instead.
enum class ProseRepertoire { Windows1252, Cp850 };

// The forms one prose text is written in.
enum class ProseForm { DOS, Windows, Mac, UTF8, Ss };

// Loan words and phrases, in UTF-8; none starts a sentence.
// clang-format off
constexpr std::string_view kLoanWords[] = {
    "Café", "Cafés", "Séance", "Garçon", "Crème", "Résumé", "Exposé", "Varieté", "Pièce",
    "Chicorée", "Soufflé", "Entrée", "Renommée", "Rosé", "Purée", "Négligé", "Misère", "Façon",
    "Aperçu", "Élan", "Portière", "à la carte", "à la", "Déjà-vu", "Après-Ski", "Dekolleté",
    "Kommuniqué", "voilà",
};
// clang-format on

// The code point of every byte 0x80-0xFF of code page 850, and of bytes 0x80-0x9F of
// Windows-1252 (0 where it has none; 0xA0-0xFF are the same code points as the bytes).
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};
// The code point of every byte 0x80-0xFF of Mac OS Roman (0xDB the euro sign, as the current
// table has it; 0xF0 the private-use character U+F8FF).
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Appends code point cp (below 0x10000) as UTF-8.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A Windows-1252 word of WordText.h in UTF-8 (its letters are all below 0x100).
inline void AppendWindowsWord(std::string& out, std::string_view word) {
  for (char ch : word) AppendUtf8(out, static_cast<unsigned char>(ch));
}

// The code point that starts at s[i] (the prose is valid UTF-8 of at most three bytes a
// character); i moves past it.
inline char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  const int more = b >= 0xE0 ? 2 : 1;
  char32_t cp = b & (more == 2 ? 0x0F : 0x1F);
  for (int k = 0; k < more; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

// The byte of code point cp in the code page of `form` (DOS, Windows or Mac), or -1.
inline int CodePageByte(ProseForm form, char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (form == ProseForm::Windows) {
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
      if (kWindows1252High[i] == cp) return 0x80 + i;
    return -1;
  }
  const char16_t* high = form == ProseForm::Mac ? kMacRomanHigh : kCp850High;
  for (int i = 0; i < 128; ++i)
    if (high[i] == cp) return 0x80 + i;
  return -1;
}

// The "ss" transliteration of a code point, or nullptr when it stays.
inline const char* SsForm(char32_t cp) {
  switch (cp) {
    case 0xE4: return "ae";
    case 0xC4: return "Ae";
    case 0xF6: return "oe";
    case 0xD6: return "Oe";
    case 0xFC: return "ue";
    case 0xDC: return "Ue";
    case 0xDF: return "ss";
    default: return nullptr;
  }
}

// Appends the UTF-8 prose `utf8` to `out` in `form`: UTF-8 as it is, the seven letters of
// it transliterated (Ss), or one byte a character in a code page. False when the code page
// lacks a character (the Windows1252 repertoire in DOS); `out` then holds the part before it
// and *missing, if given, that character.
inline bool EncodeProse(std::string_view utf8, ProseForm form, std::string& out,
                        char32_t* missing = nullptr) {
  if (form == ProseForm::UTF8) {
    out += utf8;
    return true;
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t cp = NextCodePoint(utf8, i);
    if (form == ProseForm::Ss) {
      if (const char* ss = SsForm(cp))
        out += ss;
      else
        out.append(utf8, start, i - start);
      continue;
    }
    const int b = CodePageByte(form, cp);
    if (b < 0) {
      if (missing) *missing = cp;
      return false;
    }
    out += static_cast<char>(b);
  }
  return true;
}

// Bytes of the first `chars` characters of `utf8`.
inline std::size_t Utf8PrefixBytes(std::string_view utf8, std::size_t chars) {
  std::size_t i = 0;
  for (; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (chars == 0) break;
    --chars;
  }
  return i;
}

// Characters (not bytes) of a UTF-8 string.
inline std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0;
  for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

// Writes one sentence of prose in UTF-8, ending with ". " or "? ", or with CR LF when the
// line has grown past 70 characters.
class ProseSource {
 public:
  explicit ProseSource(ProseRepertoire repertoire)
      : m_cp850(repertoire == ProseRepertoire::Cp850) {}

  void Next(std::string& sentence) {
    sentence.clear();
    const std::uint32_t words = 4 + m_rnd.Next(12);
    // One sentence in sixteen quotes a few of its words, one in twenty has a dash.
    const std::uint32_t quoteFirst = m_rnd.Next(16) == 0 ? m_rnd.Next(words) : words;
    const std::uint32_t quoteLast = quoteFirst + m_rnd.Next(3);
    const std::uint32_t dashBefore = m_rnd.Next(20) == 0 ? 1 + m_rnd.Next(words - 1) : words;
    for (std::uint32_t w = 0; w < words; ++w) {
      if (w > 0) {
        if (w == dashBefore)
          sentence += m_cp850 ? " - " : " – ";
        else
          sentence += m_rnd.Next(10) == 0 ? ", " : " ";
      }
      if (w == quoteFirst) sentence += m_cp850 ? "»" : "„";
      // As in WordText.h one word in sixteen carries a special letter; one in eighty is a
      // loan word.
      const std::uint32_t pick = m_rnd.Next(400);
      const std::size_t start = sentence.size();
      if (pick < 25)
        AppendWindowsWord(sentence, kUmlautWords[m_rnd.Next(std::size(kUmlautWords))]);
      else if (pick < 30 && w > 0)
        sentence += kLoanWords[m_rnd.Next(std::size(kLoanWords))];
      else
        AppendWindowsWord(sentence, kPlainWords[m_rnd.Next(std::size(kPlainWords))]);
      if (w == 0) Capitalize(sentence, start);
      if (w == quoteLast || (w + 1 == words && quoteFirst < words && quoteLast >= words))
        sentence += m_cp850 ? "«" : "“";
    }
    // One sentence in forty names a price.
    if (m_rnd.Next(40) == 0) {
      sentence += " f\u00FCr ";
      sentence += std::to_string(1 + m_rnd.Next(99));
      sentence += m_cp850 ? ",50 Euro" : ",50 €";
    }
    sentence += m_rnd.Next(8) == 0 ? "? " : ". ";
    m_column += Utf8Length(sentence);
    if (m_column > 70) {
      sentence.back() = '\r';
      sentence += '\n';
      m_column = 0;
    }
  }

 private:
  // The first letter of the word at `at` as a capital: ASCII, or a Latin-1 letter (ü -> Ü).
  static void Capitalize(std::string& s, std::size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b >= 'a' && b <= 'z') {
      s[at] = static_cast<char>(b - 32);
    } else if (b == 0xC3 && at + 1 < s.size()) {
      const auto b1 = static_cast<unsigned char>(s[at + 1]);
      if (b1 >= 0xA0 && b1 <= 0xBE && b1 != 0xB7 && b1 != 0xBF)
        s[at + 1] = static_cast<char>(b1 - 0x20);
    }
  }

  Random m_rnd;
  bool m_cp850;
  std::size_t m_column = 0;
};

}  // namespace zv::bench
