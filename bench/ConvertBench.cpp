// Conversion speed in memory mode over a generated 64 MiB German-like text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The text in representation `type`: a code page directly, a transliteration by converting
// the Windows text.
const std::string& TextIn(TextType type) {
  static std::string texts[5];
  std::string& t = texts[type];
  if (t.empty()) {
    if (IsCodePageType(type)) {
      t = GermanLikeText(type);
    } else {
      const std::string& win = TextIn(TextTypes::Windows);
      std::vector<std::uint8_t> out(2 * win.size() + 2);
      CTextConverter job(reinterpret_cast<const std::uint8_t*>(win.data()),
                         static_cast<std::int32_t>(win.size()), TextTypes::Windows, out.data(), type, 0, 0);
      job.Convert();
      t.assign(reinterpret_cast<const char*>(out.data()), job.BytesWritten());
    }
  }
  return t;
}

// Converts the text of type `from` (or, for 255, the text of type `textType` with
// autodetection) to `to`; `reference` selects the plain per-step driver.
void Convert(benchmark::State& state, TextType textType, TextType from, TextType to, bool reference) {
  const std::string& src = TextIn(textType);
  std::vector<std::uint8_t> dest(2 * src.size() + 2);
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

void BM_DosToWindows(benchmark::State& s) { Convert(s, 0, 0, 1, false); }
void BM_DosToWindows_PerStep(benchmark::State& s) { Convert(s, 0, 0, 1, true); }
void BM_WindowsToSs(benchmark::State& s) { Convert(s, 1, 1, 3, false); }
void BM_WindowsToSs_PerStep(benchmark::State& s) { Convert(s, 1, 1, 3, true); }
void BM_SsToWindows(benchmark::State& s) { Convert(s, 3, 3, 1, false); }
void BM_SsToWindows_PerStep(benchmark::State& s) { Convert(s, 3, 3, 1, true); }
void BM_SzToDos(benchmark::State& s) { Convert(s, 2, 2, 0, false); }
void BM_AutoDosToWindows(benchmark::State& s) { Convert(s, 0, TextTypes::Autodetect, 1, false); }
void BM_AutoSsToWindows(benchmark::State& s) { Convert(s, 3, TextTypes::Autodetect, 1, false); }

BENCHMARK(BM_DosToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosToWindows_PerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsToSs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsToSs_PerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsToWindows_PerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzToDos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoDosToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoSsToWindows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv

BENCHMARK_MAIN();
