// The run around the program's statements: start-up, run-time errors, the user
// break and the orderly end, which all close through finish_run.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace volo {

class Platform;

// A place in the program's code: the return address of a call. Reported as
// four hexadecimal digits, a colon and four more, counted from the start of
// the loaded program, so one place always gives the same text in one build.
struct CodePlace {
  std::uintptr_t address = 0;
};

// The call site of the function in which it stands. Only meaningful in a
// function that is not inlined.
#define VOLO_CALLER_PLACE() \
  (::volo::CodePlace{reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))})

enum class MessageKind { numbered_error, notice, startup_failure };

// The numbered run-time errors that this program can meet.
namespace errors {
inline constexpr int illegal_function_call = 5;  // "Chiamata di funzione non lecita"
inline constexpr int overflow = 6;               // "Overflow"
inline constexpr int out_of_memory = 7;          // "Memoria esaurita"
inline constexpr int division_by_zero = 11;      // "Divisione per zero"
inline constexpr int type_mismatch = 13;         // "Mancata corrispondenza dei tipi"
inline constexpr int out_of_string_space = 14;   // "Spazio stringhe esaurito"
inline constexpr int device_timeout = 24;        // "Timeout di periferica"
inline constexpr int device_fault = 25;          // "Difetto di periferica"
inline constexpr int out_of_paper = 27;          // "Carta esaurita"
inline constexpr int device_io_error = 57;       // "Errore di I/O su periferica"
inline constexpr int input_past_end = 62;        // "Input oltre la fine del file"
inline constexpr int device_unavailable = 68;    // "Periferica non disponibile"
inline constexpr int permission_denied = 70;     // "Permesso negato"
inline constexpr int disk_not_ready = 71;        // "Disco non pronto"
inline constexpr int disk_media_error = 72;      // "Errore di supporto del disco"
// The text of every number without an entry of its own.
inline constexpr int unprintable = 255;  // "Errore non visualizzabile"
}  // namespace errors

// The notices: fixed texts that are not errors.
namespace notices {
inline constexpr int redo_from_start = 0;  // "Ricominciare da capo"
inline constexpr int press_a_key = 7;      // "Premere un tasto per tornare al sistema"
inline constexpr int in = 8;               // " nel "
inline constexpr int module = 11;          // "modulo "
inline constexpr int at_address = 12;      // " all'indirizzo "
inline constexpr int interrupted = 13;     // "*Interruzione*"
}  // namespace notices

// The start-up failures.
namespace startup_failures {
inline constexpr int dos_version = 0;  // "E' necessaria una versione DOS 2.10 o successiva"
inline constexpr int no_memory = 2;    // "Memoria esaurita"
}  // namespace startup_failures

// The fixed text of a kind and a number; a numbered error without an entry of
// its own gives the text of entry 255.
std::string_view message_text(MessageKind kind, int number);

// `outside`: a cause outside the program ended the run (a terminating signal,
// a failed write to standard output); number: the exit status.
enum class EndKind { none, numbered_error, user_break, startup_failure, outside };
struct EndReason {
  EndKind kind = EndKind::none;
  int number = 0;
};

// The program's own logic, started by start_run after the start-up steps.
using ProgramBody = void (*)();

// Runs the start-up, then the program; never returns: the run ends through
// end_program, raise_run_error or break_run, and the process ends with the
// platform's exit.
[[noreturn]] void start_run(Platform& platform, ProgramBody program);

// The platform of the current run.
Platform& platform();

// Console operations note where the program called them, so that an error
// raised while they work names that place.
void note_statement_place(CodePlace place);
CodePlace statement_place();

[[noreturn]] void raise_run_error(int number, CodePlace place);
// The same at the place of the statement in progress.
[[noreturn]] void raise_run_error(int number);
[[noreturn]] void break_run();
// A DOS critical error met inside a call (a printer write): the numbered
// error that its code gives for a device or a disk is raised.
[[noreturn]] void raise_critical_error(int critical_code, bool disk_error);
// The numbered error of a critical-error code.
int critical_error_number(int critical_code, bool disk_error);
[[noreturn]] void end_program();

// Text of a place as written in the error report ("0001:2A3C").
std::array<char, 9> format_code_place(CodePlace place);

// The exit status that the process ends with for a reason.
int exit_status_for(EndReason reason);

}  // namespace volo
