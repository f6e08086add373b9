// The keyboard behind a terminal: the bytes a terminal sends for its keys
// (xterm's and the Linux console's CSI and SS3 sequences with their modifier
// parameters, Alt as an Esc in front of a key, UTF-8 characters) decoded into
// the PC keyboard's character and scan codes, as the enhanced keyboard
// services give them.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/services.h"

namespace volo::posix {

enum class KeyMatch {
  complete,   // the bytes begin with a key, `length` bytes long
  no_match,   // the first `length` bytes are no key (a sequence nobody
              // knows, a character outside code page 437): they are dropped
  need_more,  // the bytes begin a sequence whose rest has not arrived yet
};

struct DecodedKey {
  KeyMatch match = KeyMatch::need_more;
  KeyCode key;
  std::size_t length = 0;
};

// How long the rest of a begun sequence is waited for. When nothing more
// comes, the bytes are decided as they stand: a lone Esc is the Esc key.
inline constexpr int kSequencePauseMs = 30;

// Decodes the key at the start of `bytes`. With `more_may_follow` false the
// pause has passed with nothing more, and a begun sequence is decided now:
// the answer is then need_more only for no bytes at all.
DecodedKey decode_key(std::string_view bytes, bool more_may_follow = true);

}  // namespace volo::posix
