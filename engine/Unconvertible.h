// What becomes of a character that the target's encoding lacks, and of bytes that are not
// UTF-8 in a UTF-8 source.
#pragma once

namespace zv {

enum class Unconvertible {
  Fail,        // the conversion fails on it, with its position
  Omit,        // it is left out
  Substitute,  // a plain stand-in is written (Substitutes.h)
};

}  // namespace zv
