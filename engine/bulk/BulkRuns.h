// The bulk runs of a job: many steps at once over the job's two queues, with exactly the
// bytes, counts and last-step record that single steps would give. Runs of bytes that no rule
// needs to see move in one go; each candidate pair gets the verdict remembered for its word,
// or asks the job, which alone knows the rules' view and the restore options.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/ByteQueue.h"
#include "engine/CancelFlag.h"
#include "engine/CodePageForms.h"
#include "engine/CodePageTable.h"
#include "engine/StepRecord.h"
#include "engine/TextTypes.h"
#include "engine/Utf8Emitter.h"
#include "engine/Utf8Validator.h"
#include "engine/bulk/CountSpan.h"
#include "engine/bulk/PartCounter.h"
#include "engine/bulk/VerdictCache.h"
#include "engine/restore/PairSteps.h"

namespace zv::bulk {

// What only the job can answer: the verdict on the pair at the front of its input queue, with
// the queues and the record as single steps would leave them.
class PairJudge {
 public:
  virtual PairVerdict JudgeConvertPair() = 0;
  virtual PairCount JudgeCountPair() = 0;

 protected:
  ~PairJudge() = default;
};

class BulkRuns {
 public:
  // Bytes that a run may write past its end: the rest of a four-byte form and the overshoot
  // of CopyWithSlack. `flushThreshold`: a run stops right after the step that brings `out`
  // to it.
  static constexpr std::int32_t kCopySlack = 32;

  BulkRuns(CByteQueue& in, CByteQueue& out, StepRecord& record, PairJudge& judge,
           std::int32_t flushThreshold);

  // Before a conversion pass from `src` into `dest`. `forms` are the target forms of the
  // bytes of a code-page source (else null); `emitter` writes the characters of a UTF-8
  // source and, with `trackPosition`, follows where a code-page source stands, for the
  // message about a character that the target lacks; `anyCase`: pairs in capitals are
  // candidates too; `keepAddresses`: the pairs of addresses and file names stay
  // (AddressToken), whatever verdict their word has.
  void BeginConversion(TextType src, TextType dest, const CodePageForms* forms,
                       Utf8Emitter* emitter, bool trackPosition, bool anyCase, bool keepAddresses);
  // Before a statistics pass.
  void BeginStatistics();

  // The conversion steps over up to maxTake bytes of the input: code-page bytes go through
  // their target forms (a byte whose character the target lacks ends the run before it, for
  // the single step to report), a transliterated source is copied up to each candidate pair, a
  // UTF-8 source goes character by character where it is not ASCII. Stops once maxTake
  // bytes are taken or right after the step that brings the output to the flush threshold;
  // a UTF-8 character on which the conversion fails ends the run before it, for the single
  // step to report. Returns the bytes taken (0: make a single step).
  std::int32_t Convert(std::int32_t maxTake);

  // The statistics steps over up to maxTake bytes: every byte moves unchanged to the output,
  // and the counts go to `counts`, the UTF-8 evidence to `evidence`. Returns the bytes taken.
  std::int32_t Count(std::int32_t maxTake, Counts& counts, Utf8Validator& evidence);

  // The statistics pass over a whole source of `total` bytes in parts, counted on two
  // threads from a source that can be read at any offset. -1 when that cannot be done (a
  // small source, one processor, a source that cannot be read as far as its size says, no
  // place to divide at): nothing was counted then. Otherwise 1 when the whole source was
  // counted, 0 when `flag` cancelled it; `counts` and `evidence` then hold what was counted.
  std::int32_t CountInParts(const PartCounter::ReadAtFn& readAt, std::uint64_t total, TextType dest,
                            CancelFlag* flag, Counts& counts, Utf8Validator& evidence);

  // A pass over at least this many bytes is worth counting in parts.
  static constexpr std::uint64_t kPartsMinimum = 1u << 20;

 private:
  std::int32_t Budget();
  std::int32_t CodePageRun(std::int32_t maxTake);
  std::int32_t TransliterationRun(std::int32_t maxTake);
  std::int32_t Utf8Run(std::int32_t maxTake);

  CByteQueue& m_in;
  CByteQueue& m_out;
  StepRecord& m_record;
  PairJudge& m_judge;
  const std::int32_t m_flushThreshold;

  TextType m_src = TextTypes::Autodetect;
  TextType m_dest = TextTypes::Autodetect;
  bool m_anyCase = false;
  bool m_keepAddresses = true;
  Utf8Emitter* m_emitter = nullptr;
  const CodePageForms* m_forms = nullptr;
  bool m_trackPosition = false;
  // Target bytes of a pair that stands, by [capital][UmlautIndex]: one or two.
  struct PairForm {
    std::uint8_t len;
    std::uint8_t bytes[2];
  };
  PairForm m_pairForms[2][7] = {};
  // Verdicts within the current pass, by word.
  VerdictCache m_countVerdicts;
  VerdictCache m_convertVerdicts;
  // Of the pairs that a look-up ahead did not answer, those answered by a remembered verdict
  // less those that were not, over about the last 2 * kRepeatsWindow of them in the pass:
  // while it is below 0, no look-ups are made ahead.
  static constexpr std::int32_t kRepeatsWindow = 64;
  std::int32_t m_repeats = 0;
};

}  // namespace zv::bulk
