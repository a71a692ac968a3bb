// Conversion speed in memory mode over generated 64 MiB German-like texts: letters drawn
// one by one by their frequency (no word comes twice, the hardest case for the rules),
// sentences from a fixed vocabulary (words repeat, as in natural text), and prose made of those
// sentences with loan words, quotation marks and dashes for the conversions to and from UTF-8.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/ProseText.h"
#include "bench/WordText.h"
#include "engine/TextConverter.h"

namespace zv {
namespace {

constexpr std::size_t kTextSize = 64u << 20;

// Letters drawn by rough German frequency; about one byte in a hundred is one of the seven
// special letters, in the code page asked for. A fixed-seed generator makes every run
// convert the same text.
std::string GermanLikeText(TextType codePage) {
  static const char kLetters[] = "eeeeeeennnnnniiiiisssssrrrrraaaaatttttddddhhhhuuuulllcccggmmo"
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
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<std::int32_t>(text.size()), from, out.data(), to, 0, 0);
  job.Convert();
  return std::string(reinterpret_cast<const char*>(out.data()), job.BytesWritten());
}

// The text of a kind in representation `type`, made from its Windows text when needed.
const std::string& TextIn(TextType type, Kind kind = Kind::Letters) {
  static std::string texts[2][5];
  std::string& t = texts[kind == Kind::Words][type];
  if (t.empty()) {
    if (kind == Kind::Words)
      t = type == TextTypes::Windows ? WordText() : Converted(TextIn(TextTypes::Windows, kind), TextTypes::Windows, type);
    else
      t = IsCodePageType(type) ? GermanLikeText(type) : Converted(TextIn(TextTypes::Windows), TextTypes::Windows, type);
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

// Converts `src` from `from` to `to` in memory mode; `reference` selects the plain per-step
// driver.
void ConvertText(benchmark::State& state, const std::string& src, TextType from, TextType to,
                 bool reference) {
  // Autodetection may find a code page, which grows the most.
  const TextType growthFrom = from == TextTypes::Autodetect ? TextTypes::DOS : from;
  std::vector<std::uint8_t> dest(MaxGrowth(growthFrom, to) * src.size() + 2);
  for (auto _ : state) {
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                       static_cast<std::int32_t>(src.size()), from, dest.data(), to, 0, 0);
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

// Converts the prose in `form` from `from` (255: autodetection) to `to`.
void ConvertProse(benchmark::State& state, bench::ProseForm form, TextType from, TextType to) {
  ConvertText(state, ProseIn(form), from, to, false);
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
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                       static_cast<std::int32_t>(src.size()), TextTypes::Autodetect, &unused,
                       TextTypes::Windows, 0, 0);
    if (job.CollectStatistics(nullptr) != 1) state.SkipWithError("statistics failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

// Between a code page and UTF-8 every character converts; between UTF-8 and a
// transliteration only the seven letters. SsToWindows on the same text as SsToUtf8 shows what
// a UTF-8 target costs over a code page.
void BM_Prose_DosToUtf8(benchmark::State& s) {
  ConvertProse(s, bench::ProseForm::DOS, TextTypes::DOS, TextTypes::UTF8);
}
void BM_Prose_Utf8ToWindows(benchmark::State& s) {
  ConvertProse(s, bench::ProseForm::UTF8, TextTypes::UTF8, TextTypes::Windows);
}
void BM_Prose_SsToUtf8(benchmark::State& s) {
  ConvertProse(s, bench::ProseForm::Ss, TextTypes::StandardSs, TextTypes::UTF8);
}
void BM_Prose_SsToWindows(benchmark::State& s) {
  ConvertProse(s, bench::ProseForm::Ss, TextTypes::StandardSs, TextTypes::Windows);
}
void BM_Prose_Utf8ToSs(benchmark::State& s) {
  ConvertProse(s, bench::ProseForm::UTF8, TextTypes::UTF8, TextTypes::StandardSs);
}
void BM_Prose_AutoUtf8ToWindows(benchmark::State& s) {
  ConvertProse(s, bench::ProseForm::UTF8, TextTypes::Autodetect, TextTypes::Windows);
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
BENCHMARK(BM_Prose_DosToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose_Utf8ToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose_SsToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose_SsToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose_Utf8ToSs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose_AutoUtf8ToWindows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv

BENCHMARK_MAIN();
