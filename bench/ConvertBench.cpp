// Conversion speed in memory mode over generated 64 MiB German-like texts: letters drawn
// one by one by their frequency (no word comes twice, the hardest case for the rules),
// sentences from a fixed vocabulary (words repeat, as in natural text), and prose made of those
// sentences with loan words, quotation marks and dashes for the conversions to and from UTF-8.
// The prose cases (BM_Prose_...) run once more on real German prose (BM_Real_...) when
// ZARVENDI_REAL_PROSE names a folder that bench/realprose.sh has written: the generated prose
// has a few hundred distinct words only, so the remembered verdicts answer almost every pair.
// BM_Prose_Repair... and BM_Real_Repair... repair that prose damaged through utf8>windows.
// BM_Prose_Probe_FORM and BM_Real_Probe_FORM time the look at the encoding alone (with the damage
// look in its pass), _Plain its byte-by-byte reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/ProseText.h"
#include "bench/WordText.h"
#include "engine/ConversionJob.h"
#include "engine/Detection.h"
#include "engine/EncodingProbe.h"
#include "engine/MangleProbe.h"
#include "engine/MangleRepair.h"

namespace zv {
namespace {

constexpr std::size_t kTextSize = 64u << 20;

// Letters drawn by rough German frequency; about one byte in a hundred is one of the seven
// special letters, in the code page asked for. A fixed-seed generator makes every run
// convert the same text.
std::string GermanLikeText(TextType codePage) {
  static const char kLetters[] =
      "eeeeeeennnnnniiiiisssssrrrrraaaaatttttddddhhhhuuuulllcccggmmo"
      "obwfkzpv";
  const std::uint8_t* row = CodePageRow(codePage);
  std::uint64_t state = 0x5A4756454E4449ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  };
  std::string text;
  text.reserve(kTextSize);
  std::size_t word = 0;
  while (text.size() < kTextSize) {
    const std::uint32_t r = next() % 1000;
    if (r < 10) {
      text += static_cast<char>(row[next() % 7]);
    } else if (word > 2 && r < 160) {
      text += (r < 150) ? ' ' : (r < 155 ? '\n' : ',');
      word = 0;
      continue;
    } else if (word == 0 && r < 300) {
      text += static_cast<char>('A' + next() % 26);
    } else {
      text += kLetters[next() % (sizeof kLetters - 1)];
    }
    ++word;
  }
  text.resize(kTextSize);
  return text;
}

std::string WordText() {
  bench::SentenceSource sentences;
  std::string text;
  std::string sentence;
  text.reserve(kTextSize + 256);
  while (text.size() < kTextSize) {
    sentences.Next(sentence);
    text += sentence;
  }
  text.resize(kTextSize);
  return text;
}

enum class Kind { Letters, Words };

std::string Converted(const std::string& text, TextType from, TextType to) {
  std::vector<std::uint8_t> out(2 * text.size() + 2);
  ConversionJob job(reinterpret_cast<const std::uint8_t*>(text.data()),
                    static_cast<std::int32_t>(text.size()), from, out.data(), to);
  job.Convert();
  return std::string(reinterpret_cast<const char*>(out.data()), job.BytesWritten());
}

// The text of a kind in representation `type`, made from its Windows text when needed.
const std::string& TextIn(TextType type, Kind kind = Kind::Letters) {
  static std::string texts[2][5];
  std::string& t = texts[kind == Kind::Words][type];
  if (t.empty()) {
    if (kind == Kind::Words)
      t = type == TextTypes::Windows
              ? WordText()
              : Converted(TextIn(TextTypes::Windows, kind), TextTypes::Windows, type);
    else
      t = IsCodePageType(type) ? GermanLikeText(type)
                               : Converted(TextIn(TextTypes::Windows), TextTypes::Windows, type);
  }
  return t;
}

// Prose of kTextSize characters in `form`: with the characters that code page 850 has for the
// DOS form, with „ “ – € for the others. Made without the engine.
const std::string& ProseIn(bench::ProseForm form) {
  static std::map<bench::ProseForm, std::string> texts;
  std::string& t = texts[form];
  if (t.empty()) {
    bench::ProseSource sentences(form == bench::ProseForm::DOS
                                     ? bench::ProseRepertoire::Cp850
                                     : bench::ProseRepertoire::Windows1252);
    std::string utf8, sentence;
    std::size_t chars = 0;
    while (chars < kTextSize) {
      sentences.Next(sentence);
      utf8 += sentence;
      chars += bench::Utf8Length(sentence);
    }
    utf8.resize(bench::Utf8PrefixBytes(utf8, kTextSize));
    t.reserve(utf8.size());
    bench::EncodeProse(utf8, form, t);
  }
  return t;
}

// The forms of prose that the prose cases convert; the names are those of the files of
// bench/realprose.sh (real-NAME.txt).
enum class Form { DOS, Windows, Mac, UTF8, SsUtf8, SsWindows, SsAscii };
constexpr const char* kFormName[] = {"dos",     "windows",    "mac",     "utf8",
                                     "ss-utf8", "ss-windows", "ss-ascii"};

// The generated prose in `form`: the ss transliteration also in Windows-1252, and its lines
// that are pure ASCII repeated to kTextSize bytes.
const std::string& GeneratedProse(Form form) {
  static std::map<Form, std::string> texts;
  switch (form) {
    case Form::DOS: return ProseIn(bench::ProseForm::DOS);
    case Form::Windows: return ProseIn(bench::ProseForm::Windows);
    case Form::Mac: return ProseIn(bench::ProseForm::Mac);
    case Form::UTF8: return ProseIn(bench::ProseForm::UTF8);
    case Form::SsUtf8: return ProseIn(bench::ProseForm::Ss);
    default: break;
  }
  std::string& t = texts[form];
  if (t.empty()) {
    const std::string& ss = ProseIn(bench::ProseForm::Ss);
    if (form == Form::SsWindows) {
      bench::EncodeProse(ss, bench::ProseForm::Windows, t);
    } else {
      std::string ascii;
      for (std::size_t start = 0, end; start < ss.size(); start = end) {
        end = ss.find('\n', start);
        end = end == std::string::npos ? ss.size() : end + 1;
        bool plain = true;
        for (std::size_t k = start; k < end && plain; ++k)
          plain = static_cast<unsigned char>(ss[k]) < 0x80;
        if (plain) ascii.append(ss, start, end - start);
      }
      while (!ascii.empty() && t.size() < kTextSize) t += ascii;
    }
  }
  return t;
}

// The real prose in `form` from the folder `dir`, or an empty string when it has no such file.
const std::string& RealProse(const std::string& dir, Form form) {
  static std::map<Form, std::string> texts;
  std::string& t = texts[form];
  if (t.empty()) {
    std::ifstream in(dir + "/real-" + kFormName[static_cast<int>(form)] + ".txt", std::ios::binary);
    t.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return t;
}

// Converts `src` from `from` to `to` in memory mode; `reference` selects the plain per-step
// driver.
void ConvertText(benchmark::State& state, const std::string& src, TextType from, TextType to,
                 bool reference) {
  if (src.empty() || src.size() > 0x7FFFFFFF / 4) {
    state.SkipWithError("no text (or larger than 512 MiB)");
    return;
  }
  // Autodetection may find a code page, which grows the most.
  const TextType growthFrom = from == TextTypes::Autodetect ? TextTypes::DOS : from;
  std::vector<std::uint8_t> dest(MaxGrowth(growthFrom, to) * src.size() + 2);
  for (auto _ : state) {
    ConversionJob job(reinterpret_cast<const std::uint8_t*>(src.data()),
                      static_cast<std::int32_t>(src.size()), from, dest.data(), to);
    job.UseReferencePath(reference);
    if (job.Convert() != 1) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

// Converts the text of type `from` (or, for 255, the text of type `textType` with
// autodetection) to `to`; `reference` selects the plain per-step driver.
void Convert(benchmark::State& state, TextType textType, TextType from, TextType to, bool reference,
             Kind kind = Kind::Letters) {
  ConvertText(state, TextIn(textType, kind), from, to, reference);
}

void BM_DosToWindows(benchmark::State& s) { Convert(s, 0, 0, 1, false); }
void BM_DosToWindows_PerStep(benchmark::State& s) { Convert(s, 0, 0, 1, true); }
void BM_WindowsToSs(benchmark::State& s) { Convert(s, 1, 1, 3, false); }
void BM_WindowsToSs_PerStep(benchmark::State& s) { Convert(s, 1, 1, 3, true); }
void BM_SsToWindows(benchmark::State& s) { Convert(s, 3, 3, 1, false); }
void BM_SsToWindows_PerStep(benchmark::State& s) { Convert(s, 3, 3, 1, true); }
void BM_SzToDos(benchmark::State& s) { Convert(s, 2, 2, 0, false); }
void BM_AutoDosToWindows(benchmark::State& s) { Convert(s, 0, TextTypes::Autodetect, 1, false); }
void BM_AutoSsToWindows(benchmark::State& s) { Convert(s, 3, TextTypes::Autodetect, 1, false); }
void BM_Words_DosToWindows(benchmark::State& s) { Convert(s, 0, 0, 1, false, Kind::Words); }
void BM_Words_SsToWindows(benchmark::State& s) { Convert(s, 3, 3, 1, false, Kind::Words); }
void BM_Words_SsToWindows_PerStep(benchmark::State& s) { Convert(s, 3, 3, 1, true, Kind::Words); }
void BM_Words_AutoDosToWindows(benchmark::State& s) {
  Convert(s, 0, TextTypes::Autodetect, 1, false, Kind::Words);
}
void BM_Words_AutoSsToWindows(benchmark::State& s) {
  Convert(s, 3, TextTypes::Autodetect, 1, false, Kind::Words);
}
// The statistics pass alone, on the DOS word text.
void BM_Words_StatisticsDos(benchmark::State& state) {
  const std::string& src = TextIn(TextTypes::DOS, Kind::Words);
  std::uint8_t unused = 0;  // a memory job needs a target, though this pass writes nothing
  for (auto _ : state) {
    ConversionJob job(reinterpret_cast<const std::uint8_t*>(src.data()),
                      static_cast<std::int32_t>(src.size()), TextTypes::Autodetect, &unused,
                      TextTypes::Windows);
    if (job.CollectStatistics(nullptr) != 1) state.SkipWithError("statistics failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

BENCHMARK(BM_DosToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosToWindows_PerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsToSs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsToSs_PerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsToWindows_PerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToDos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoDosToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoSsToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_DosToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_SsToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_SsToWindows_PerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_AutoDosToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_AutoSsToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_StatisticsDos)->Unit(benchmark::kMillisecond);

// The prose cases, on generated and on real prose. Between a code page and UTF-8 every
// character converts; between UTF-8 and a transliteration only the seven letters.
// SsToWindows_SameText converts the UTF-8 ss text that SsToUtf8 takes, SsToWindows its
// Windows-1252 form; SsAscii the lines of it that are pure ASCII. -f auto on each form beside
// its fixed type.
struct ProseCase {
  const char* name;
  Form form;
  TextType from;
  TextType to;
};
constexpr TextType kDos = TextTypes::DOS, kWin = TextTypes::Windows, kMac = TextTypes::MacOS,
                   kUtf8 = TextTypes::UTF8, kSs = TextTypes::StandardSs,
                   kAuto = TextTypes::Autodetect;
constexpr ProseCase kProseCases[] = {
    {"DosToUtf8", Form::DOS, kDos, kUtf8},
    {"Utf8ToWindows", Form::UTF8, kUtf8, kWin},
    {"Utf8ToSs", Form::UTF8, kUtf8, kSs},
    {"SsToUtf8", Form::SsUtf8, kSs, kUtf8},
    {"SsToWindows_SameText", Form::SsUtf8, kSs, kWin},
    {"SsToWindows", Form::SsWindows, kSs, kWin},
    {"SsAsciiToUtf8", Form::SsAscii, kSs, kUtf8},
    {"SsAsciiToWindows", Form::SsAscii, kSs, kWin},
    {"DosToWindows", Form::DOS, kDos, kWin},
    {"WindowsToDos", Form::Windows, kWin, kDos},
    {"DosToMac", Form::DOS, kDos, kMac},
    {"MacToDos", Form::Mac, kMac, kDos},
    {"WindowsToMac", Form::Windows, kWin, kMac},
    {"MacToWindows", Form::Mac, kMac, kWin},
    {"AutoDosToWindows", Form::DOS, kAuto, kWin},
    {"AutoWindowsToDos", Form::Windows, kAuto, kDos},
    {"AutoMacToWindows", Form::Mac, kAuto, kWin},
    {"AutoUtf8ToWindows", Form::UTF8, kAuto, kWin},
    {"AutoSsUtf8ToUtf8", Form::SsUtf8, kAuto, kUtf8},
    {"AutoSsWindowsToWindows", Form::SsWindows, kAuto, kWin},
    {"AutoSsAsciiToWindows", Form::SsAscii, kAuto, kWin},
};

// The prose damaged as a program does that reads its UTF-8 as Windows-1252 and saves what it
// saw (utf8>windows), and its repair: the whole text at once (MangleRepair::Run, the plain
// account, as for a text in memory) and in 64 KiB pieces (as a file is read).
std::string DamagedUtf8(const std::string& good) {
  std::string damaged;
  damaged.reserve(good.size() * 2);
  for (const char c : good) {
    const auto b = static_cast<std::uint8_t>(c);
    const char32_t shown = b >= 0x80 && b < 0xA0 && bench::kWindows1252High[b - 0x80] != 0
                               ? bench::kWindows1252High[b - 0x80]
                               : b;
    bench::AppendUtf8(damaged, shown);
  }
  return damaged;
}

void Repair(benchmark::State& state, const std::string& good, bool inPieces) {
  const std::string damaged = DamagedUtf8(good);
  std::size_t chain = 0;
  while (MangleChainName(static_cast<std::int32_t>(chain)) != "utf8>windows") ++chain;
  const auto* p = reinterpret_cast<const std::uint8_t*>(damaged.data());
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    MangleRepair repair(chain);
    if (!inPieces) {
      repair.Run(p, damaged.size(), out);
    } else {
      constexpr std::size_t kPiece = 1 << 16;
      repair.Begin();
      for (std::size_t at = 0; at < damaged.size(); at += kPiece) {
        out.clear();
        repair.Feed(p + at, std::min(kPiece, damaged.size() - at), out);
      }
      repair.Finish(out);
    }
    if (repair.LinesRepaired() == 0) state.SkipWithError("nothing repaired");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * damaged.size()));
}

// The look at the encoding alone (what -f auto and --detect read the text for first), with the
// damage look in its pass, over `src` in pieces of a conversion's reads; `plain`: the
// byte-by-byte reference look.
void ProbeText(benchmark::State& state, const std::string& src, bool plain) {
  if (src.empty()) {
    state.SkipWithError("no text");
    return;
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(src.data());
  constexpr auto kPiece = static_cast<std::size_t>(ConversionJob::kMaxTransfer);
  for (auto _ : state) {
    EncodingProbe probe;
    MangleProbe damage;
    probe.UsePlainScan(plain);
    probe.LookForDamage(&damage);
    for (std::size_t at = 0; at < src.size(); at += kPiece)
      probe.Feed(p + at, std::min(kPiece, src.size() - at));
    probe.Finish();
    damage.Finish();
    benchmark::DoNotOptimize(probe.Valid());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void RegisterProseCases() {
  const char* real = std::getenv("ZARVENDI_REAL_PROSE");
  if (!real || !*real)
    std::fprintf(stderr,
                 "ZARVENDI_REAL_PROSE is not set: no BM_Real_ cases "
                 "(bench/realprose.sh DIR SIZE writes the texts)\n");
  for (const ProseCase& c : kProseCases) {
    benchmark::RegisterBenchmark(
        (std::string("BM_Prose_") + c.name).c_str(),
        [c](benchmark::State& s) { ConvertText(s, GeneratedProse(c.form), c.from, c.to, false); })
        ->Unit(benchmark::kMillisecond);
    if (real && *real)
      benchmark::RegisterBenchmark((std::string("BM_Real_") + c.name).c_str(),
                                   [c, dir = std::string(real)](benchmark::State& s) {
                                     ConvertText(s, RealProse(dir, c.form), c.from, c.to, false);
                                   })
          ->Unit(benchmark::kMillisecond);
  }
  for (const bool inPieces : {false, true}) {
    const std::string name = inPieces ? "RepairInPieces" : "RepairWhole";
    benchmark::RegisterBenchmark(("BM_Prose_" + name).c_str(), [inPieces](benchmark::State& s) {
      Repair(s, GeneratedProse(Form::UTF8), inPieces);
    })->Unit(benchmark::kMillisecond);
    if (real && *real)
      benchmark::RegisterBenchmark(("BM_Real_" + name).c_str(), [inPieces, dir = std::string(real)](
                                                                    benchmark::State& s) {
        Repair(s, RealProse(dir, Form::UTF8), inPieces);
      })->Unit(benchmark::kMillisecond);
  }
  for (Form form : {Form::DOS, Form::Windows, Form::Mac, Form::UTF8}) {
    for (bool plain : {false, true}) {
      const std::string name =
          std::string("_Probe_") + kFormName[static_cast<int>(form)] + (plain ? "_Plain" : "");
      benchmark::RegisterBenchmark(("BM_Prose" + name).c_str(), [form, plain](benchmark::State& s) {
        ProbeText(s, GeneratedProse(form), plain);
      })->Unit(benchmark::kMillisecond);
      if (real && *real)
        benchmark::RegisterBenchmark(("BM_Real" + name).c_str(), [form, plain,
                                                                  dir = std::string(real)](
                                                                     benchmark::State& s) {
          ProbeText(s, RealProse(dir, form), plain);
        })->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace zv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zv::RegisterProseCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
