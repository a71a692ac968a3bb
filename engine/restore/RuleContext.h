// What a restoration rule may look at: the preceding output, the pending input with the pair
// at its front, the last-step record and the job's target type. Rules only read it.
#pragma once

#include <cstdint>

#include "engine/ByteQueue.h"
#include "engine/StepRecord.h"
#include "engine/TextTypes.h"

namespace zv {

struct RuleContext {
  const CByteQueue& in;   // the pair at distances 0 and 1, the text after it from 2 on
  const CByteQueue& out;  // everything emitted before the pair, the last byte at its end
  StepRecord record;
  TextType iDestType;
};

}  // namespace zv
