// What the physical model writes, described once: the fields of its rows
// (with the columns of its table) and of its summary, its statuses and
// warnings, and the summary in plain English.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "physical/flight.h"
#include "volo-sim/models/descriptions.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {

std::span<const FieldInfo> physical_row_fields();
// Those of a flight that turns, or of one that does not.
std::span<const FieldInfo> physical_row_fields(bool turning);
std::span<const FieldInfo> physical_summary_fields();
std::span<const WordInfo> physical_statuses();
std::span<const WordInfo> physical_warnings();

// The status word of a flown flight; "invalid" is that of one not flown.
std::string_view physical_status_word(const physical::FlightSummary& summary);
inline constexpr std::string_view unflown_status = "invalid";
// A design's flight warns of the parts it does not model.
inline constexpr std::string_view unmodelled_parts_warning = "unmodelled_parts";

// The value of the summary's field at `field` (in the order above), if it
// is a figure the flight has.
std::optional<double> physical_figure(const physical::FlightSummary& summary, std::size_t field);

// The summary's fields: its status, figures and warnings (`warnings` the
// names joined by ';', kept alive by the caller); without a summary, only
// the status `status`.
void add_physical_summary_fields(Record& record, const physical::FlightSummary* summary,
                                 std::string_view warnings, std::string_view status = {});

// A row's fields.
void add_physical_row_fields(Record& record, const physical::Row& row, std::string& event);

// The table of rows: the columns a person reads (time, altitude, downrange,
// vertical and horizontal velocity, acceleration, Mach, a turning flight's
// pitch, event), or with `wide` every one; in `units`.
void append_physical_table_header(std::string& out, Units units, bool wide, bool turning);
void append_physical_table_row(std::string& out, const physical::Row& row, Units units, bool wide);

// The summary in plain English, the figures rounded for reading, in `units`.
void append_physical_summary_text(std::string& out, const physical::FlightSummary& summary,
                                  Units units);

}  // namespace volo::vsim
