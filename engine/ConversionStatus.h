// How a run of the engine ended, and where: what the front ends turn into their own messages.
#pragma once

#include <cstdint>

namespace zv {

struct ConversionStatus {
  enum class Kind : std::int32_t {
    None,        // the run succeeded (or none has run)
    NotReady,    // the job was never ready: no endpoints, or a type it cannot convert
    OpenSource,  // the source could not be opened, or not started over for a second pass
    Declined,    // the target exists and was not to be replaced
    OpenTarget,  // the target could not be opened for writing
    Read,        // reading the source failed
    Write,       // writing the target failed, or it could not be made the converted text
    NoRoom,      // a memory target's region is full
    Unmappable,  // a character that the target's encoding lacks
    Invalid,     // bytes that are not UTF-8 where UTF-8 is read
    Mixed,       // UTF-8 and 8-bit lines in a text whose encoding is not named
    Cancelled,   // the cancel flag or the notify window stopped the run
    NoForm,      // a letter that the target type has no form for
    // A source of type 255 that detection found no German form in (Detection::Kind::Unknown),
    // refused before its conversion pass: see ConversionJob::SetRefuseUnknown.
    UnknownEncoding,
  };
  Kind kind = Kind::None;
  int error = 0;             // the system's error (errno) for OpenSource, OpenTarget, Read, Write
  std::uint64_t offset = 0;  // byte offset in the source of the character (Unmappable, Invalid)
  std::uint64_t line = 0;    // 1-based; Mixed: the line where the encodings part; 0 unknown
  std::uint64_t column = 0;  // 1-based, in characters (a code page's bytes); 0 unknown
  char32_t cp = 0;           // the character (Unmappable), or the first byte (Invalid)

  bool Ok() const { return kind == Kind::None; }
  // Whether the run stopped on a character of the text (the position is then known).
  bool OnCharacter() const {
    return kind == Kind::Unmappable || kind == Kind::Invalid || kind == Kind::Mixed;
  }
};

}  // namespace zv
