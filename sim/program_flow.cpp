/*
 * Runs one session from start to finish: it reads six numbers and a print answer, hands the
 * numbers to the flight, then waits for a key and ends the program. The echo comes after the last
 * prompt because only that answer decides whether the printer is used. The same answer goes on to
 * the flight.
 */
#include "sim/program_flow.h"

#include "sim/flight_model.h"

namespace volo {
namespace {

// Each prompt doubles as the printer label, so an edit here changes both; the padding keeps the
// equals signs in one column.
constexpr const char* kPromptBurnTime = "Tempo motore in seccondi           = ";
constexpr const char* kPromptMassFull = "Peso con motore pieno in grammi    = ";
constexpr const char* kPromptMassEmpty = "Peso con motore vuoto in grammi    = ";
constexpr const char* kPromptThrust = "Impulso medio in newton            = ";
constexpr const char* kPromptDiameter = "Diametro in milimetri              = ";
constexpr const char* kPromptDragFactor = "fattore attrito aerodinamico (.85) = ";
constexpr const char* kPromptPrint = "Stampa s/n                         = ";

void echo_to_printer(const char* prompt, Single value) {
  select_printer();
  print_text(prompt, PrintSeparator::adjacent);
  print_number(value, PrintSeparator::end_of_line);
}

}  // namespace

void run_program() {
  FlightParameters parameters;
  TextValue print_answer;

  set_screen_mode({12});
  clear_screen();

  input_number(kPromptBurnTime, parameters.burn_time);
  input_number(kPromptMassFull, parameters.mass_full);
  input_number(kPromptMassEmpty, parameters.mass_empty);
  input_number(kPromptThrust, parameters.thrust);
  input_number(kPromptDiameter, parameters.diameter);
  input_number(kPromptDragFactor, parameters.drag_factor);
  input_text(kPromptPrint, print_answer);

  // Anything but a lone s or S means no printing.
  const bool printer_wanted = text_equal(print_answer, "s") || text_equal(print_answer, "S");

  if (printer_wanted) {
    echo_to_printer(kPromptBurnTime, parameters.burn_time);
    echo_to_printer(kPromptMassFull, parameters.mass_full);
    echo_to_printer(kPromptMassEmpty, parameters.mass_empty);
    echo_to_printer(kPromptThrust, parameters.thrust);
    echo_to_printer(kPromptDiameter, parameters.diameter);
    echo_to_printer(kPromptDragFactor, parameters.drag_factor);
    // The answer is text, so it can't go through echo_to_printer, which takes a Single.
    select_printer();
    print_text(kPromptPrint, PrintSeparator::adjacent);
    print_text(print_answer, PrintSeparator::end_of_line);
  }

  print_text("", PrintSeparator::end_of_line);
  if (printer_wanted) {
    select_printer();
    print_text("", PrintSeparator::end_of_line);
  }

  run_flight(parameters, printer_wanted);

  print_text("", PrintSeparator::end_of_line);
  print_text("premere un tasto", PrintSeparator::end_of_line);

  // Polls without pausing between calls.
  while (text_equal(poll_key(), "")) {
  }

  // Must not return, since run_program is declared [[noreturn]].
  end_program();
}

}  // namespace volo
