// German sentences from a fixed vocabulary, drawn by a fixed-seed generator: the text of
// zarvendi-gentext (bench/compare.sh) and of the word-text benchmarks. Natural text repeats
// its words; so does this one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::bench {

// Words as they are written in Windows-1252 (the umlauts as \xE4 ...).
// clang-format off
constexpr std::string_view kPlainWords[] = {
    "der", "die", "das", "und", "ist", "nicht", "ein", "eine", "zu", "mit", "sich", "auf",
    "den", "dem", "des", "von", "im", "in", "es", "wir", "sie", "er", "ich", "auch", "als",
    "wie", "noch", "nach", "bei", "aus", "wenn", "aber", "oder", "dass", "so", "man", "nur",
    "schon", "wird", "hat", "haben", "werden", "sind", "war", "waren", "kann", "muss", "soll",
    "Jahr", "Zeit", "Stadt", "Land", "Haus", "Arbeit", "Wasser", "Strasse", "Frage", "Kinder",
    "Schule", "Leute", "Abend", "Morgen", "Woche", "Geld", "Weg", "Ende", "Seite", "Mensch",
    "Michael", "Raphael", "Israel", "Poesie", "Quelle", "neue", "neuen", "Feuer", "Steuer",
    "Abenteuer", "treue", "Reue", "Schuster", "Klasse", "Kasse", "Tasse", "Masse", "Adresse",
    "Interesse", "Prozess", "Kongress", "Schloss", "Fluss", "Kuss", "Biss", "Riss", "lassen",
    "passen", "wissen", "essen", "Messer", "besser", "Wasserfall", "Professor", "Assessor",
    "Aerobic", "Koeffizient", "Oboe", "Aloe", "Goethe", "Zuerich", "Duesseldorf", "Baer",
    "Bauer", "Mauer", "Trauer", "dauern", "sauer", "Eule", "Beule", "Keule", "Zuegel",
    "gross", "Grosse", "Sauerstoff", "Erdoel", "Ingenieur", "Manoever", "Kanu", "Menue",
    "Vertrag", "Verwaltung", "Gemeinde", "Bericht", "Zeitung", "Sitzung", "Ordnung", "Bahnhof",
    "Kirche", "Garten", "Wald", "Berg", "Tal", "Winter", "Sommer", "Herbst", "Tag", "Nacht",
    "gut", "neu", "alt", "klein", "lang", "hoch", "jung", "eigen", "letzte", "erste", "andere",
    "sagen", "machen", "gehen", "kommen", "sehen", "geben", "stehen", "finden", "bleiben",
    "liegen", "heissen", "denken", "nehmen", "tun", "zeigen", "leben", "spielen", "arbeiten",
};
// clang-format on
// clang-format off
constexpr std::string_view kUmlautWords[] = {
    "f\xFCr", "\xFC" "ber", "k\xF6nnen", "m\xFCssen", "w\xE4re", "h\xE4tte", "sch\xF6n",
    "gr\xF6\xDF" "er", "Stra\xDF" "e", "Gr\xFC\xDF" "e", "Fu\xDF", "Ma\xDF", "wei\xDF",
    "hei\xDF", "gro\xDF", "Gr\xF6\xDF" "e", "\xC4rger", "\xD6l", "\xDC" "bung", "M\xFCnchen",
    "K\xF6ln", "N\xFCrnberg", "D\xFCsseldorf", "M\xE4" "dchen", "Br\xFC" "cke", "T\xFCr",
    "B\xE4r", "Kapit\xE4n", "M\xE4rz", "Gef\xFChl", "Gespr\xE4" "ch", "L\xF6sung", "W\xF6rter",
    "fr\xFCh", "sp\xE4t", "n\xE4" "chste", "\xF6" "ffentlich", "S\xFC" "den", "Stra\xDF" "en",
    "au\xDF" "erdem", "gew\xF6hnlich", "\xC4nderung", "\xD6sterreich", "\xDC" "bersicht",
    "w\xE4hrend", "Fl\xFC" "sse", "Sch\xFCler", "Geb\xE4ude", "gr\xFCn", "m\xF6glich",
};
// clang-format on

class Random {
 public:
  std::uint32_t Next(std::uint32_t bound) {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((m_state >> 33) % bound);
  }

 private:
  std::uint64_t m_state = 0x5A415256454E4449ull;
};

// Writes one sentence in Windows-1252, ending with ". " or "? ", or with CR LF when the line
// has grown past 70 characters.
class SentenceSource {
 public:
  void Next(std::string& sentence) {
    sentence.clear();
    const std::uint32_t words = 4 + m_rnd.Next(12);
    for (std::uint32_t w = 0; w < words; ++w) {
      // One word in sixteen carries a special letter: about 1 % of the bytes.
      std::string word(m_rnd.Next(16) == 0 ? kUmlautWords[m_rnd.Next(std::size(kUmlautWords))]
                                           : kPlainWords[m_rnd.Next(std::size(kPlainWords))]);
      if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      if (w > 0) sentence += m_rnd.Next(10) == 0 ? ", " : " ";
      sentence += word;
    }
    sentence += m_rnd.Next(8) == 0 ? "? " : ". ";
    m_column += sentence.size();
    if (m_column > 70) {
      sentence.back() = '\r';
      sentence += '\n';
      m_column = 0;
    }
  }

 private:
  Random m_rnd;
  std::size_t m_column = 0;
};

}  // namespace zv::bench
