// The 64-byte scan of the statistics steps: where candidate pairs begin and where bytes from
// 0x80 up stand. A plain version that every x86-64 (or any) processor runs, and one for
// processors with AVX2 in a translation unit of its own, chosen once when first asked for;
// both give the same masks.
#pragma once

#include <cstdint>

namespace zv::bulk {

struct StopMasks {
  std::uint64_t pairs;  // bit i: the statistics step offers the pair at p[i], p[i + 1]
  std::uint64_t high;   // bit i: p[i] is 0x80 or more
};

using StopScanFn = StopMasks (*)(const std::uint8_t* p);

// Both read p[0, 65).
StopMasks ScanStops64(const std::uint8_t* p);
StopMasks ScanStops64Avx2(const std::uint8_t* p);  // only where the processor has AVX2

// The fastest of them that this processor runs, or the one ZARVENDI_ENGINE_PATH forces.
StopScanFn BestStopScan();

}  // namespace zv::bulk
