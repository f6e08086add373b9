/*
 * Wraps libvterm so that tests can ask what a terminal would display. Bytes given to feed update
 * libvterm's cell grid, which cell, row_text and text read back on demand. Cursor visibility,
 * shape, blinking and the alternate screen come another way: libvterm reports each change to
 * on_property, which stores it in the object.
 */
#include "tests/support/terminal_screen.h"

#include <vterm.h>

namespace volo::testing {
namespace {

// The default test comes first because a default colour also carries an ordinary indexed or RGB
// type, which the later lines would report instead of -1.
int colour_index(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a colour given as red, green, blue: the program sends none
}

void append_utf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // For U+20AC the three bytes are E2 82 AC: the top 4 bits, the middle 6 and the low 6.
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

int TerminalScreen::on_property(int property, void* value, void* self) {
  auto* screen = static_cast<TerminalScreen*>(self);
  const VTermValue* v = static_cast<const VTermValue*>(value);
  switch (property) {
    case VTERM_PROP_ALTSCREEN:
      screen->alternate_screen_ = v->boolean;
      break;
    case VTERM_PROP_CURSORVISIBLE:
      screen->cursor_visible_ = v->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      screen->cursor_shape_ = v->number;
      break;
    case VTERM_PROP_CURSORBLINK:
      screen->cursor_blink_ = v->boolean;
      break;
    default:
      break;
  }
  return 1;
}

TerminalScreen::TerminalScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer, not a copy. The slots are positional; the fourth
  // receives property changes.
  static const VTermScreenCallbacks callbacks = {
      nullptr,
      nullptr,
      nullptr,
      [](VTermProp prop, VTermValue* val, void* user) {
        return on_property(prop, val, user); },
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  // Registered before the reset, so that the initial properties it reports reach the members.
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// The screen layer belongs to the VTerm and is freed with it.
TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

// The stored size must follow libvterm's, since row_text and text loop up to it.
void TerminalScreen::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

TerminalScreen::Cell TerminalScreen::cell(int row, int column) const {
  VTermScreenCell c{};
  // libvterm counts from 0, callers from 1.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  Cell out;
  // An unwritten cell holds 0 and keeps the default blank; combining characters after the first
  // are dropped.
  if (c.chars[0] != 0) out.character = c.chars[0];
  out.foreground = colour_index(c.fg, true);
  out.background = colour_index(c.bg, false);
  return out;
}

std::string TerminalScreen::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) append_utf8(text, cell(row, column).character);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TerminalScreen::text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += row_text(row) + "\n";
  return text;
}

int TerminalScreen::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int TerminalScreen::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace volo::testing
