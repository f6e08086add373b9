/*
 * Converts one text through the console's own entry-line conversion, as a line of a single number,
 * and turns each refusal into a phrase that ends a message.
 */
#include "volo-sim/input/entry.h"

#include "console/line_input.h"
#include "console/run.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {

EntryReading read_entry(std::string_view text) {
  // Blanks are answered before the conversion, so they give no value whatever it makes of them.
  if (is_blank(text)) return {std::nullopt, "is empty"};
  static constexpr ItemType types[] = {ItemType::number};
  const EntryConversion conversion = convert_entry_line(text, types);
  switch (conversion.outcome) {
    case EntryOutcome::accepted:
      return {std::get<Single>(conversion.values.front()), {}};
    case EntryOutcome::redo:
      return {std::nullopt, "is not a number"};
    case EntryOutcome::error:
      break;
  }
  if (conversion.error_number == errors::type_mismatch) {
    return {std::nullopt, "has a type suffix that does not fit the number"};
  }
  return {std::nullopt, "is beyond the binary32 range (about 3.4e38)"};
}

}  // namespace volo::vsim
