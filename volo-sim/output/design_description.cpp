/*
 * Turns a computed design description into JSON, CSV or readable tables. The three paths share the
 * functions that fill Records with figures, parts and drag, then differ in how they arrange those
 * records and which RecordWriter prints them. Part texts are prepared first, in a list parallel to
 * the description's parts, so both are read with the same index. Lengths and masses arrive in
 * metres and kilograms and are scaled as the fields are filled. The drag curve takes a separate,
 * simpler path without records.
 */
#include "volo-sim/output/design_description.h"

#include <map>
#include <string_view>
#include <vector>

#include "volo-sim/output/number_format.h"

namespace volo::vsim {
namespace {

using design::Description;
using design::DragRow;
using design::PartFigures;

constexpr double grams_per_kg = 1000;
constexpr double mm_per_m = 1000;

// What a part's record shows beside its figures: its kind (an unmodelled
// part's own element), its name and how deep it lies inside other parts (0:
// a part of the stage itself). The texts live while the record is written.
struct PartTexts {
  std::string kind;
  std::string name;
  int depth = 0;
};

// Walks the part tree from the top, one level deeper for each generation of children: a part of
// the stage gets 0, its child 1, that child's child 2. The keys are addresses, so the design must
// not be changed or copied between this walk and the lookup.
void add_depths(const std::vector<design::Part>& parts, int depth,
                std::map<const design::Part*, int>& depths) {
  for (const design::Part& part : parts) {
    depths[&part] = depth;
    add_depths(part.children, depth + 1, depths);
  }
}

// The result has one entry for each of the description's parts, in their order. The figures must
// point into described.design itself: a part of another copy would not be found in the map, and
// operator[] would quietly give it depth 0.
std::vector<PartTexts> part_texts(const DescribedDesign& described, bool indented) {
  std::map<const design::Part*, int> depths;
  for (const design::Stage& stage : described.design->stages) add_depths(stage.parts, 0, depths);
  std::vector<PartTexts> texts;
  for (const PartFigures& figures : described.description.parts) {
    const design::Part& part = *figures.part;
    PartTexts t{std::string(design::element_name(part.kind)), part.name, depths[&part]};
    // The general element name would hide what the part is, so the element it carries replaces it.
    if (part.kind == design::PartKind::unmodelled) t.kind = part.as<design::Unmodelled>().element;
    // In the table a part inside another is indented under it.
    if (indented) t.name.insert(0, 2 * static_cast<std::size_t>(t.depth), ' ');
    texts.push_back(std::move(t));
  }
  return texts;
}

// Decides whether the readable table has a stage column; CSV and JSON give the stage regardless.
bool several_stages(const DescribedDesign& described) {
  return described.design->stages.size() > 1;
}

// A part in the units its names say (metres, grams), for CSV and JSON.
void add_part_fields(Record& record, const PartFigures& part, const PartTexts& texts) {
  // Stages are counted from 0 in the figures and from 1 in the output, so stage 0 is written as 1.
  // A mass of 0.025 kg is written as 25 under mass_g.
  record.text("kind", texts.kind)
      .text("name", texts.name)
      .integer("stage", part.stage + 1)
      .integer("depth", texts.depth)
      .real("top_m", part.top_m)
      .real("length_m", part.length_m)
      .real("mass_g", part.mass.mass_kg * grams_per_kg)
      .real("cg_m", part.mass.cg_m);
}

void add_drag_fields(Record& record, const DragRow& row) {
  record.real("mach", row.mach)
      .real("cd", row.cd)
      .real("friction_cd", row.friction_cd)
      .real("pressure_cd", row.pressure_cd)
      .real("base_cd", row.base_cd);
}

// The figures of the whole rocket, up to the CP and the margins; JSON puts
// the drag and the parts after them, then the warnings.
void add_figures(Record& record, const DescribedDesign& described) {
  const Description& d = described.description;
  const design::MassSummary& m = d.masses;
  record.text("name", d.name);
  // A design without a configuration gets a null rather than an empty text, and the field stays in
  // place so the columns keep their order.
  if (described.configuration.empty()) {
    record.null("configuration");
  } else {
    record.text("configuration", described.configuration);
  }
  record.real("length_m", d.length_m)
      .real("reference_diameter_mm", d.reference_diameter_m * mm_per_m)
      .real("dry_mass_g", m.dry.mass_kg * grams_per_kg)
      .real("dry_cg_m", m.dry.cg_m)
      .real("mass_g", m.loaded.mass_kg * grams_per_kg)
      .real("cg_m", m.loaded.cg_m)
      .real("burnout_mass_g", m.burnt_out.mass_kg * grams_per_kg)
      .real("burnout_cg_m", m.burnt_out.cg_m)
      .real("cp_mach", described.mach)
      .real("cp_m", d.cp_m)
      .real("stability_margin_cal", d.stability_margin_cal)
      .real("burnout_stability_margin_cal", d.burnout_stability_margin_cal);
}

// The separator goes in before a word once there is text to separate: "a" and "b" with "; " give
// "a; b", one word stands alone, and no words give an empty text.
std::string joined(const std::vector<std::string>& words, std::string_view between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : std::string(between)) + word;
  return text;
}

// Builds one Record for the whole design, with the lists nested in it. An open or open_list has to
// be matched by its close before the next sibling starts, or that sibling would land inside the
// previous list.
std::string json_text(const DescribedDesign& described) {
  const Description& d = described.description;
  const std::vector<PartTexts> texts = part_texts(described, false);
  Record record;
  add_figures(record, described);
  record.open_list("drag");
  for (const DragRow& row : d.drag) {
    // Members of a list have no key, hence the empty name.
    record.open("");
    add_drag_fields(record, row);
    record.close();
  }
  record.close().open_list("parts");
  for (std::size_t i = 0; i < d.parts.size(); ++i) {
    record.open("");
    add_part_fields(record, d.parts[i], texts[i]);
    record.close();
  }
  record.close().open_list("warnings");
  for (const std::string& warning : d.warnings) record.text("", warning);
  record.close();
  WriterOptions options;
  options.document = true;
  const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::json, options);
  std::string out;
  // The whole object is passed to header as the document's record, with no columns, so no call of
  // record follows; footer then completes the text.
  writer->header(out, Record(), &record);
  writer->footer(out);
  return out;
}

