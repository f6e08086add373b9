// Text values and the key poll.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace volo {

// A text value: bytes of code page 437, 0 to 65535 of them, copied on
// assignment.
using TextValue = std::string;

// A key from the keyboard is an extended key, told by its scan code, when its
// character code is 00h, or E0h or F0h with the enhanced services.
bool is_extended_key(std::uint8_t character, bool enhanced);

// True when both texts have the same length and the same bytes.
bool text_equal(std::string_view a, std::string_view b);

// The text of the oldest waiting key, or the empty text when none waits.
// Never waits for a key.
TextValue poll_key();

}  // namespace volo
