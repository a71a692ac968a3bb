// The 64-byte scan of the statistics steps: the plain version and the AVX2 one give the masks
// that the byte-by-byte definition gives, for every pair of byte values at the lanes where the
// vector halves meet and for random text.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/bulk/BulkScan.h"
#include "engine/bulk/StopScan.h"

namespace zv::bulk {
namespace {

StopMasks ByteByByte(const std::uint8_t* p) {
  StopMasks m{0, 0};
  for (int i = 0; i < 64; ++i) {
    if (IsCountCandidate(p[i], p[i + 1])) m.pairs |= std::uint64_t{1} << i;
    if (p[i] >= 0x80) m.high |= std::uint64_t{1} << i;
  }
  return m;
}

std::vector<StopScanFn> Scanners() {
  std::vector<StopScanFn> scans{ScanStops64};
#if defined(ZARVENDI_HAVE_AVX2_SCAN)
  if (__builtin_cpu_supports("avx2")) scans.push_back(ScanStops64Avx2);
#endif
  return scans;
}

void ExpectSameMasks(const std::uint8_t* p) {
  const StopMasks want = ByteByByte(p);
  for (StopScanFn scan : Scanners()) {
    const StopMasks got = scan(p);
    ASSERT_EQ(got.pairs, want.pairs);
    ASSERT_EQ(got.high, want.high);
  }
}

TEST(StopScan, EveryBytePairAtTheBorders) {
  std::vector<std::uint8_t> block(65, 'x');
  for (int lane : {0, 14, 15, 16, 31, 32, 47, 62, 63}) {
    for (int b0 = 0; b0 < 256; ++b0) {
      for (int b1 = 0; b1 < 256; ++b1) {
        block[lane] = static_cast<std::uint8_t>(b0);
        block[lane + 1] = static_cast<std::uint8_t>(b1);
        ExpectSameMasks(block.data());
      }
      block[lane + 1] = 'x';
    }
    block[lane] = 'x';
  }
}

TEST(StopScan, RandomText) {
  std::mt19937 rng(64);
  const char kLetters[] = "aeiousszzAOUEx \x81\x84\xe1\xe4\xfc";
  std::vector<std::uint8_t> block(65);
  for (int round = 0; round < 20000; ++round) {
    for (auto& b : block)
      b = round % 2 ? static_cast<std::uint8_t>(rng())
                    : static_cast<std::uint8_t>(kLetters[rng() % (sizeof kLetters - 1)]);
    ExpectSameMasks(block.data());
  }
}

}  // namespace
}  // namespace zv::bulk