// One CSV table of records, its header from the first.
void append_csv_table(std::string& out, const std::vector<Record>& records) {
  const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::csv);
  writer->header(out, records.front());
  for (const Record& record : records) writer->record(out, record);
}

std::string csv_text(const DescribedDesign& described) {
  const Description& d = described.description;
  // A CSV cell cannot hold a list, so the warnings become one text in the last column of the
  // figures.
  const std::string warnings = joined(d.warnings, "; ");
  std::vector<Record> figures(1);
  add_figures(figures.front(), described);
  figures.front().text("warnings", warnings);
  const std::vector<PartTexts> texts = part_texts(described, false);
  std::vector<Record> parts(d.parts.size());
  for (std::size_t i = 0; i < d.parts.size(); ++i) add_part_fields(parts[i], d.parts[i], texts[i]);
  std::vector<Record> drag(d.drag.size());
  for (std::size_t i = 0; i < d.drag.size(); ++i) add_drag_fields(drag[i], d.drag[i]);
  // The three tables one after another, an empty line between them, as a
  // spreadsheet shows them on one sheet.
  std::string out;
  append_csv_table(out, figures);
  // Without parts or drag the table is left out together with its empty line.
  if (!parts.empty()) {
    out += '\n';
    append_csv_table(out, parts);
  }
  if (!drag.empty()) {
    out += '\n';
    append_csv_table(out, drag);
  }
  return out;
}

// A small table of records whose columns fit their cells.
void append_table(std::string& out, const Record& columns, const std::vector<Record>& rows) {
  WriterOptions options;
  options.column_width = 0;
  // The heading lengths are set before the fitting, so that it has them to work from along with
  // the rows' cells.
  for (const Field& field : columns.fields()) options.widths.push_back(field.name.size());
  options.widths = fitted_table_widths(rows, options);
  const std::unique_ptr<RecordWriter> writer = make_writer(OutputFormat::table, options);
  writer->header(out, columns);
  for (const Record& row : rows) writer->record(out, row);
}

// Takes metres: 0.5 is formatted as 500, with the same Measure as the lengths in the parts table.
std::string millimetres(double metres) {
  return human_real(metres * mm_per_m, Measure::height, Units::metric) + " mm";
}

std::string grams(double kg) {
  return human_real(kg * grams_per_kg, Measure::plain, Units::metric) + " g";
}

std::string calibers(double margin) {
  return human_real(margin, Measure::plain, Units::metric) + " cal";
}

