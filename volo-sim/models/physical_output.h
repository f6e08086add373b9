// The physical model's results in the three formats: the rows of a flight,
// its inputs and its summary, as records for the writers or lines of text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "physical/flight.h"
#include "volo-sim/models/physical_options.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {

const std::vector<std::string_view>& physical_row_columns();

// The physical inputs as a group physical_inputs (the model, then the
// options' values as flown; null where the model's own default applies);
// the summary's status, figures and warnings (`warnings`: the names joined
// by ';', kept alive by the caller).
void add_physical_input_fields(Record& record, const PhysicalFlightInput& input);
// The same group for a row that was not read: every value null.
void add_no_physical_input_fields(Record& record);
void add_physical_summary_fields(Record& record, const physical::FlightSummary& summary,
                                 const std::string& warnings);
// The same fields for a row that was not flown: `status`, every figure null.
void add_no_physical_summary_fields(Record& record, std::string_view status);

// The one figure of a summary named by its column, if the flight has it.
std::optional<double> physical_figure(const physical::FlightSummary& s, std::string_view column);

// fly's output, written as the flight goes: in the table format the rows,
// then the summary; in CSV the rows, or with `summary_only` the quantities,
// the physical inputs and the summary as one row; in JSON one object of them
// all. begin() before the first row, end() after the last. The table's
// summary is in `units`; its rows, and CSV and JSON, stay metric.
class PhysicalFlyWriter {
 public:
  PhysicalFlyWriter(OutputFormat format, const Quantities& quantities,
                    const PhysicalFlightInput& input, bool summary_only,
                    Units units = Units::metric);
  ~PhysicalFlyWriter();
  void begin(std::string& out);
  void row(std::string& out, const physical::Row& row);
  void end(std::string& out, const physical::FlightSummary& summary);

 private:
  void add_row(const physical::Row& row);

  OutputFormat format_;
  const Quantities& quantities_;
  const PhysicalFlightInput& input_;
  bool summary_only_;
  Units units_;
  std::unique_ptr<RecordWriter> writer_;
  Record inputs_;
  Record row_;
  std::string event_;
};

}  // namespace volo::vsim
