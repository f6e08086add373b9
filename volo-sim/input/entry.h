// A value typed as an entry of the dialogue: the same text gives the same
// binary32 as the dialogue stores, and a text the dialogue would ask again
// for is refused with the reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/arithmetic.h"

namespace volo::vsim {

// The value of an entry text as the dialogue stores it, or why the dialogue
// would ask for it again. A text of blanks only is missing, not zero.
struct EntryReading {
  std::optional<Single> value;
  std::string problem;  // when there is no value: "is not a number", ...
};
EntryReading read_entry(std::string_view text);

}  // namespace volo::vsim
