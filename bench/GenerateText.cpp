// zarvendi-gentext: writes a German-like DOS text of an exact size and, beside it, the same
// text transliterated with "ss" (ä -> ae ... ß -> ss), for bench/compare.sh.
//
//   zarvendi-gentext DOS_FILE SS_FILE [BYTES]      (BYTES: size of DOS_FILE, default 256 MiB)
//
// Sentences of words drawn from a fixed vocabulary by a fixed-seed generator, CR LF line
// ends; about one byte in a hundred of the DOS text is one of the seven special letters. The
// same arguments always give the same bytes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Words as they are written in Windows-1252 (the umlauts as \xE4 ...); translated below.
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

// Windows-1252 byte of a special letter -> its DOS byte and its "ss" transliteration.
struct Special {
  unsigned char windows, dos;
  const char* ss;
};
constexpr Special kSpecials[] = {
    {0xE4, 0x84, "ae"}, {0xC4, 0x8E, "Ae"}, {0xF6, 0x94, "oe"}, {0xD6, 0x99, "Oe"},
    {0xFC, 0x81, "ue"}, {0xDC, 0x9A, "Ue"}, {0xDF, 0xE1, "ss"},
};

const Special* FindSpecial(unsigned char c) {
  for (const auto& s : kSpecials)
    if (s.windows == c) return &s;
  return nullptr;
}

class Random {
 public:
  std::uint32_t Next(std::uint32_t bound) {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((m_state >> 33) % bound);
  }

 private:
  std::uint64_t m_state = 0x5A415256454E4449ull;
};

bool WriteAll(std::FILE* f, const std::string& s) {
  return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s DOS_FILE SS_FILE [BYTES]\n", argv[0]);
    return 2;
  }
  std::uint64_t size = 256ull << 20;
  if (argc == 4) {
    char* end = nullptr;
    size = std::strtoull(argv[3], &end, 10);
    if (!end || *end != '\0' || size == 0) {
      std::fprintf(stderr, "%s: bad size '%s'\n", argv[0], argv[3]);
      return 2;
    }
  }
  std::FILE* dosFile = std::fopen(argv[1], "wb");
  std::FILE* ssFile = std::fopen(argv[2], "wb");
  if (!dosFile || !ssFile) {
    std::fprintf(stderr, "%s: cannot create the output files: %s\n", argv[0], std::strerror(errno));
    return 1;
  }

  Random rnd;
  std::uint64_t written = 0, specials = 0;
  std::string dos, ss, sentence;
  std::size_t column = 0;
  bool ok = true;
  while (ok && written < size) {
    // One sentence in Windows-1252, then both encodings of it.
    sentence.clear();
    const std::uint32_t words = 4 + rnd.Next(12);
    for (std::uint32_t w = 0; w < words; ++w) {
      // One word in sixteen carries a special letter: about 1 % of the bytes.
      std::string word(rnd.Next(16) == 0
                           ? kUmlautWords[rnd.Next(std::size(kUmlautWords))]
                           : kPlainWords[rnd.Next(std::size(kPlainWords))]);
      if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      if (w > 0) sentence += rnd.Next(10) == 0 ? ", " : " ";
      sentence += word;
    }
    sentence += rnd.Next(8) == 0 ? "? " : ". ";
    column += sentence.size();
    if (column > 70) {
      sentence.back() = '\r';
      sentence += '\n';
      column = 0;
    }

    dos.clear();
    ss.clear();
    for (char ch : sentence) {
      const auto c = static_cast<unsigned char>(ch);
      if (const Special* s = FindSpecial(c)) {
        dos += static_cast<char>(s->dos);
        ss += s->ss;
      } else {
        dos += ch;
        ss += ch;
      }
    }
    if (written + dos.size() > size) {
      // The last sentence is cut to the exact size; its transliteration to the same letters.
      const std::size_t keep = static_cast<std::size_t>(size - written);
      std::string ssCut;
      for (std::size_t i = 0; i < keep; ++i) {
        const auto c = static_cast<unsigned char>(sentence[i]);
        const Special* s = FindSpecial(c);
        ssCut += s ? std::string(s->ss) : std::string(1, sentence[i]);
      }
      dos.resize(keep);
      ss = ssCut;
    }
    for (char ch : dos)
      for (const auto& s : kSpecials) specials += static_cast<unsigned char>(ch) == s.dos;
    ok = WriteAll(dosFile, dos) && WriteAll(ssFile, ss);
    written += dos.size();
  }
  ok = (std::fclose(dosFile) == 0) & (std::fclose(ssFile) == 0) & ok;
  if (!ok) {
    std::fprintf(stderr, "%s: write error: %s\n", argv[0], std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "%llu bytes, %.2f %% special letters\n",
               static_cast<unsigned long long>(written), 100.0 * specials / written);
  return 0;
}
