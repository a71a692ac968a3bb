/*
 * Fills one entry per byte value, so that converting a byte becomes a lookup. Letters take their
 * form from TargetForm, other bytes from 0x80 up go through the encoder if there is one, and the
 * rest stay themselves.
 */
#include "engine/CodePageForms.h"

#include <algorithm>
#include <string_view>

namespace zv {

void CodePageForms::Build(TextType src, TextType dest, const CodePageTable* srcTable,
                          const CharacterEncoder* encoder) {
  byteForms = true;
  anyFails = false;
  for (int b = 0; b < 256; ++b) {
    Form& f = forms[b];
    const auto byte = static_cast<std::uint8_t>(b);
    f = {1, -1, false, {byte, 0, 0, 0}};
    const int i = LookupCodePage(src, byte);
    if (i >= 0 && !(encoder && encoder->AsciiOnly() && IsCodePageType(dest))) {
      const std::string_view form = TargetForm(dest, i);  // at most two bytes
      f.len = static_cast<std::uint8_t>(std::min<std::size_t>(form.size(), 2));
      f.index = static_cast<std::int8_t>(i);
      for (std::size_t k = 0; k < f.len; ++k) f.bytes[k] = static_cast<std::uint8_t>(form[k]);
    } else if (encoder && srcTable && byte >= 0x80) {
      // The index stays -1 on this path, even for a letter on its way into ASCII.
      const std::int32_t len = encoder->Encode(srcTable->ToUnicode(byte), f.bytes);
      f.fails = len < 0;
      f.len = static_cast<std::uint8_t>(len < 0 ? 0 : len);
    }
    anyFails = anyFails || f.fails;
    // A two-byte form or an omitted character (length 0) rules out translation byte for byte, and
    // bytes is then no full account of the forms.
    byteForms = byteForms && (f.len == 1 || f.fails);
    bytes[b] = f.fails ? 0 : f.bytes[0];
  }
}

}  // namespace zv
