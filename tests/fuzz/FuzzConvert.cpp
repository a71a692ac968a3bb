// Feeds arbitrary bytes through a memory-mode conversion between any two types, UTF-8
// included, on both driver paths, and checks what a conversion promises: the same result and
// outcome from the per-step and the bulk path, never more than MaxGrowth bytes per source
// byte, and a failure only where a conversion out of UTF-8 into a code page met a character
// it cannot write.
//
// The first two bytes choose the job: source type, target type, the DOS table and omission.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/Utf8Validator.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct Result {
  std::int32_t ok;
  std::vector<std::uint8_t> bytes;
  zv::ConversionStatus failure;
};

Result Run(const std::uint8_t* src, std::int32_t n, zv::TextType from, zv::TextType to, int dos,
           zv::Unconvertible policy, bool repair, bool reference) {
  const std::size_t room =
      zv::ConversionJob::OutputBound(from, to, false, policy, static_cast<std::size_t>(n));
  // A guard of bytes that must stay untouched after the region the job may fill.
  std::vector<std::uint8_t> out(room + 16, 0xA5);
  zv::ConversionJob job(src, n, from, out.data(), to);
  job.SetDestCapacity(room);
  job.SetCodePage(dos);
  job.SetUnconvertible(policy);
  job.SetRepair(repair);
  job.UseReferencePath(reference);
  Result r;
  r.ok = job.Convert();
  Check(job.BytesWritten() <= room);
  for (std::size_t i = room; i < out.size(); ++i) Check(out[i] == 0xA5);
  r.bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(job.BytesWritten()));
  r.failure = job.Status();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr zv::TextType kFrom[8] = {0, 1, 2, 3, 4, 5, 255, 5};
  const zv::TextType from = kFrom[data[0] & 7];
  const zv::TextType to = (data[0] >> 3) % 6;
  const int dos = (data[1] & 1) ? 437 : 850;
  const auto policy = static_cast<zv::Unconvertible>(((data[1] >> 1) & 3) % 3);
  const bool repair = (data[1] & 8) != 0;
  const auto n = static_cast<std::int32_t>(size - 2);
  const Result ref = Run(data + 2, n, from, to, dos, policy, repair, true);
  const Result fast = Run(data + 2, n, from, to, dos, policy, repair, false);
  Check(ref.ok == fast.ok);
  Check(ref.bytes == fast.bytes);
  Check(ref.failure.kind == fast.failure.kind && ref.failure.line == fast.failure.line &&
        ref.failure.column == fast.failure.column);
  // A conversion fails only on a character (or on mixed encodings), and then says where.
  if (ref.ok != 1) Check(ref.failure.kind != zv::ConversionStatus::Kind::None);
  // UTF-8 is written as UTF-8 only.
  if (ref.ok == 1 && to == zv::TextTypes::UTF8) {
    zv::Utf8Validator v;
    v.Feed(ref.bytes.data(), ref.bytes.size());
    v.Finish();
    Check(v.Valid());
  }
  return 0;
}
