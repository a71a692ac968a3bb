// What the rules see for a pair in a word written wholly in capitals (AE, OE, UE, and SS or SZ
// by the source's form of ß): the word written with a capital first letter and the rest in
// lower case, so that MUELLER is judged as Mueller is, and ISRAEL stays as Israel does.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/ByteQueue.h"
#include "engine/TextTypes.h"
#include "engine/restore/ContextTests.h"

namespace zv {

class CapitalsView {
 public:
  // For the pair at the front of c.in: when it is a pair in capitals and its word holds no
  // lower-case letter, the context with the word written as said above (valid until the next
  // call), with *letter the letter the pair stands for in capitals (Ä, Ö, Ü or ß).
  std::optional<RuleContext> Of(const RuleContext& c, TextType srcType, UmlautIndex* letter);

 private:
  static constexpr std::int32_t kWindow = 2 * kRuleReach;

  CByteQueue m_in{2 * kWindow};
  CByteQueue m_out{2 * kWindow};
};

}  // namespace zv
