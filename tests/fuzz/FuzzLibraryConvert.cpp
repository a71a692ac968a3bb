// Feeds arbitrary bytes through the library's zarvendi_convert_text on every path the engine
// can take (per step, portable, SSE2, AVX2 where the processor has it) and requires the same
// return code and the same bytes from all of them, and output in UTF-8 that is valid UTF-8.
// The output buffer is followed by canary bytes that must stay untouched: either as large as
// the result can ever be, or exactly as large as a first call said it must be.
//
// The first three bytes choose the job: source and target type; the restore options, a word
// to keep, and the size of the output buffer; the encoding of a transliterated target, what
// becomes of unconvertible characters, the letters-only rule and repair.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/EnginePath.h"
#include "engine/TextTypes.h"
#include "engine/Utf8Validator.h"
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

Result Run(const std::uint8_t* src, std::size_t n, const zarvendi_conversion& c, bool exact) {
  std::size_t cap =
      zv::ConversionJob::OutputBound(c.src_type, c.dest_type, c.letters_only != 0,
                                     static_cast<zv::Unconvertible>(c.unconvertible), n);
  if (exact) {
    std::size_t needed = 0;
    const int rc = zarvendi_convert_text(src, n, &c, nullptr, 0, &needed);
    if (rc != ZARVENDI_ERROR_OUTPUT_TOO_SMALL) return {rc, {}};
    Check(needed <= cap);
    cap = needed;
  }
  std::vector<std::uint8_t> out(cap + kCanary, kCanaryByte);
  std::size_t len = 0;
  const int rc = zarvendi_convert_text(src, n, &c, out.data(), cap, &len);
  for (std::size_t i = cap; i < out.size(); ++i) Check(out[i] == kCanaryByte);
  if (rc != ZARVENDI_OK) return {rc, {}};
  Check(len <= cap);
  return {rc,
          std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  constexpr int kFrom[8] = {0, 1, 2, 3, 4, 5, 255, 3};
  const int from = kFrom[data[0] & 7];
  const int to = (data[0] >> 3) % 6;
  const char* keep[] = {"Michael"};
  const zarvendi_options options = {data[1] & 1, (data[1] >> 1) & 1, keep, (data[1] >> 2) & 1u,
                                    (data[1] >> 4) & 1};
  const bool exact = (data[1] & 8) != 0;
  zarvendi_conversion c{};
  c.src_type = from;
  c.dest_type = to;
  c.restore = &options;
  c.dest_encoding = data[2] % 5;
  c.unconvertible = (data[2] / 5) % 3;
  c.letters_only = (data[2] / 15) % 2;
  c.repair = (data[2] / 30) % 2;
  const std::uint8_t* src = data + 3;
  const std::size_t n = size - 3;

  std::vector<zv::EnginePath> paths = {zv::EnginePath::Step, zv::EnginePath::Portable,
                                       zv::EnginePath::Sse2};
  if (__builtin_cpu_supports("avx2")) paths.push_back(zv::EnginePath::Avx2);
  Result first{};
  for (std::size_t k = 0; k < paths.size(); ++k) {
    zv::ForceEnginePath(paths[k]);
    const Result r = Run(src, n, c, exact);
    if (k == 0) {
      first = r;
      continue;
    }
    Check(r.rc == first.rc);
    Check(r.bytes == first.bytes);
  }
  zv::ForceEnginePath(zv::EnginePath::Best);
  // A text fails only on a character, on mixed encodings, as a binary file, or (detected) as
  // one that no German form explains.
  if (first.rc != ZARVENDI_OK)
    Check(first.rc == ZARVENDI_ERROR_UNCONVERTIBLE || first.rc == ZARVENDI_ERROR_MIXED ||
          first.rc == ZARVENDI_ERROR_BINARY ||
          (first.rc == ZARVENDI_ERROR_UNKNOWN_ENCODING && from == 255));
  // What is written in UTF-8 is UTF-8.
  const bool intoUtf8 = to == 5 || ((to == 2 || to == 3) &&
                                    c.dest_encoding == ZARVENDI_ENCODING_UTF8 && !c.letters_only);
  if (first.rc == ZARVENDI_OK && intoUtf8) {
    zv::Utf8Validator v;
    v.Feed(first.bytes.data(), first.bytes.size());
    v.Finish();
    Check(v.Valid());
  }
  return 0;
}
