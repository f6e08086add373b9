// A terminal emulator in the test: the bytes a program wrote to its
// terminal, fed in, give the screen that a user would see.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace volo::testing {

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  struct Cell {
    char32_t character = U' ';  // an empty cell reads as a blank
    int foreground = -1;        // palette index; -1 the terminal's default
    int background = -1;
  };
  // Rows and columns count from 1.
  Cell cell(int row, int column) const;
  // The row's characters in UTF-8, blanks at its end removed.
  std::string row_text(int row) const;
  // Every row, each ended by "\n".
  std::string text() const;

  bool alternate_screen() const { return alternate_screen_; }
  bool cursor_visible() const { return cursor_visible_; }
  // 1 block, 2 underline, 3 bar.
  int cursor_shape() const { return cursor_shape_; }
  bool cursor_blinking() const { return cursor_blink_; }
  int cursor_row() const;  // 1-based
  int cursor_column() const;

 private:
  static int on_property(int property, void* value, void* self);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool alternate_screen_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool cursor_blink_ = true;
};

}  // namespace volo::testing
