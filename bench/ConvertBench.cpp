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

void Convert(benchmark::State& state, TextType from, TextType to) {
  const std::string src = GermanLikeText(from);
  std::vector<std::uint8_t> dest(2 * src.size() + 2);
  std::size_t umlauts = 0;
  for (char c : src) umlauts += LookupCodePage(from, static_cast<std::uint8_t>(c)) >= 0;
  for (auto _ : state) {
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                       static_cast<std::int32_t>(src.size()), from, dest.data(), to, 0, 0);
    if (job.Convert() != 1) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
  state.counters["umlaut_permille"] = 1000.0 * static_cast<double>(umlauts) / src.size();
}

void BM_DosToWindows(benchmark::State& state) { Convert(state, TextTypes::DOS, TextTypes::Windows); }
void BM_WindowsToSs(benchmark::State& state) {
  Convert(state, TextTypes::Windows, TextTypes::StandardSs);
}

BENCHMARK(BM_DosToWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsToSs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv

BENCHMARK_MAIN();
