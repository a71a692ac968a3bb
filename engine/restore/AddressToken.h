// Addresses and file names that restoration leaves as written. A token is the run of bytes
// around a pair that holds no byte from 0x00 to 0x20 (space, tab, line ends and the other
// control bytes). Its pairs stay when the token holds any of:
//   - an e-mail address: '@' with a letter, digit or byte from 0x80 up on both sides;
//   - a URL: "://" right after a letter, or "www." (any case) not preceded by a letter, digit
//     or byte from 0x80 up;
//   - a file name with an extension: '.' after a letter, digit or byte from 0x80 up, followed
//     by an extension that ends the token or is followed by a byte that is no letter, digit
//     or byte from 0x80 up. An extension is 1-4 ASCII letters and digits with at least one
//     letter, all in lower case or all in capitals, or one of the longer names in
//     kLongExtensions.
// A token longer than kReach bytes is no word of prose: its pairs stay too, whatever it
// holds, so no token is looked at past kReach bytes on either side of a pair. Its part
// before the pair is measured as already written.
#pragma once

#include <cstdint>

namespace zv {

class AddressToken {
 public:
  static constexpr std::int32_t kReach = 64;

  // Whether the pair at `pair` lies in a token whose pairs stay. `before` points just past
  // the written bytes before the pair, of which `beforeCount` are in view; `pairCount` bytes
  // are in view from the pair on. Either count covers the text up to its start or end, or
  // more than kReach bytes.
  static bool Holds(const std::uint8_t* before, std::int32_t beforeCount, const std::uint8_t* pair,
                    std::int32_t pairCount);

  // Whether a whole token, without the limits above, holds an address or a file name.
  static bool IsAddress(const std::uint8_t* token, std::int32_t length);
};

}  // namespace zv
