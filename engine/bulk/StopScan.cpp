#include "engine/bulk/StopScan.h"

#include "engine/bulk/BulkScan.h"

namespace zv::bulk {

StopMasks ScanStops64(const std::uint8_t* p) {
  StopMasks m{0, 0};
  for (int k = 0; k < 4; ++k) {
    m.pairs |= static_cast<std::uint64_t>(CandidateMask(p + 16 * k, TextTypes::Autodetect))
               << (16 * k);
    m.high |= static_cast<std::uint64_t>(HighBytes(p + 16 * k)) << (16 * k);
  }
  return m;
}

StopScanFn BestStopScan() {
#if defined(ZARVENDI_HAVE_AVX2_SCAN)
  // The AVX2 scan where the processor has it, unless another path is forced.
  return RunningEnginePath() == EnginePath::Avx2 ? ScanStops64Avx2 : ScanStops64;
#else
  return ScanStops64;
#endif
}

}  // namespace zv::bulk
