#include "console/line_editor.h"

#include <algorithm>
#include <optional>

#include "console/key_poll.h"
#include "console/run.h"
#include "console/text_screen.h"
#include "platform/scan_codes.h"
#include "platform/services.h"

namespace volo {

// ---------------------------------------------------------------- the verbs

namespace {

bool is_word_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

LineChange moved() { return {}; }

LineChange changed_from(std::size_t from, std::size_t old_length) {
  return {true, false, from, old_length};
}

LineChange refused() { return {false, true, 0, 0}; }

}  // namespace

LineChange put_bytes(EditorState& s, std::string_view bytes) {
  const std::size_t old_length = s.line.size();
  std::size_t new_length =
      s.insert ? old_length + bytes.size() : std::max(old_length, s.cursor + bytes.size());
  if (new_length > kLineLimit) return refused();
  const std::size_t from = s.cursor;
  if (s.insert) {
    s.line.insert(s.cursor, bytes);
  } else {
    s.line.replace(s.cursor, std::min(bytes.size(), old_length - s.cursor), bytes);
  }
  s.cursor += bytes.size();
  return changed_from(from, old_length);
}

LineChange delete_left(EditorState& s) {
  const std::size_t old_length = s.line.size();
  if (s.cursor > 0) {
    --s.cursor;
    s.line.erase(s.cursor, 1);
    return changed_from(s.cursor, old_length);
  }
  if (old_length == 0) return moved();
  s.line.erase(0, 1);
  return changed_from(0, old_length);
}

LineChange delete_here(EditorState& s) {
  const std::size_t old_length = s.line.size();
  if (s.cursor >= old_length) return moved();
  s.line.erase(s.cursor, 1);
  return changed_from(s.cursor, old_length);
}

LineChange move_left(EditorState& s) {
  if (s.cursor > 0) --s.cursor;
  return moved();
}

LineChange move_right(EditorState& s) {
  if (s.cursor < s.line.size()) {
    ++s.cursor;
    return moved();
  }
  const bool insert = s.insert;
  s.insert = true;
  LineChange change = put_bytes(s, " ");
  s.insert = insert;
  return change;
}

LineChange word_left(EditorState& s) {
  while (s.cursor > 0 && !is_word_byte(s.line[s.cursor - 1])) --s.cursor;
  while (s.cursor > 0 && is_word_byte(s.line[s.cursor - 1])) --s.cursor;
  return moved();
}

LineChange word_right(EditorState& s) {
  const std::size_t length = s.line.size();
  while (s.cursor < length && is_word_byte(s.line[s.cursor])) ++s.cursor;
  while (s.cursor < length && !is_word_byte(s.line[s.cursor])) ++s.cursor;
  return moved();
}

LineChange move_home(EditorState& s) {
  s.cursor = 0;
  return moved();
}

LineChange move_end(EditorState& s) {
  s.cursor = s.line.size();
  return moved();
}

LineChange delete_to_end(EditorState& s) {
  const std::size_t old_length = s.line.size();
  if (s.cursor >= old_length) return moved();
  s.line.erase(s.cursor);
  return changed_from(s.cursor, old_length);
}

LineChange clear_line(EditorState& s) {
  const std::size_t old_length = s.line.size();
  s.line.clear();
  s.cursor = 0;
  return changed_from(0, old_length);
}

LineChange toggle_insert(EditorState& s) {
  s.insert = !s.insert;
  return moved();
}

LineChange put_tab(EditorState& s) {
  const std::size_t blanks = 8 - s.cursor % 8;
  return put_bytes(s, std::string_view("        ", blanks));
}

// ------------------------------------------------------------- the key table

EditorAction editor_action(std::uint8_t character, std::uint8_t scan, bool enhanced) {
  const bool extended = is_extended_key(character, enhanced);
  if (extended) {
    switch (scan) {
      case 0x00:  // Ctrl+Break comes as both codes 0
        return character == 0x00 ? EditorAction::user_break : EditorAction::ignore;
      case scan::del:
        return EditorAction::delete_here;
      case scan::left:
        return EditorAction::move_left;
      case scan::right:
        return EditorAction::move_right;
      case scan::ctrl_left:
        return EditorAction::word_left;
      case scan::ctrl_right:
        return EditorAction::word_right;
      case scan::home:
        return EditorAction::home;
      case scan::end:
        return EditorAction::end;
      case scan::ctrl_end:
        return EditorAction::delete_to_end;
      case scan::insert:
        return EditorAction::toggle_insert;
      case scan::up:
      case scan::down:
      case scan::ctrl_home:
      case scan::ctrl_page_down:
      case scan::page_up:
      case scan::page_down:
      case scan::tab:  // Shift+Tab
      case scan::ctrl_page_up:
      case scan::ctrl_print_screen:
      case scan::ctrl_2:
        return EditorAction::beep;
      default:
        break;
    }
    const bool alt_letter = (scan >= scan::alt_q && scan <= scan::alt_p) ||
                            (scan >= scan::alt_a && scan <= scan::alt_l) ||
                            (scan >= scan::alt_z && scan <= scan::alt_m);
    const bool alt_digit = scan >= scan::alt_1 && scan <= scan::alt_equals;
    const bool shifted_function = (scan >= scan::shift_f1 && scan <= scan::alt_f10) ||
                                  (scan >= scan::shift_f11 && scan <= scan::alt_f12);
    if (alt_letter || alt_digit || shifted_function) return EditorAction::beep;
    return EditorAction::ignore;  // F1 to F12 and every other extended key
  }
  switch (character) {
    case 0x0D:
      return EditorAction::finish;
    case 0x08:
      return EditorAction::delete_left;
    case 0x1D:
      return EditorAction::move_left;  // Ctrl+]
    case 0x1C:
      return EditorAction::move_right;  // Ctrl+backslash
    case 0x02:
      return EditorAction::word_left;  // Ctrl+B
    case 0x06:
      return EditorAction::word_right;  // Ctrl+F
    case 0x0B:
      return EditorAction::home;  // Ctrl+K
    case 0x0E:
      return EditorAction::end;  // Ctrl+N
    case 0x05:
      return EditorAction::delete_to_end;  // Ctrl+E
    case 0x1B:
    case 0x15:
      return EditorAction::clear;  // Esc, Ctrl+U
    case 0x12:
      return EditorAction::toggle_insert;  // Ctrl+R
    case 0x09:
      return EditorAction::tab;
    case 0x14:
      return EditorAction::toggle_key_line;  // Ctrl+T
    case 0x0A:
      return EditorAction::line_feed;
    case 0x03:
      return EditorAction::user_break;  // Ctrl+C
    case 0x1E:                          // Ctrl+6
    case 0x1F:                          // Ctrl+minus
    case 0x0C:                          // Ctrl+L
    case 0x07:                          // Ctrl+G
      return EditorAction::beep;
    default:
      return EditorAction::character;
  }
}

bool action_ends_insert(EditorAction action) {
  switch (action) {
    case EditorAction::finish:
    case EditorAction::move_left:
    case EditorAction::move_right:
    case EditorAction::word_left:
    case EditorAction::word_right:
    case EditorAction::home:
    case EditorAction::end:
    case EditorAction::delete_to_end:
    case EditorAction::clear:
    case EditorAction::line_feed:
    case EditorAction::user_break:
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------ reading and drawing

namespace {

// The last byte read from a redirected standard input was CR; kept from one
// entry to the next, since the LF of a CR LF pair starts the next read.
bool g_input_after_cr = false;

class LineEditor {
 public:
  LineEditor()
      : from_keyboard_(!screen_input_redirected()),
        echo_(!(screen_input_redirected() && screen_output_redirected())) {}

  std::string run() {
    for (;;) {
      if (!chunk_.empty() && (chunk_.size() >= kChunkLimit || !key_waiting())) put_chunk();
      std::optional<KeyCode> key = next_key();
      if (!key) {
        put_chunk();
        show(move_end(state_));
        keep_unfinished_entry();
        raise_run_error(errors::input_past_end);
      }
      const EditorAction action =
          from_keyboard_ ? editor_action(key->character, key->scan, platform().enhanced_keyboard())
                         : editor_action(key->character, 0, false);
      if (action == EditorAction::character) {
        chunk_.push_back(static_cast<char>(key->character));
        continue;
      }
      put_chunk();
      if (action_ends_insert(action)) state_.insert = false;
      if (action == EditorAction::finish) return finish();
      handle(action);
    }
  }

 private:
  bool key_waiting() {
    // A redirected standard input counts as always having its next byte
    // ready; its end comes as the end of the data.
    return from_keyboard_ ? platform().key_available() : true;
  }

  std::optional<KeyCode> next_key() {
    if (!from_keyboard_) {
      std::optional<std::uint8_t> byte = platform().read_standard_input();
      if (!byte) return std::nullopt;
      const bool after_cr = g_input_after_cr;
      g_input_after_cr = *byte == 0x0D;
      // Lines of a file end with CR LF or with LF alone: a LF that is not
      // the second half of a pair ends the entry as CR does.
      if (*byte == 0x0A && !after_cr) return KeyCode{0x0D, 0};
      // A zero byte would read as an extended key; it enters the line as FEh.
      return KeyCode{*byte == 0x00 ? std::uint8_t{0xFE} : *byte, 0};
    }
    if (echo_) screen_show_cursor(state_.insert ? CursorShape::insert : CursorShape::normal);
    KeyCode key = platform().read_key();
    if (echo_) screen_hide_cursor();
    return key;
  }

  void put_chunk() {
    if (chunk_.empty()) return;
    LineChange change = put_bytes(state_, chunk_);
    chunk_.clear();
    show(change);
  }

  void handle(EditorAction action) {
    switch (action) {
      case EditorAction::delete_left:
        show(delete_left(state_));
        return;
      case EditorAction::delete_here:
        show(delete_here(state_));
        return;
      case EditorAction::move_left:
        show(move_left(state_));
        return;
      case EditorAction::move_right:
        show(move_right(state_));
        return;
      case EditorAction::word_left:
        show(word_left(state_));
        return;
      case EditorAction::word_right:
        show(word_right(state_));
        return;
      case EditorAction::home:
        show(move_home(state_));
        return;
      case EditorAction::end:
        show(move_end(state_));
        return;
      case EditorAction::delete_to_end:
        show(delete_to_end(state_));
        return;
      case EditorAction::clear:
        show(clear_line(state_));
        return;
      case EditorAction::toggle_insert:
        show(toggle_insert(state_));
        return;
      case EditorAction::tab:
        show(put_tab(state_));
        return;
      case EditorAction::toggle_key_line:
        screen_toggle_key_line();
        return;
      case EditorAction::beep:
        screen_beep();
        return;
      case EditorAction::user_break:
        show(move_end(state_));
        keep_unfinished_entry();
        break_run();
      case EditorAction::line_feed:  // its only effect, ending insert mode, is done
      case EditorAction::ignore:
      case EditorAction::character:
      case EditorAction::finish:
        return;
    }
  }

  // Brings the screen up to the state: from the position the screen cursor
  // stands at (shown_cursor_) to the first changed position, the changed part
  // of the line, blanks for lost bytes, and back to the editor's cursor.
  void show(const LineChange& change) {
    if (change.refused) screen_beep();
    if (!echo_) {
      shown_cursor_ = state_.cursor;
      return;
    }
    std::size_t at = shown_cursor_;
    if (change.changed) {
      at = move_screen(at, change.from);
      for (std::size_t i = change.from; i < state_.line.size(); ++i) put(state_.line[i]);
      for (std::size_t i = state_.line.size(); i < change.old_length; ++i) put(' ');
      at = std::max(state_.line.size(), change.old_length);
    }
    at = move_screen(at, state_.cursor);
    shown_cursor_ = at;
    if (screen_pending_wrap()) {
      // The cursor is seen on the next row: the byte under it is drawn there.
      put(state_.cursor < state_.line.size() ? state_.line[state_.cursor] : ' ');
      screen_cursor_back();
    }
  }

  // Moves the screen cursor between line positions: back without drawing,
  // forward by drawing the line's own bytes again.
  std::size_t move_screen(std::size_t from, std::size_t to) {
    for (; from > to; --from) screen_cursor_back();
    for (; from < to; ++from) put(state_.line[from]);
    return to;
  }

  static void put(char c) { screen_put_glyph(static_cast<std::uint8_t>(c)); }

  // An entry that the end of the run cuts short stays in the results as the
  // display shows it, before the report.
  void keep_unfinished_entry() {
    if (!screen_output_redirected()) screen_keep_entry(state_.line);
  }

  std::string finish() {
    // With standard output redirected the entry reaches it now, once, whole.
    if (screen_output_redirected()) {
      screen_put_text(state_.line);
    } else {
      screen_keep_entry(state_.line);
    }
    return std::move(state_.line);
  }

  const bool from_keyboard_;
  const bool echo_;
  EditorState state_;
  std::string chunk_;
  std::size_t shown_cursor_ = 0;
};

}  // namespace

std::string edit_line() { return LineEditor().run(); }

void reset_line_editor() { g_input_after_cr = false; }

}  // namespace volo
