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
  while (count > 0) {
    const int n = count < static_cast<int>(kBlanks.size()) ? count : static_cast<int>(kBlanks.size());
    screen_put_text(kBlanks.substr(0, static_cast<std::size_t>(n)));
    count -= n;
  }
}

constexpr ChannelOps kScreenOps{screen_column, screen_width, screen_end_line, screen_put_text,
                                screen_put_blanks};
constexpr ChannelOps kPrinterOps{printer_column, printer_width, printer_end_line,
                                 printer_put_text, printer_put_blanks};

const ChannelOps* g_channel = &kScreenOps;

// The fit test: an item of `length` bytes fits in the rest of the line, or
// the line is ended first unless it is at its start. Gives whether it fitted.
bool channel_fits(int length) {
  const int c = g_channel->channel_column();
  const int w = g_channel->channel_width();
  if (length < 256 && c <= w && w - c >= length) return true;
  if (c != 0) g_channel->channel_end_line();
  return false;
}

void end_statement() { g_channel = &kScreenOps; }

void print_item(std::string_view bytes, PrintSeparator separator) {
  channel_fits(static_cast<int>(bytes.size()));
  g_channel->channel_put_text(bytes);
  switch (separator) {
    case PrintSeparator::adjacent:
      return;
    case PrintSeparator::end_of_line:
      g_channel->channel_end_line();
      end_statement();
      return;
    case PrintSeparator::next_zone: {
      const int blanks = ZONE_COLUMNS - g_channel->channel_column() % ZONE_COLUMNS;
      if (channel_fits(blanks + ZONE_COLUMNS)) g_channel->channel_put_blanks(blanks);
      return;
    }
  }
}

}  // namespace

[[gnu::noinline]] void select_printer() {
  note_statement_place(VOLO_CALLER_PLACE());
  g_channel = &kPrinterOps;
}

[[gnu::noinline]] void print_text(std::string_view text, PrintSeparator separator) {
  note_statement_place(VOLO_CALLER_PLACE());
  print_item(text, separator);
}

[[gnu::noinline]] void print_number(Single value, PrintSeparator separator) {
  note_statement_place(VOLO_CALLER_PLACE());
  print_item(number_text(value).view(), separator);
}

PrintChannel current_print_channel() {
  return g_channel == &kPrinterOps ? PrintChannel::printer : PrintChannel::screen;
}

void abandon_print_statement() { end_statement(); }

}  // namespace volo
