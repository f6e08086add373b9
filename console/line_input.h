// The input statement: prompt, one edited line, its items converted and
// stored, or the request to type the line again.
#pragma once

#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "console/arithmetic.h"
#include "console/key_poll.h"

namespace volo {

// Console operations: the statement with one number item or one text item,
// no question mark after the prompt, a new line after the entry.
void input_number(std::string_view prompt, Single& variable);
void input_text(std::string_view prompt, TextValue& variable);

// The type of the variable that an item of the statement goes to.
enum class ItemType { number, text };

// The value of one converted item: a Single for a number item, a TextValue
// for a text item.
using ItemValue = std::variant<Single, TextValue>;

enum class EntryOutcome {
  accepted,  // every item converted; `values` holds them in order
  redo,      // the line does not fit the statement
  error,     // converting an item raised `error_number` (overflow or type mismatch)
};

struct EntryConversion {
  EntryOutcome outcome = EntryOutcome::redo;
  std::vector<ItemValue> values;
  int error_number = 0;
};

// Splits a finished entry line into the statement's items and converts each
// to its type. Items are separated by commas; after each item blanks are
// skipped, and a comma must follow when more items follow, or the end of the
// line after the last one. Pure apart from the binary32 store of the selected
// arithmetic, which raises nothing here: an overflow comes back as error 6.
EntryConversion convert_entry_line(std::string_view line, std::span<const ItemType> types);

}  // namespace volo
