// The words that a conversion changed, found by comparing its source and its target as they
// stream past. No conversion changes a byte below 0x80 other than an ASCII letter, so the
// bytes that are no part of a word (ASCII other than letters) come in the same order on both
// sides: both texts split into words at them, and the n-th word of the source became the n-th
// word of the target. Each pair of words is decoded through its type into characters; a word
// is changed when the two differ as characters. Lines are counted at '\n' in the source.
//
// Substitution (--substitute) writes ASCII stand-ins such as "<<" and "...", but never white
// space: with it, words split at white space and control bytes only, and a character is paired
// with its stand-in.
//
// Memory stays bounded: only the bytes that one side is ahead of the other are held, and a
// word is compared character by character as it arrives, so a word of any length is compared
// in pieces (only its first 120 bytes are kept for showing it).
//
// zarvendi-convert --changes and the preview of the main dialog both list what it finds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "engine/TextTypes.h"

namespace zv {

class WordChanges {
 public:
  // Called for each changed word: its line (1-based) and both forms in UTF-8.
  using Listener =
      std::function<void(std::uint64_t line, const std::string& from, const std::string& to)>;

  explicit WordChanges(Listener listener = {});

  // The conversion writes stand-ins for what the target lacks (see above).
  void SetSubstitution(bool on) { m_substitute = on; }
  // A repaired text (--repair): bytes that are not UTF-8 in a side read as UTF-8 are read in
  // this code page, as the conversion reads its 8-bit lines. Autodetect: none. Set before
  // Start.
  void SetRepairCodePage(TextType codePage) { m_repairCodePage = codePage; }

  // Starts over for a conversion from `from` into `to`; bytes given before are not looked at.
  // The encodings tell how each side's bytes from 0x80 up are read; Autodetect: as the type
  // itself, a transliteration as the other side (only the letters changed).
  void Start(TextType from, TextType to, std::int32_t codePage,
             TextType fromEncoding = TextTypes::Autodetect,
             TextType toEncoding = TextTypes::Autodetect);
  void Source(const std::uint8_t* p, std::size_t n);
  void Target(const std::uint8_t* p, std::size_t n);
  // Both texts have ended.
  void Finish();

  // Letters written otherwise in the target: one of ä Ä ö Ö ü Ü ß in other bytes (dos into
  // windows), a pair that became a letter or a letter that became a pair (ss into utf8), and
  // any other character that changed or was left out.
  std::uint64_t LettersChanged() const { return m_letters; }

 private:
  struct Unit {
    char32_t cp;
    std::uint8_t raw[4];
    std::uint8_t rawLength;
  };
  struct Side {
    TextType type = TextTypes::Windows;
    TextType highBytes = TextTypes::Windows;  // how bytes 0x80-0xFF are read
    TextType repair = TextTypes::Autodetect;  // how bytes that are not UTF-8 are read
    std::int32_t codePage = 850;
    std::string pending;  // bytes not yet taken
    std::size_t at = 0;
    bool wordDone = false;
    bool ended = false;
    std::deque<Unit> units;  // characters of the current word not yet compared
    std::string shown;       // the current word in UTF-8, cut at kShown bytes
    bool cut = false;
  };
  static constexpr std::size_t kShown = 120;

  bool IsWordByte(std::uint8_t b) const;
  void Pump();
  bool Take(Side& side);
  void Decode(Side& side, std::size_t end, bool final);
  bool Compare();
  void EndWord();

  Listener m_listener;
  bool m_substitute = false;
  TextType m_repairCodePage = TextTypes::Autodetect;
  Side m_src, m_dest;
  bool m_started = false;
  bool m_done = false;  // one side has ended: nothing more is paired
  bool m_differs = false;
  std::uint64_t m_line = 1;
  std::uint64_t m_wordLine = 1;
  std::uint64_t m_letters = 0;
};

}  // namespace zv
