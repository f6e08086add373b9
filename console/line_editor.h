// The line editor: one entry line typed and edited at the cursor.
//
// The editing itself is a state and small verbs that only change it; each
// verb that changes the line says from which position the line must be
// drawn again. Drawing and reading keys are separate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace volo {

inline constexpr std::size_t kLineLimit = 255;
inline constexpr std::size_t kChunkLimit = 16;

struct EditorState {
  std::string line;
  std::size_t cursor = 0;
  bool insert = false;
};

// What a verb did to the line, for the redisplay: the line changed from
// `from` on, and was `old_length` bytes long before.
struct LineChange {
  bool changed = false;
  bool refused = false;  // the verb was refused (beep)
  std::size_t from = 0;
  std::size_t old_length = 0;
};

// The verbs.
LineChange put_bytes(EditorState& s, std::string_view bytes);  // typed bytes
LineChange delete_left(EditorState& s);                        // Backspace
LineChange delete_here(EditorState& s);                        // Del
LineChange move_left(EditorState& s);
LineChange move_right(EditorState& s);  // appends a blank at the end
LineChange word_left(EditorState& s);
LineChange word_right(EditorState& s);
LineChange move_home(EditorState& s);
LineChange move_end(EditorState& s);
LineChange delete_to_end(EditorState& s);
LineChange clear_line(EditorState& s);  // Esc
LineChange toggle_insert(EditorState& s);
LineChange put_tab(EditorState& s);

// What a key does in the editor.
enum class EditorAction {
  character,  // goes into the line as a typed byte
  finish,
  delete_left,
  delete_here,
  move_left,
  move_right,
  word_left,
  word_right,
  home,
  end,
  delete_to_end,
  clear,
  toggle_insert,
  tab,
  toggle_key_line,
  line_feed,  // ignored, but ends insert mode
  ignore,
  beep,
  user_break,
};

// The action of a key from the keyboard; `enhanced` says whether E0h and F0h
// mark extended keys.
EditorAction editor_action(std::uint8_t character, std::uint8_t scan, bool enhanced);
// Whether an action first ends insert mode.
bool action_ends_insert(EditorAction action);

// Reads one line, 0 to 255 bytes, finished by Enter. Ctrl+C, Ctrl+Break and
// the end of a redirected standard input end the run instead of returning.
std::string edit_line();

// Forgets what earlier entries of the run left behind.
void reset_line_editor();

}  // namespace volo
