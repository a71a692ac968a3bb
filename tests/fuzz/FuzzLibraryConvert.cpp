// Feeds arbitrary bytes through the library's zarvendi_convert_with_options on every path the
// engine can take (per step, portable, SSE2, AVX2 where the processor has it) and requires the
// same return code and the same bytes from all of them. The output buffer is followed by
// canary bytes that must stay untouched: either as large as the result can ever be, or exactly
// as large as a first call said it must be.
//
// The first two bytes choose the job: source and target type; the restore options, a word to
// keep, and the size of the output buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/EnginePath.h"
#include "engine/TextTypes.h"
#include "engine/capi/zarvendi.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr std::size_t kCanary = 16;
constexpr std::uint8_t kCanaryByte = 0xA5;

struct Result {
  int rc;
  std::vector<std::uint8_t> bytes;
};

Result Run(const std::uint8_t* src, std::size_t n, int from, int to, const zarvendi_options* options,
           bool exact) {
  std::size_t cap = static_cast<std::size_t>(zv::MaxGrowth(from, to)) * n;
  if (exact) {
    std::size_t needed = 0;
    const int rc = zarvendi_convert_with_options(src, n, from, to, options, nullptr, 0, &needed);
    if (rc != ZARVENDI_ERROR_OUTPUT_TOO_SMALL) return {rc, {}};
    Check(needed <= cap);
    cap = needed;
  }
  std::vector<std::uint8_t> out(cap + kCanary, kCanaryByte);
  std::size_t len = 0;
  const int rc = zarvendi_convert_with_options(src, n, from, to, options, out.data(), cap, &len);
  for (std::size_t i = cap; i < out.size(); ++i) Check(out[i] == kCanaryByte);
  if (rc != ZARVENDI_OK) return {rc, {}};
  Check(len <= cap);
  return {rc, std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr int kFrom[8] = {0, 1, 2, 3, 4, 5, 255, 3};
  const int from = kFrom[data[0] & 7];
  const int to = (data[0] >> 3) % 6;
  const char* keep[] = {"Michael"};
  const zarvendi_options options = {data[1] & 1, (data[1] >> 1) & 1, keep, (data[1] >> 2) & 1u};
  const bool exact = (data[1] & 8) != 0;
  const std::uint8_t* src = data + 2;
  const std::size_t n = size - 2;

  std::vector<zv::EnginePath> paths = {zv::EnginePath::Step, zv::EnginePath::Portable, zv::EnginePath::Sse2};
  if (__builtin_cpu_supports("avx2")) paths.push_back(zv::EnginePath::Avx2);
  Result first{};
  for (std::size_t k = 0; k < paths.size(); ++k) {
    zv::ForceEnginePath(paths[k]);
    const Result r = Run(src, n, from, to, &options, exact);
    if (k == 0) {
      first = r;
      continue;
    }
    Check(r.rc == first.rc);
    Check(r.bytes == first.bytes);
  }
  zv::ForceEnginePath(zv::EnginePath::Best);
  // Only a conversion out of UTF-8 (or of a text detected as such) into a code page can fail.
  if (first.rc != ZARVENDI_OK)
    Check(first.rc == ZARVENDI_ERROR_UNCONVERTIBLE && zv::IsCodePageType(to) && (from == 5 || from == 255));
  return 0;
}
