// Text values and the key poll.
#pragma once

#include <string>
#include <string_view>

namespace volo {

// A text value: bytes of code page 437, 0 to 65535 of them, copied on
// assignment.
using TextValue = std::string;

// True when both texts have the same length and the same bytes.
bool text_equal(std::string_view a, std::string_view b);

// The text of the oldest waiting key, or the empty text when none waits.
// Never waits for a key.
TextValue poll_key();

}  // namespace volo
