#include "console/run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "console/arithmetic.h"
#include "console/line_editor.h"
#include "console/print_statements.h"
#include "console/printer_channel.h"
#include "console/text_screen.h"
#include "platform/services.h"

extern "C" const char __executable_start[];

namespace volo {
namespace {

struct Message {
  MessageKind kind;
  int number;
  std::string_view text;
};

constexpr MessageKind kError = MessageKind::numbered_error;
constexpr MessageKind kNotice = MessageKind::notice;
constexpr MessageKind kStartup = MessageKind::startup_failure;

constexpr std::array kMessages{
    Message{kError, errors::illegal_function_call, "Chiamata di funzione non lecita"},
    Message{kError, errors::overflow, "Overflow"},
    Message{kError, errors::out_of_memory, "Memoria esaurita"},
    Message{kError, errors::division_by_zero, "Divisione per zero"},
    Message{kError, errors::type_mismatch, "Mancata corrispondenza dei tipi"},
    Message{kError, errors::out_of_string_space, "Spazio stringhe esaurito"},
    Message{kError, errors::device_timeout, "Timeout di periferica"},
    Message{kError, errors::device_fault, "Difetto di periferica"},
    Message{kError, errors::out_of_paper, "Carta esaurita"},
    Message{kError, errors::device_io_error, "Errore di I/O su periferica"},
    Message{kError, errors::input_past_end, "Input oltre la fine del file"},
    Message{kError, errors::device_unavailable, "Periferica non disponibile"},
    Message{kError, errors::permission_denied, "Permesso negato"},
    Message{kError, errors::disk_not_ready, "Disco non pronto"},
    Message{kError, errors::disk_media_error, "Errore di supporto del disco"},
    Message{kError, errors::unprintable, "Errore non visualizzabile"},
    Message{kNotice, notices::redo_from_start, "Ricominciare da capo"},
    Message{kNotice, notices::press_a_key, "Premere un tasto per tornare al sistema"},
    Message{kNotice, notices::in, " nel "},
    Message{kNotice, notices::module, "modulo "},
    Message{kNotice, notices::at_address, " all'indirizzo "},
    Message{kNotice, notices::interrupted, "*Interruzione*"},
    Message{kStartup, startup_failures::dos_version,
            "E' necessaria una versione DOS 2.10 o successiva"},
    Message{kStartup, startup_failures::no_memory, "Memoria esaurita"},
};

// The name of the program's code module, as every error report writes it.
constexpr std::string_view kModuleName = "VOLOMOD ";

// Static data, the stack and the text storage together.
constexpr std::size_t kDataAreaBytes = 64 * 1024;

struct RunState {
  Platform* platform = nullptr;
  EndReason end_reason;
  bool stdin_console = false;
  bool stdout_console = false;
  bool ctrl_break_was_on = false;
  bool finishing = false;
  CodePlace statement_place;
};

RunState g_run;

void write_console(std::string_view bytes) {
  for (char c : bytes) g_run.platform->direct_console_output(static_cast<std::uint8_t>(c));
}

// The report of an error or a break: also kept with the results of the run.
void write_report(std::string_view bytes) {
  write_console(bytes);
  screen_keep_console_output(bytes);
}

// The process ends here; the platform's terminate does not come back.
[[noreturn]] void end_process(int exit_status) {
  g_run.platform->terminate(exit_status);
  std::abort();
}

[[noreturn]] void finish_run() {
  Platform& p = *g_run.platform;
  // An error raised while the run is being closed ends the process at once.
  if (g_run.finishing) end_process(exit_status_for(g_run.end_reason));
  g_run.finishing = true;

  close_printer_channel();

  const EndKind kind = g_run.end_reason.kind;
  if ((kind == EndKind::numbered_error || kind == EndKind::user_break) && g_run.stdin_console &&
      g_run.stdout_console) {
    write_console("\r\n");
    write_console(message_text(MessageKind::notice, notices::press_a_key));
    p.pause();
    p.flush_keyboard_and_wait_key();
    write_console("\r\n");
  }

  restore_text_screen();
  p.set_ctrl_break_checking(g_run.ctrl_break_was_on);
  end_process(exit_status_for(g_run.end_reason));
}

// A cause from outside ends the run like an error, but without a report and
// without the key prompt.
[[noreturn]] void end_run_from_outside(int exit_status) {
  if (g_run.finishing) end_process(exit_status);
  g_run.end_reason = {EndKind::outside, exit_status};
  finish_run();
}

[[noreturn]] void startup_failure(int number) {
  g_run.end_reason = {EndKind::startup_failure, number};
  write_console("\r\n");
  write_console(message_text(MessageKind::startup_failure, number));
  write_console("\r\n");
  end_process(exit_status_for(g_run.end_reason));
}

}  // namespace

std::string_view message_text(MessageKind kind, int number) {
  for (const Message& m : kMessages) {
    if (m.kind == kind && m.number == number) return m.text;
  }
  if (kind == MessageKind::numbered_error) return message_text(kind, errors::unprintable);
  return {};
}

int exit_status_for(EndReason reason) {
  switch (reason.kind) {
    case EndKind::none:
      return 0;
    case EndKind::numbered_error:
      return reason.number;
    case EndKind::user_break:
      return 130;
    case EndKind::startup_failure:
      return 1;
    case EndKind::outside:
      return reason.number;
  }
  return 1;
}

Platform& platform() { return *g_run.platform; }

void note_statement_place(CodePlace place) { g_run.statement_place = place; }
CodePlace statement_place() { return g_run.statement_place; }

std::array<char, 9> format_code_place(CodePlace place) {
  const auto offset = static_cast<std::uint32_t>(
      place.address - reinterpret_cast<std::uintptr_t>(__executable_start));
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", (offset >> 16) & 0xFFFFu, offset & 0xFFFFu);
  std::array<char, 9> out;
  std::copy_n(text, 9, out.begin());
  return out;
}

[[noreturn]] void start_run(Platform& p, ProgramBody program) {
  g_run = RunState{};
  g_run.platform = &p;

  // DOS 1.x cannot run the program at all; it ends without a word.
  const DosVersion version = p.dos_version();
  if (version.major < 2) {
    g_run.end_reason = {EndKind::startup_failure, startup_failures::dos_version};
    end_process(exit_status_for(g_run.end_reason));
  }

  // The data area; the rest of the memory goes back.
  const bool memory_fits = p.resize_memory(kDataAreaBytes);

  // The arithmetic: "NO87=" forbids the coprocessor, and its text, leading
  // blanks skipped, is echoed.
  if (std::optional<std::string> no87 = p.environment("NO87")) {
    select_arithmetic(ArithmeticKind::software);
    std::string_view text = *no87;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty()) {
      write_console(text);
      write_console("\r\n");
    }
  } else {
    select_arithmetic(p.has_coprocessor() && coprocessor_available() ? ArithmeticKind::coprocessor
                                                                     : ArithmeticKind::software);
  }

