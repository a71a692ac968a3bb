// Choices a user makes about restoring a transliterated text, beyond the rules themselves.
// All are off by default: every pair is decided by the rules, except that the pairs of an
// e-mail address, a URL or a file name with an extension stay (AddressToken).
#pragma once

#include "engine/restore/KeepWords.h"

namespace zv {

struct RestoreOptions {
  // In a word written wholly in capitals, AE, OE, UE (and SS or SZ, by the source's form of ß)
  // are judged as the same word written with a capital first letter and the rest in lower
  // case, and written back in capitals (ß as SS).
  bool capitals = false;
  // ß is never written: "ss" and "sz" stay as they are.
  bool swiss = false;
  // Words that keep every pair they hold; owned by the caller, who keeps it while the job runs.
  const KeepWords* keep = nullptr;
  // The rules decide the pairs of addresses and file names too.
  bool rulesOnly = false;

  bool Any() const { return capitals || swiss || (keep != nullptr && !keep->Empty()) || rulesOnly; }
};

}  // namespace zv
