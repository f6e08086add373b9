/*
 * Carries print items to the screen or the printer. select_printer makes the printer current;
 * print_text and print_number note the call site and pass their bytes through print_item to
 * lay_out_item, which works on the channel by way of CurrentChannel. The choice lasts from item to
 * item until one ends the line or the statement is abandoned, so select_printer has to come before
 * the first item.
 */
#include "console/print_statements.h"

#include "console/number_text.h"
#include "console/printer_channel.h"
#include "console/run.h"
#include "console/text_screen.h"

namespace volo {
namespace {

// What the print logic needs of a channel.
struct ChannelOps {
  int (*channel_column)();
  int (*channel_width)();
  void (*channel_end_line)();
  void (*channel_put_text)(std::string_view);
  void (*channel_put_blanks)(int);
};

void screen_end_line() { screen_put_char(0x0D); }
void screen_put_blanks(int count) {
  static constexpr std::string_view kBlanks = "              ";  // one zone
  // Works in runs of at most 14: a count of 30 goes out as 14, 14 and 2, and zero or a negative
  // count writes nothing.
  while (count > 0) {
    const int n =
        count < static_cast<int>(kBlanks.size()) ? count : static_cast<int>(kBlanks.size());
    screen_put_text(kBlanks.substr(0, static_cast<std::size_t>(n)));
    count -= n;
  }
}

constexpr ChannelOps kScreenOps{screen_column, screen_width, screen_end_line, screen_put_text,
                                screen_put_blanks};
constexpr ChannelOps kPrinterOps{printer_column, printer_width, printer_end_line, printer_put_text,
                                 printer_put_blanks};

const ChannelOps* g_channel = &kScreenOps;

void end_statement() { g_channel = &kScreenOps; }

// The current channel as a line to lay items out on.
struct CurrentChannel {
  int column() { return g_channel->channel_column(); }
  int width() { return g_channel->channel_width(); }
  void end_line() { g_channel->channel_end_line(); }
  void put_text(std::string_view text) { g_channel->channel_put_text(text); }
  void put_blanks(int count) { g_channel->channel_put_blanks(count); }
};

void print_item(std::string_view bytes, PrintSeparator separator) {
  CurrentChannel channel;
  lay_out_item(channel, bytes, separator);
  if (separator == PrintSeparator::end_of_line) end_statement();
}

}  // namespace

[[gnu::noinline]] void select_printer() {
  // Has to stand in this function itself, which is kept out of line, so that the return address is
  // that of the program's call.
  note_statement_place(VOLO_CALLER_PLACE());
  g_channel = &kPrinterOps;
}

[[gnu::noinline]] void print_text(std::string_view text, PrintSeparator separator) {
  note_statement_place(VOLO_CALLER_PLACE());
  print_item(text, separator);
}

[[gnu::noinline]] void print_number(Single value, PrintSeparator separator) {
  note_statement_place(VOLO_CALLER_PLACE());
  // The number_text temporary lives until the full expression ends, so a view into it stays valid
  // while print_item works.
  print_item(number_text(value).view(), separator);
}

PrintChannel current_print_channel() {
  return g_channel == &kPrinterOps ? PrintChannel::printer : PrintChannel::screen;
}

void abandon_print_statement() { end_statement(); }

}  // namespace volo
