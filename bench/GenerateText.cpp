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

#include "bench/WordText.h"

namespace {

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

  zv::bench::SentenceSource sentences;
  std::uint64_t written = 0, specials = 0;
  std::string dos, ss, sentence;
  bool ok = true;
  while (ok && written < size) {
    // One sentence in Windows-1252, then both encodings of it.
    sentences.Next(sentence);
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
