// zarvendi-gentext: writes a German-like DOS text of an exact size and, beside it, the same
// text transliterated with "ss" (ä -> ae ... ß -> ss), for bench/compare.sh.
//
//   zarvendi-gentext DOS_FILE SS_FILE [BYTES]      (BYTES: size of DOS_FILE, default 256 MiB)
//
// Sentences of words drawn from a fixed vocabulary by a fixed-seed generator, CR LF line
// ends; about one byte in a hundred of the DOS text is one of the seven special letters.
//
//   zarvendi-gentext --prose [--cp850] [--dos F] [--windows F] [--mac F] [--utf8 F] [--ss F]
//                    [CHARS]
//
// writes prose (bench/ProseText.h: the same sentences with loan words, quotation marks, dashes
// and prices; about 1.5 % of a code-page form above 0x7F) of CHARS characters (default
// 256 MiB; the size of its DOS, Windows and Mac forms) in each form asked for: DOS (code page
// 850), Windows-1252, Mac OS Roman, UTF-8, and UTF-8 with the seven letters transliterated
// with "ss". --cp850 keeps to the characters that code page 850 has (»« - "Euro" in place of
// „“ – €); the DOS form needs it. Mac OS Roman has the characters of both sets, so the Mac
// form takes either; with --cp850 all three code-page forms hold the same characters. A file
// name of /dev/stdout writes to standard output.
//
// The same arguments always give the same bytes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ProseText.h"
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

// part as a percentage of whole.
double Percent(std::uint64_t part, std::uint64_t whole) {
  return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

bool WriteAll(std::FILE* f, const std::string& s) {
  return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
}

bool ParseSize(const char* program, const char* text, std::uint64_t* size) {
  char* end = nullptr;
  *size = std::strtoull(text, &end, 10);
  if (!end || *end != '\0' || *size == 0) {
    std::fprintf(stderr, "%s: bad size '%s'\n", program, text);
    return false;
  }
  return true;
}

int ProseMain(int argc, char** argv) {
  using zv::bench::ProseForm;
  struct Output {
    Output(const char* o, ProseForm f) : option(o), form(f) {}
    const char* option;
    ProseForm form;
    const char* path = nullptr;
    std::FILE* file = nullptr;
    std::string bytes;
  };
  Output outputs[] = {{"--dos", ProseForm::DOS},
                      {"--windows", ProseForm::Windows},
                      {"--mac", ProseForm::Mac},
                      {"--utf8", ProseForm::UTF8},
                      {"--ss", ProseForm::Ss}};
  bool cp850 = false, any = false;
  std::uint64_t size = 256ull << 20;
  for (int i = 2; i < argc; ++i) {
    Output* named = nullptr;
    for (auto& o : outputs)
      if (std::strcmp(argv[i], o.option) == 0) named = &o;
    if (std::strcmp(argv[i], "--cp850") == 0) {
      cp850 = true;
    } else if (named && i + 1 < argc) {
      named->path = argv[++i];
      any = true;
    } else if (i + 1 == argc && argv[i][0] != '-') {
      if (!ParseSize(argv[0], argv[i], &size)) return 2;
    } else {
      any = false;
      break;
    }
  }
  if (!any) {
    std::fprintf(stderr,
                 "usage: %s --prose [--cp850] [--dos FILE] [--windows FILE] [--mac FILE] "
                 "[--utf8 FILE] [--ss FILE] [CHARS]\n",
                 argv[0]);
    return 2;
  }
  if (outputs[0].path && !cp850) {
    std::fprintf(stderr,
                 "%s: the DOS form needs --cp850 (code page 850 has no \u201E \u201C "
                 "\u2013 \u20AC)\n",
                 argv[0]);
    return 2;
  }
  for (auto& o : outputs) {
    if (o.path && !(o.file = std::fopen(o.path, "wb"))) {
      std::fprintf(stderr, "%s: cannot create %s: %s\n", argv[0], o.path, std::strerror(errno));
      return 1;
    }
  }

  zv::bench::ProseSource sentences(cp850 ? zv::bench::ProseRepertoire::Cp850
                                         : zv::bench::ProseRepertoire::Windows1252);
  std::uint64_t written = 0, specials = 0, others = 0;
  std::string sentence;
  bool ok = true;
  while (ok && written < size) {
    sentences.Next(sentence);
    std::size_t chars = zv::bench::Utf8Length(sentence);
    if (written + chars > size) {
      // The last sentence is cut to the exact number of characters.
      chars = static_cast<std::size_t>(size - written);
      sentence.resize(zv::bench::Utf8PrefixBytes(sentence, chars));
    }
    for (std::size_t i = 0; i < sentence.size();) {
      const char32_t cp = zv::bench::NextCodePoint(sentence, i);
      if (cp >= 0x80) ++(zv::bench::SsForm(cp) ? specials : others);
    }
    for (auto& o : outputs) {
      if (!o.file) continue;
      o.bytes.clear();
      char32_t missing = 0;
      if (!zv::bench::EncodeProse(sentence, o.form, o.bytes, &missing)) {
        std::fprintf(stderr, "%s: the prose has U+%04X, which the %s form lacks\n", argv[0],
                     static_cast<unsigned>(missing), o.option + 2);
        return 1;
      }
      ok = ok && WriteAll(o.file, o.bytes);
    }
    written += chars;
  }
  for (auto& o : outputs)
    if (o.file) ok = (std::fclose(o.file) == 0) & ok;
  if (!ok) {
    std::fprintf(stderr, "%s: write error: %s\n", argv[0], std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr,
               "%llu characters, %.2f %% non-ASCII in a code page: %.2f %% special letters, "
               "%.2f %% others\n",
               static_cast<unsigned long long>(written), Percent(specials + others, written),
               Percent(specials, written), Percent(others, written));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--prose") == 0) return ProseMain(argc, argv);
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
               static_cast<unsigned long long>(written), Percent(specials, written));
  return 0;
}