  // DOS 2.00 to 2.09 is too old.
  if (version.major == 2 && version.minor < 10) startup_failure(startup_failures::dos_version);

  // Critical errors come to raise_critical_error from the printer channel;
  // requests to end the process end the run.
  p.set_termination_handler(end_run_from_outside);
  // Every console service starts afresh, whatever an earlier run in this
  // process left: the display as the run finds it, the printer closed, the
  // print channel the screen, no line end half read.
  start_text_screen();
  reset_printer();
  abandon_print_statement();
  reset_line_editor();

  // The data area must fit in what DOS gave.
  if (!memory_fits) startup_failure(startup_failures::no_memory);

  // The console facts for the end of the run; Ctrl+Break checking off.
  g_run.stdin_console = p.handle_is_console(0);
  g_run.stdout_console = p.handle_is_console(1);
  g_run.ctrl_break_was_on = p.ctrl_break_checking();
  p.set_ctrl_break_checking(false);

  // Text values live in the process's own storage, which is always there.
  // The program's variables start at zero (they are its own, initialised),
  // and the arithmetic afresh.
  reset_arithmetic();
  program();
  end_program();
}

[[noreturn]] void raise_run_error(int number, CodePlace place) {
  if (g_run.finishing) finish_run();
  abandon_print_statement();
  reset_arithmetic();
  g_run.end_reason = {EndKind::numbered_error, number};

  const std::array<char, 9> where = format_code_place(place);
  write_report("\r\n");
  write_report(message_text(MessageKind::numbered_error, number));
  write_report(message_text(MessageKind::notice, notices::in));
  write_report(message_text(MessageKind::notice, notices::module));
  write_report(kModuleName);
  write_report(message_text(MessageKind::notice, notices::at_address));
  write_report(std::string_view(where.data(), where.size()));
  write_report("\r\n");
  finish_run();
}

[[noreturn]] void raise_run_error(int number) { raise_run_error(number, g_run.statement_place); }

[[noreturn]] void break_run() {
  g_run.platform->flush_keyboard();
  g_run.end_reason = {EndKind::user_break, 0};
  write_report(message_text(MessageKind::notice, notices::interrupted));
  finish_run();
}

[[noreturn]] void end_program() {
  g_run.end_reason = {EndKind::none, 0};
  finish_run();
}

int critical_error_number(int critical_code, bool disk_error) {
  switch (critical_code) {
    case 0x00:
      return errors::permission_denied;
    case 0x01:
      return errors::device_unavailable;
    case 0x02:
      return disk_error ? errors::disk_not_ready : errors::device_timeout;
    case 0x07:
      return disk_error ? errors::disk_media_error : errors::device_io_error;
    case 0x09:
      return errors::out_of_paper;
    case 0x0A:
      return errors::device_fault;
    default:
      return errors::device_io_error;
  }
}

[[noreturn]] void raise_critical_error(int critical_code, bool disk_error) {
  Platform& p = *g_run.platform;
  // Nothing is asked of the user and the failed call is not gone back to.
  if (critical_code == 0x00) p.disk_reset();
  if (p.dos_version().major >= 3 && p.extended_error_is_sharing_violation()) {
    raise_run_error(errors::permission_denied);
  }
  raise_run_error(critical_error_number(critical_code, disk_error));
}

}  // namespace volo