void append_parts_table(std::string& out, const DescribedDesign& described) {
  const Description& d = described.description;
  const bool stages = several_stages(described);
  const std::vector<PartTexts> texts = part_texts(described, true);
  Record columns;
  for (const char* name : {"part", "kind", "stage", "top mm", "length mm", "mass g", "CG mm"}) {
    // Must agree with the test that adds the stage cell below; if one kept the column and the
    // other dropped it, the later cells would stand under the wrong headings.
    if (std::string_view(name) == "stage" && !stages) continue;
    columns.null(name);
  }
  std::vector<Record> rows(d.parts.size());
  for (std::size_t i = 0; i < d.parts.size(); ++i) {
    const PartFigures& part = d.parts[i];
    Record& row = rows[i];
    row.text("part", texts[i].name).text("kind", texts[i].kind);
    if (stages) row.integer("stage", part.stage + 1);
    // Millimetres to a tenth, as a drawing gives them.
    row.real("top", part.top_m * mm_per_m, Measure::height)
        .real("length", part.length_m * mm_per_m, Measure::height)
        .real("mass", part.mass.mass_kg * grams_per_kg)
        .real("cg", part.mass.cg_m * mm_per_m, Measure::height);
  }
  append_table(out, columns, rows);
}

void append_drag_table(std::string& out, const Description& d) {
  Record columns;
  for (const char* name : {"Mach", "Cd", "friction", "pressure", "base"}) columns.null(name);
  std::vector<Record> rows(d.drag.size());
  for (std::size_t i = 0; i < d.drag.size(); ++i) add_drag_fields(rows[i], d.drag[i]);
  append_table(out, columns, rows);
}

// Puts the text together from top to bottom: title, parts, figures of the whole rocket, warnings,
// and last the drag table if there is any drag.
std::string table_text(const DescribedDesign& described) {
  const Description& d = described.description;
  const design::MassSummary& m = d.masses;
  std::string out = "Design: " + d.name + " (" + described.design->source + ")\n";
  if (!described.configuration.empty()) {
    out += "Configuration: " + described.configuration;
    // The motors are named within the configuration line, so they do not appear for a design
    // without a configuration.
    if (!described.motors.empty()) out += ", flown on " + described.motors;
    out += "\n";
  }
  out += "\n";
  append_parts_table(out, described);
  out += "\nLength: " + millimetres(d.length_m) + ", reference diameter " +
         millimetres(d.reference_diameter_m) + "\n";
  out += "Mass without motors: " + grams(m.dry.mass_kg) + ", CG " + millimetres(m.dry.cg_m) +
         " from the nose tip\n";
  out += "With the motors: " + grams(m.loaded.mass_kg) + ", CG " + millimetres(m.loaded.cg_m) +
         "; burnt out " + grams(m.burnt_out.mass_kg) + ", CG " + millimetres(m.burnt_out.cg_m) +
         "\n";
  out += "CP at Mach " + human_real(described.mach, Measure::plain, Units::metric) + ": " +
         millimetres(d.cp_m) + " from the nose tip\n";
  out += "Stability margin: " + calibers(d.stability_margin_cal) + " with the motors, " +
         calibers(d.burnout_stability_margin_cal) + " burnt out\n";
  out +=
      "Warnings: " + (d.warnings.empty() ? std::string("none") : joined(d.warnings, "; ")) + "\n";
  if (!d.drag.empty()) {
    out += "\nDrag coefficient against Mach, coasting, in the air at the ground:\n";
    append_drag_table(out, d);
  }
  return out;
}

}  // namespace

// The table case leaves the switch for the return after it, which gives the function a result on
// every path.
std::string design_description_text(const DescribedDesign& described, OutputFormat format) {
  switch (format) {
    case OutputFormat::json:
      return json_text(described);
    case OutputFormat::csv:
      return csv_text(described);
    case OutputFormat::table:
      break;
  }
  return table_text(described);
}

// Values go through append_real instead of the rounding used for reading, so the curve keeps its
// precision. Without drag rows the header line stands alone.
std::string drag_curve_text(const Description& description) {
  std::string out = "mach,cd\n";
  for (const DragRow& row : description.drag) {
    append_real(out, row.mach);
    out += ',';
    append_real(out, row.cd);
    out += '\n';
  }
  return out;
}

}  // namespace volo::vsim
