// The whole dialogue of one run.
#pragma once

namespace volo {

// The program: display set-up, the seven prompts, the printer echo, the
// flight, the closing prompt and the key wait. Ends the run.
[[noreturn]] void run_program();

}  // namespace volo
