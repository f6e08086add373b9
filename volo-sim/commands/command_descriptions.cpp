/*
 * Describes volo-sim's commands and options in static tables and turns them into the text of the
 * terminal help and the manual page. Rows for the options come from three sources, the quantities,
 * a fixed table and the inputs of the flight models, which make_options joins once into a list
 * that lives as long as the program. The lookups search that list, and help_footer and manual_page
 * format the same descriptions, one by filling lines to a width, the other by escaping them as
 * roff. Details of a command hold marks between @ signs that command_details replaces with
 * sentences built from the models, so details are read through it and not straight from the table.
 * Rows hold views of their texts, so a text built at run time needs static storage.
 */
#include "volo-sim/commands/command_descriptions.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "volo-sim/input/quantities.h"
#include "volo-sim/models/models.h"
#include "volo-sim/output/text.h"
#include "volo-sim/pictures/chart.h"

namespace volo::vsim {

// Plain text without roff requests: manual_page escapes it and sets it as the one paragraph of
// DESCRIPTION.
const std::string_view program_description =
    "volo-sim flies volo's model rocket from the command line: the same six quantities, the "
    "same flight and the same arithmetic, so every figure is bit for bit the one volo computes, "
    "on every machine, arithmetic and number of threads. Its output is a table to read or CSV "
    "and JSON for scripts and spreadsheets.";

// Shown in two places, filled to the terminal's width at the end of the general help and escaped
// in the manual's EXIT STATUS, so it has to stay plain text with no line breaks of its own.
const std::string_view exit_status_text =
    "Exit status: 0 when everything ran (a flight's own error is a result), 1 when a row, a "
    "file or the output could not be read or written, 2 for a usage error. Every error is one "
    "line on standard error beginning \"volo-sim:\".";

namespace {

// The first example of each command also stands for it in the general help, which takes
// examples.front(). So each list needs at least one entry, and the simplest call belongs first.
// Examples are never filled: each is printed on one line, however long, so that it can be copied
// whole.
constexpr std::string_view fly_examples[] = {
    "volo-sim fly 1 60 50 5 25 .75",
    "volo-sim fly --burn 1 --full 60 --empty 50 --thrust 5 --diameter 25 --drag .75 --every 1 "
    "--format csv > rows.csv",
    "volo-sim fly --motor motors.eng:C6 --rocket 35 25 .75 --format json",
    "volo-sim fly --model physical --motor motors.eng:C6 --rocket 45 25 .75 --chute-diameter 300 "
    "--wind 4",
};
// The doubled backslashes leave a backslash and an n in the text, which the shell's printf turns
// into line ends. In the manual roff() writes that backslash as \e, so the reader sees the same
// command.
constexpr std::string_view batch_examples[] = {
    "volo-sim batch flights.csv > results.csv",
    "printf 'id,burn,full,empty,thrust,diameter,drag\\nA,1,60,50,5,25,.75\\n' | volo-sim batch "
    "--format json",
    "volo-sim batch --jobs 4 - < flights.csv",
};
constexpr std::string_view sweep_examples[] = {
    "volo-sim sweep 1 60 50 5 25 --vary drag=0.3:1.2:0.05",
    "volo-sim sweep 1 60 50 5 25 --vary drag=0.5,0.75,1 --format json",
    "volo-sim sweep --burn 1 --full 60 --empty 50 --diameter 25 --vary thrust=3:8:0.5 "
    "--vary drag=0.4:1.2:0.1 --plot map.png",
    "volo-sim sweep --motor motors.eng:C6 25 .75 --vary rocket=20:60:5",
};
constexpr std::string_view fit_drag_examples[] = {
    "volo-sim fit-drag 1 60 50 5 25 --apogee 170",
    "volo-sim fit-drag --burn 1 --full 60 --empty 50 --thrust 5 --diameter 25 --apogee 178.5 "
    "--format json",
    "volo-sim fit-drag --motor motors.eng:C6 --rocket 35 25 --apogee 150",
};
constexpr std::string_view disperse_examples[] = {
    "volo-sim disperse 1 60 50 5 25 .75 --spread thrust=5% --spread drag=10%",
    "volo-sim disperse 1 60 50 5 25 .75 --spread drag=0.1 --normal --samples 100000 --seed 7 "
    "--format json",
    "volo-sim disperse 1 60 50 5 25 .75 --spread thrust=5% --chart --plot apogees.svg",
};

constexpr std::string_view motors_examples[] = {
    "volo-sim motors --motor-dir ~/motors",
    "VOLO_MOTORS=~/motors volo-sim motors Estes --class B-D",
    "volo-sim motors --motor-dir ~/motors --diameter 18 --impulse 5:10 --format csv",
    "volo-sim motors --motor-dir ~/motors 'AT J570W' --format json",
};

constexpr std::string_view design_examples[] = {
    "volo-sim design docs/small-3fin.toml --motor docs/c6-like.eng",
    "volo-sim design rocket.ork --motor-dir ~/motors --config '[C6-5]' --format json",
    "volo-sim design rocket.ork --simulation 'Calm day' --mach 0.5 --plot rocket.svg",
    "volo-sim design rocket.ork --format toml > rocket.toml",
    "volo-sim design rocket.ork --motor-dir ~/motors --drag-curve-out cd.csv",
};

// The order of the rows is the order of the commands in the general help, in the manual and in
// lists such as "Commands: fly, sweep". In the details an empty line ("\n\n") starts a new
// paragraph, and marks such as @OUTPUT@ are filled in by command_details. The texts are plain, not
// roff: the manual escapes them, so a request written here would be printed as words.
constexpr CommandInfo commands[] = {
    {Command::fly, "fly", "[burn full empty thrust diameter drag]",
     "One flight: the table of its rows, then a summary (apogee, burnout, maxima, the ejection "
     "delay).",
     "The rows are those of volo's table: a row after every 100th step (every Nth with --every "
     "N), the count running on across both phases, then the final row. The table format prints "
     "them as volo prints its table, byte for byte with LF line ends, and the summary under "
     "them.\n\n"
     "With --model physical the rows are those of the physical flight: one every --interval "
     "seconds and one at each event (liftoff, rail_exit, burnout, max_velocity, apogee, "
     "ejection, main_opening, landing). Its table shows the columns a person reads (time, "
     "altitude, downrange, vertical and horizontal velocity, acceleration, Mach, a turning "
     "design's pitch, event) within 80 columns, --wide every one; CSV and JSON have them all. Every flight comes down to the "
     "ground, under its parachutes or, without one, falling freely (--to-apogee ends it at the "
     "apogee). The summary adds the speed off the rail, the optimum delay (the coast from "
     "burnout to the apogee of the flight without recovery, the same whatever delay is flown) "
     "and the recommended one, the ejection, how each parachute opened (its speed through the "
     "air and its load) and the steady descent under it, and the landing point and "
     "speed.\n\n"
     "@OUTPUT@",
     fly_examples},
    {Command::batch, "batch", "[FILE|-]",
     "One flight per row of a CSV file whose header names the columns burn, full, empty, "
     "thrust, diameter and drag; one output row per input row, in order, the other columns "
     "carried over.",
     "The columns are found by their names, in any order and case. A column motor_file "
     "(FILE.eng or FILE.eng:NAME, a relative path starting from the CSV file's folder, or a "
     "motor's name looked up in the motor folders, as --motor takes them) with a column "
     "rocket (the rocket's mass without a motor, in grams) gives the burn time, thrust and "
     "masses where the row leaves them empty. A row that cannot be read gets the status "
     "bad_input and a reason; the others still run, and the exit status is then 1. The file "
     "is streamed: memory does not grow with the number of rows. @MODEL_COLUMNS@ A column "
     "of another model's options is a usage error that names it; a column no model reads is "
     "carried over and named in one warning line. A row with more fields than the header is "
     "bad_input, its reason holding the fields past the header.",
     batch_examples},
    {Command::sweep, "sweep", "--vary NAME=RANGE [--vary NAME=RANGE] [quantities]",
     "A flight for every value of one varied quantity (or every pair of two, the first "
     "outermost), one summary row each; for two in table format, a grid of apogees.",
     "--vary NAME=FROM:TO:STEP gives FROM, FROM+STEP, ... up to TO, computed in decimal "
     "(0.3:1:0.05 gives 0.3, 0.35, ..., 1); --vary NAME=V1,V2,... a list. Each value is read as "
     "the dialogue reads an entry. NAME is burn, full, empty, thrust, diameter or drag, or "
     "rocket with --motor (the masses then follow from each value). The values in order are "
     "the quantities that are not varied. @MODEL_VARIED@ A sweep of more than "
     "1000000000 flights is refused before any flies. --plot draws the apogee, or the "
     "figure --plot-figure names, against the varied values.",
     sweep_examples},
    {Command::fit_drag, "fit-drag", "--apogee M [burn full empty thrust diameter]",
     "The drag factor whose apogee is nearest to a measured one, with its apogee and the "
     "apogees of the drag factors just outside the range that gives it.",
     "Give every quantity but the drag factor. The search runs over the binary32 drag factors "
     "from 0 up (the apogee falls as the drag rises); with --model physical over the binary64 "
     "drag coefficients up to 1000000, on the flight fly flies with the same options, the "
     "delay held at the one given or at the one recommended for a first guess of Cd 0.55 (the "
     "answer says which). The measured apogee of the flight "
     "without drag gives 0. An apogee above that one, or below the lowest apogee that drag "
     "factors flying without a run-time error reach, is a usage error; so is an answer whose "
     "apogee misses the measured one by more than 0.05%. An answer outside 0.05 to 5 is "
     "given with a warning.\n\n"
     "Ties: where several drag factors give the nearest apogee, the answer is the middle one "
     "of that range (the lower of the two middle ones), shown with the range; of two apogees "
     "equally near the measured one, the one of the smaller drag factor. The neighbours are "
     "the nearest drag factors below and above that range.",
     fit_drag_examples},
    {Command::disperse, "disperse", "--spread NAME=A[%] ... [quantities]",
     "N flights with quantities drawn around the nominal ones; the mean, standard deviation, "
     "minimum, 5th, 50th and 95th percentile and maximum of each summary figure, and the share "
     "of each status.",
     "--spread NAME=A draws NAME uniformly within +-A of its value (NAME=A%: A percent of it); "
     "with --normal, normally with the standard deviation A. NAME is burn, full, empty, "
     "thrust, diameter or drag, or rocket with --motor (the masses then follow from each "
     "draw); give --spread once for each quantity to spread. @MODEL_SPREAD@ A "
     "signal (SIGINT, SIGTERM) stops the draws: the statistics of the samples flown are "
     "given, and --samples-out ends at a whole row.\n\n"
     "The draws: sample n takes its own SplitMix64 stream, seeded with output n of SplitMix64 "
     "seeded with --seed. A uniform draw is 24 bits, r = (2k + 1 - 2^24) / 2^24; a normal one "
     "comes from Marsaglia's polar method on two 63-bit uniforms, its logarithm and square root "
     "computed in the program's software double-extended arithmetic. Every drawn value is "
     "stored as the program stores a result, so a seed gives the same bytes on every machine, "
     "arithmetic and --jobs.\n\n"
     "Statistics are over the flights that ran (every status but error and invalid), in sample "
     "order; the "
     "standard deviation divides by n - 1 (none for one flight); percentile p is the value at "
     "rank ceil(p n / 100). Flights without an apogee (no_liftoff, coast_limit) count in the "
     "shares of the statuses but are left out of the statistics of the apogee and the delays; "
     "left_out says how many.",
     disperse_examples},
    {Command::motors, "motors", "[QUERY]",
     "The motors found in the motor folders (--motor-dir, VOLO_MOTORS), one row each: "
     "designation, maker, diameter, length, total impulse and class, average thrust, burn "
     "time, delays, propellant and total masses, and the file.",
     "The folders are those --motor NAME looks a name up in: each --motor-dir in order, then "
     "the folders of VOLO_MOTORS. The files directly in each folder whose names end in .eng "
     "(RASP) or .rse (RockSim, XML) are read, in the order of their names; a file that is no "
     "regular file, is longer than a motor file could be, or cannot be read as one is passed "
     "over with a line on standard error that says why, and the exit status is then 1.\n\n"
     "QUERY is a motor's name, matched as --motor NAME matches it (the designation with or "
     "without a delay, in any case, after the maker if given: C6, C6-5, 'Estes C6-5'), or a "
     "maker alone, in full or by its usual abbreviation (Estes/ES, AeroTech/AT, "
     "Cesaroni/CTI, Quest/Q, Apogee/AP, Klima/KL, WECO/SF). --class, --diameter and "
     "--impulse keep the motors within them; of the other options, motors takes --motor-dir "
     "and --format. The makers are given their usual names; the "
     "total impulse is the curve's, by trapezoids from (0, 0), and the average thrust that "
     "impulse over the burn time. The table rounds for reading; CSV and JSON give every "
     "figure in full.",
     motors_examples},
    {Command::design, "design", "FILE",
     "A rocket's design (the design program's .ork, or the project's own TOML) described: its "
     "parts, length and reference diameter, its mass and CG without motors and with the "
     "configuration's motors full and burnt out, its CP and stability margin, and its drag "
     "coefficient against Mach.",
     "The parts are listed from the nose down, each part inside another after it: its kind, "
     "name, place of its top from the nose tip, length, mass and CG (a designer's override of "
     "the mass or CG replaces the part's own, and one that covers the parts inside it stands "
     "for them all). The motors are those of the configuration chosen with --config, or of "
     "the stored simulation chosen with --simulation, else of the design's default one; each "
     "is looked up in the motor folders (--motor-dir, VOLO_MOTORS) by the maker and "
     "designation the design gives it, and --motor replaces the motor of every mount. A "
     "motor wider than its mount's tube or longer than the tube and its overhang is an "
     "error giving both sizes.\n\n"
     "The CP is that of the normal force at a small angle of attack at Mach --mach "
     "(Barrowman's nose, transitions and fins with their interference with the body); the "
     "stability margin is the CP's distance behind the CG in calibers (reference diameters), "
     "with the motors full and burnt out. The drag coefficient is the coasting rocket's, "
     "referred to the reference area, from Mach 0.05 to 2 every --mach-step, with its parts: "
     "the skin friction (at the Reynolds numbers of the air at the ground, the stored "
     "simulation's site where one is chosen), the pressure drag of the nose, transitions, fins "
     "and launch guides, and the base drag. The warnings are unstable (a margin below 0), "
     "marginal_stability (below 1 caliber) and the parts not modelled (pods and the like, whose "
     "mass counts and whose shape does not).\n\n"
     "The table format is for reading (millimetres and grams); CSV gives three tables, one "
     "after another with an empty line between them: the figures in one row, the parts, and "
     "the drag; JSON one object: name, configuration, length_m, reference_diameter_mm, "
     "dry_mass_g, dry_cg_m, mass_g, cg_m (with the motors loaded), burnout_mass_g, "
     "burnout_cg_m, cp_mach, cp_m, stability_margin_cal, burnout_stability_margin_cal, drag "
     "(rows of mach, cd, friction_cd, pressure_cd and base_cd), parts (kind, name, stage from "
     "1 at the top, depth inside other parts, top_m, length_m, mass_g, cg_m) and warnings. "
     "Places are from the nose tip. --format toml writes the design in the project's own "
     "format, which reads back to the same figures; it needs no motor. --drag-curve-out "
     "writes the drag coefficient against Mach as the file --drag-curve reads. --plot draws "
     "the rocket's side view to scale, with its CG and CP marked and the margins written; "
     "--chart draws it in the terminal under the table.",
     design_examples},
};

// The words the option accepts. The option's value text ("table|csv|json") repeats them by hand,
// so a format added here has to be added there too.
constexpr std::string_view formats[] = {"table", "csv", "json"};
// Only design can write toml, which is why fixed_options has two rows named "format" with
// different commands. Looking one up needs the command as well as the name.
constexpr std::string_view design_formats[] = {"table", "csv", "json", "toml"};
constexpr std::string_view separators[] = {",", ";"};
constexpr std::string_view unit_systems[] = {"metric", "imperial"};

// The commands that take the quantities on the command line. batch flies too but is left out, as
// its quantities come from the columns of its CSV file.
constexpr Commands studies{Command::fly, Command::sweep, Command::fit_drag, Command::disperse};

// Every option but the quantities, which quantity_options makes.
constexpr OptionInfo fixed_options[] = {
    {.name = "quantities",
     .value = "VALUES",
     .help = "the quantities as values in the dialogue's order (burn full empty thrust "
             "diameter drag): all six, or those the command neither varies nor finds; with "
             "--motor, the ones the motor does not give (diameter and drag)",
     .commands = studies,
     .section = Section::quantities,
     .positional = true},
    {.name = "motor",
     .value = "FILE[:NAME]|NAME",
     .help = "a motor file (RASP .eng or RockSim .rse) for the burn time, the average thrust "
             "and the masses, FILE:NAME picking one of several motors; or a motor's name, "
             "such as C6-5 or 'Estes C6-5', looked up in the motor folders (--motor-dir, "
             "VOLO_MOTORS) when no file has that name. A quantity given explicitly wins over "
             "the motor's",
     .commands = studies,
     .section = Section::motor},
    {.name = "motor-dir",
     .value = "DIR",
     .help = "a folder of motor files (.eng, .rse) to look a motor's name up in, before the "
             "folders of VOLO_MOTORS; may be given more than once, the folders looked in in "
             "order. Its files are read only when a name is looked up or the motors listed",
     .section = Section::motor,
     .repeated = true},
    {.name = "query",
     .value = "QUERY",
     .help = "a motor's name (C6-5, 'Estes C6', AT J570W: matched as --motor NAME is) or a "
             "maker (Estes, AT): only the motors it names",
     .commands = {Command::motors},
     .section = Section::motor,
     .positional = true},
    {.name = "class",
     .value = "CLASS[-CLASS]",
     .help = "only the motors of this impulse class, or of the classes from the one to the "
             "other (C, B-D, 1/2A-A)",
     .commands = {Command::motors},
     .section = Section::motor},
    {.name = "diameter",
     .value = "MM[:MM]",
     .help = "only the motors of this diameter in millimetres (within half a millimetre), or "
             "of the diameters from the one to the other",
     .commands = {Command::motors},
     .section = Section::motor},
    {.name = "impulse",
     .value = "FROM:TO",
     .help = "only the motors whose total impulse in newton seconds lies from FROM to TO "
             "(either may be left out: 5: or :20)",
     .commands = {Command::motors},
     .section = Section::motor},
    {.name = "design-file",
     .value = "FILE",
     .help = "the design: a .ork file of the design program (ZIP, gzip or XML) or the "
             "project's own TOML",
     .commands = {Command::design},
     .section = Section::design,
     .positional = true},
    {.name = "motor",
     .value = "FILE[:NAME]|NAME",
     .help = "the motor of every mount in place of the configuration's own: a motor file "
             "(RASP .eng or RockSim .rse), FILE:NAME picking one of several motors, or a "
             "motor's name looked up in the motor folders",
     .commands = {Command::design},
     .section = Section::motor},
    {.name = "config",
     .value = "NAME",
     .help = "the motor configuration, by its name as the design program shows it (its "
             "motors in brackets, mount by mount from the nose: '[C6-5]') or by its id",
     .default_text = "the stored simulation's, else the design's default",
     .commands = {Command::design},
     .section = Section::design},
    {.name = "simulation",
     .value = "NAME",
     .help = "a simulation stored with the design, by its name: its configuration, and its "
             "site's air for the skin friction",
     .commands = {Command::design},
     .section = Section::design},
    {.name = "mach",
     .value = "M",
     .help = "the Mach number of the CP and the stability margins",
     .default_text = "0.3",
     .commands = {Command::design},
     .section = Section::design,
     .range_text = "from 0 to 2"},
    {.name = "mach-step",
     .value = "STEP",
     .help = "the step between the Mach numbers of the drag table, which runs from 0.05 to 2",
     .default_text = "0.05",
     .commands = {Command::design},
     .section = Section::design,
     .range_text = "from 0.001 to 1.95"},
    {.name = "drag-curve-out",
     .value = "FILE",
     .help = "also writes the drag coefficient against Mach to FILE as CSV (mach,cd), the "
             "format --drag-curve reads",
     .commands = {Command::design},
     .section = Section::output},
    // Its value, help, default and choices come from the models.
    {.name = "model", .commands = Commands::flights(), .section = Section::model},
    {.name = "file",
     .value = "FILE|-",
     .help = "the CSV file, or - for standard input (the default when it is not a terminal)",
     .commands = {Command::batch},
     .section = Section::study,
     .positional = true},
    {.name = "separator",
     .value = ",|;",
     .help = "the CSV input's field separator; with ; a decimal comma is read as a point. The "
             "output uses the same separator",
     .default_text = "the one of the header line",
     .choices = separators,
     .commands = {Command::batch},
     .section = Section::study},
    {.name = "vary",
     .value = "NAME=RANGE",
     .help = "NAME=FROM:TO:STEP or NAME=V1,V2,...: the values of a varied quantity (once or "
             "twice)",
     .commands = {Command::sweep},
     .section = Section::study,
     .repeated = true},
    {.name = "apogee",
     .value = "M",
     .help = "the measured apogee in metres",
     .commands = {Command::fit_drag},
     .section = Section::study},
    {.name = "spread",
     .value = "NAME=A[%]",
     .help = "NAME=A or NAME=A%: the spread of a quantity (once per quantity)",
     .commands = {Command::disperse},
     .section = Section::study,
     .repeated = true},
    {.name = "samples",
     .value = "N",
     .help = "the number of flights (every figure of every flight is kept for the "
             "percentiles)",
     .default_text = "10000",
     .minimum = 1,
     .maximum = 100'000'000,
     .commands = {Command::disperse},
     .section = Section::study},
    {.name = "seed",
     .value = "S",
     .help = "the seed of the draws, a whole number from 0 to 2^64 - 1",
     .default_text = "1",
     .commands = {Command::disperse},
     .section = Section::study},
    {.name = "samples-out",
     .value = "FILE",
     .help = "also writes every sample's quantities and summary to FILE as CSV, in sample "
             "order (the same bytes for any --jobs); with --model physical also the wind, "
             "angle, temperature and thrust_factor it flew with",
     .commands = {Command::disperse},
     .section = Section::study},
    {.name = "normal",
     .help = "normal spreads with the standard deviation A (without it: uniform within +-A)",
     .commands = {Command::disperse},
     .section = Section::study},
    {.name = "format",
     .value = "table|csv|json",
     .help = "the output format",
     .default_text = "table for fly and fit-drag, and for disperse with --chart; else table "
                     "on a terminal and csv otherwise",
     .choices = formats,
     .commands = {Command::fly, Command::batch, Command::sweep, Command::fit_drag,
                  Command::disperse, Command::motors},
     .section = Section::output},
    {.name = "format",
     .value = "table|csv|json|toml",
     .help = "the output format; toml: the design itself, in the project's own design format",
     .default_text = "table",
     .choices = design_formats,
     .commands = {Command::design},
     .section = Section::output},
    {.name = "units",
     .value = "metric|imperial",
     .help = "the units of the table format's figures: metres, m/s and grams, or feet, ft/s "
             "and ounces (CSV and JSON are always metric, their column names say the units)",
     .default_text = "metric",
     .choices = unit_systems,
     .commands = Commands::flights(),
     .section = Section::output},
    {.name = "summary-only",
     .help = "the summary alone, without the rows (in CSV one header and one row)",
     .commands = {Command::fly},
     .section = Section::output},
    {.name = "every",
     .value = "N",
     .help = "a row every N steps instead of every 100 (1: every step), then the final row",
     .default_text = "100",
     .minimum = 1,
     .maximum = 1'000'000,
     .commands = {Command::fly},
     .section = Section::output,
     .models = {"volo"}},
    {.name = "wide",
     .help = "the table of rows with every column (mass, thrust, drag and air density too); "
             "without it the columns a person reads, within 80 columns",
     .commands = {Command::fly},
     .section = Section::output,
     .models = {"physical"}},
    {.name = "plot",
     .value = "FILE",
     .help = "draws a picture into FILE, SVG, PNG or PDF by its extension: for fly the "
             "height, velocity and acceleration against time (with --model physical also the "
             "ground track, the height against the downrange distance), for sweep the apogee "
             "against "
             "the varied quantity (a map for two), for disperse the histogram of the apogees (with "
             "--model physical also a map of the landing points in FILE-landing beside it: the "
             "pad, the landings downrange along the wind, the circles around the pad that hold "
             "half and 95% of them, and the wind's direction), "
             "for design the rocket's side view to scale with its CG and CP",
     .commands = {Command::fly, Command::sweep, Command::disperse, Command::design},
     .section = Section::pictures},
    {.name = "plot-figure",
     .value = "NAME",
     .help = "the summary's figure that sweep's --plot draws against the varied quantity, by "
             "its column's name (landing_distance_m, max_velocity_m_s, ...)",
     .default_text = "apogee_m",
     .commands = {Command::sweep},
     .section = Section::pictures},
    {.name = "plot-size",
     .value = "WxH",
     .help = "the picture's size in pixels, each 100 to 20000 (SVG and PDF in proportion)",
     .default_text = "1000x750",
     .commands = {Command::fly, Command::sweep, Command::disperse, Command::design},
     .section = Section::pictures},
    {.name = "chart",
     .help = "draws the picture in the terminal under the summary (table format)",
     .commands = {Command::fly, Command::disperse, Command::design},
     .section = Section::pictures},
    {.name = "width",
     .value = "N",
     .help = "the chart's width in columns",
     .default_text = "the terminal's",
     .minimum = chart_minimum_width,
     .maximum = chart_maximum_width,
     .commands = {Command::fly, Command::disperse, Command::design},
     .section = Section::pictures},
    {.name = "jobs",
     .value = "N",
     .help = "threads to run on; the results never depend on it (fly flies its rows and its "
             "picture's trace side by side, fit-drag the flights after its search)",
     .default_text = "the number of cores",
     .minimum = 1,
     .maximum = 4096,
     .commands = Commands::flights(),
     .section = Section::running},
    {.name = "help",
     .help = "shows the options of the command, with examples",
     .section = Section::running},
};

// --model: one of the models, each said in a few words, the first the
// default.
void describe_model_option(OptionInfo& option) {
  // These statics are built on the first call and kept, because the option holds views of them:
  // local strings would be gone when the function returns, leaving the option's texts dangling.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const ModelInfo* model : model_infos()) all.push_back(model->name);
    return all;
  }();
  static const std::string value = [] {
    std::string text;
    // The bar goes before each name but the first, so the names a, b and c give "a|b|c", the form
    // in which the fixed options write their choices.
    for (std::string_view name : names) {
      if (!text.empty()) text += '|';
      text += name;
    }
    return text;
  }();
  static const std::string help = [] {
    std::string text = "the flight model: ";
    const std::span<const ModelInfo* const> models = model_infos();
    for (std::size_t i = 0; i < models.size(); ++i) {
      // Semicolons and not commas part the summaries, with "or" before the last: three models give
      // "the flight model: A; B; or C", and two give "A; or B".
      if (i != 0) text += i + 1 == models.size() ? "; or " : "; ";
      text += models[i]->summary;
    }
    return text;
  }();
  option.value = value;
  option.help = help;
  // Needs at least one model, since front() of an empty vector is undefined. Reordering the models
  // changes the default that the help states.
  option.default_text = names.front();
  option.choices = names;
}

// Joins the options in the order in which the help and the manual show them within a section: the
// quantities, the fixed options with the rocket's mass put after the first "motor", then what the
// models add. The order also decides which row option_info finds when it is given a name alone.
std::vector<OptionInfo> make_options() {
  std::vector<OptionInfo> options;
  for (const QuantityInfo& q : quantity_infos()) {
    OptionInfo option;
    option.name = q.key;
    option.value = q.placeholder;
    option.help = q.description;
    // fit-drag is the command that finds the drag factor, so it does not take one. The other
    // quantities go to all four studies.
    option.commands = q.name == QuantityName::drag
                          ? Commands{Command::fly, Command::sweep, Command::disperse}
                          : studies;
    option.section = Section::quantities;
    options.push_back(option);
  }
  // fixed_options has two rows named "motor", one for the studies and one for design. The flag
  // puts the rocket's mass after the first of them only; without it the option would be listed
  // twice.
  bool rocket_added = false;
  for (const OptionInfo& option : fixed_options) {
    options.push_back(option);
    // The table is constant, so the copy just added is the one that gets its value, help, default
    // and choices. The reference from back() is used at once, before another push_back can move
    // the elements.
    if (option.name == "model") describe_model_option(options.back());
    if (rocket_added || option.name != "motor") continue;
    const QuantityInfo& rocket = rocket_info();
    OptionInfo mass;
    mass.name = rocket.key;
    mass.value = rocket.placeholder;
    mass.help =
        "the rocket's mass without a motor in grams (with --motor), to which the "
        "motor's masses are added; sweep and disperse can vary and spread it";
    mass.commands = studies;
    mass.section = Section::motor;
    options.push_back(mass);
    rocket_added = true;
  }
  // The models' own options, each once, naming the models that read it.
  for (const ModelInfo* model : model_infos()) {
    for (const InputInfo& input : model->inputs) {
      // An input without an option name adds nothing here. model_columns still lists it by its
      // column name.
      if (input.option.empty()) continue;
      // Searched for again for each input: a push_back may move the vector's elements, so a
      // pointer kept from an earlier round could dangle.
      OptionInfo* same = nullptr;
      // The option of the commands that fly (design takes some of the same
      // names for its own).
      for (OptionInfo& o : options) {
        if (o.name == input.option && o.commands.has(Command::fly)) same = &o;
      }
      if (same == nullptr) {
        // The first model to name an option sets its value, help, default and range. A later model
        // with the same option only adds its own name below, so the models that share an option
        // need to agree on what it means.
        OptionInfo option;
        option.name = input.option;
        option.value = input.value;
        option.help = input.help;
        option.default_text = input.default_text;
        option.commands = Commands::flights();
        option.section = Section::model;
        if (input.range) option.range_text = input.range->text;
        options.push_back(option);
        // Taken after the push_back, so that the name is written into the copy in the list and not
        // into the local option.
        same = &options.back();
      }
      // An empty name marks a free slot. Taking the first free one keeps the names packed at the
      // front, which read_by and models_text count on: one looks at the front slot alone to tell
      // whether the option is limited to some models, the other stops at the first empty slot.
      // When no slot is free, nothing is added.
      for (std::string_view& name : same->models) {
        if (!name.empty()) continue;
        name = model->name;
        break;
      }
    }
  }
  return options;
}

// The notes said after some quantities' descriptions.
std::string quantity_note(const OptionInfo& option) {
  const QuantityInfo* q = find_quantity(option.name);
  // The name is not enough to go by: the motors command has a "diameter" of its own, which picks
  // motors. The section tells it from the rocket's diameter, so that a quantity's note does not
  // end up on it.
  if (q == nullptr || q->note.empty() || option.section != Section::quantities) return "";
  return "; " + std::string(q->note);
}

// `text` filled to `width` columns, with a line end.
void append_filled(std::string& out, std::string_view text, std::size_t width) {
  out += filled(text, width);
  out += '\n';
}

// The paragraphs of `text`.
std::vector<std::string_view> paragraphs(std::string_view text) {
  // The parts are views into the caller's text, so that text has to outlive them. "A\n\nB" gives
  // "A" and "B"; an empty text gives no paragraph, and an empty line at the very end adds none.
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t gap = text.find("\n\n");
    // With no empty line left, gap is npos and substr takes all the rest, which is the last
    // paragraph.
    out.push_back(text.substr(0, gap));
    if (gap == std::string_view::npos) break;
    text.remove_prefix(gap + 2);
  }
  return out;
}

// Text as roff: the escape character, hyphens as minus signs, and a line that
// would begin with a control character made plain.
std::string roff(std::string_view text) {
  // One pass over plain text, so the backslashes it writes are not escaped again. Text must come
  // through here just once: a second pass would turn "\-" into "\e\-" and print a backslash.
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      // roff reads a line that begins with a dot or an apostrophe as a request and would drop the
      // words. The zero-width \& before it prevents that: ".eng files" becomes "\&.eng files". The
      // start of the text counts as the start of a line, since callers often put it there; in the
      // middle of a line the \& shows nothing.
      if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n')) out += "\\&";
      out += c;
    }
  }
  return out;
}

// Names the commands of the set in the table's order, whatever the order in which the set was
// written: a set of disperse and fly gives "fly, disperse". An empty set gives an empty text.
std::string commands_text(Commands set) {
  std::string text;
  for (const CommandInfo& c : commands) {
    if (set.has(c.command)) text += (text.empty() ? "" : ", ") + std::string(c.name);
  }
  return text;
}

// Plain text that manual_output escapes, unlike the two texts after it, which are roff already.
constexpr std::string_view output_text =
    "Numbers in CSV and JSON are the shortest decimal texts that read back as the same value "
    "(binary32 for the quantities and the volo model's figures, binary64 for the physical "
    "model's own), in the metric units their names say. The table format rounds its figures "
    "for reading (4 significant digits, heights to 0.1) in the units of --units: imperial "
    "gives feet, ft/s, ft/s^2 and ounces, and for the physical model inches and pounds-force "
    "too. A figure a flight does not have is empty in CSV and null in JSON. batch adds the "
    "input's other columns, the status bad_input for a row that cannot be read, and the "
    "reason.";

// Ready roff, added to the page as it stands. Hyphens that are to be typed are escaped by hand,
// and \& guards the line that begins with dots. Passing it through roff() would print its requests
// as words. It begins with a request, so what comes before it has to end with a line end.
constexpr std::string_view design_file_text =
    R"(.SH DESIGN FILES
A design is read from the design program's
.I .ork
file (a ZIP archive, a gzip stream or plain XML, told apart by their first
bytes) or from the project's own design file in TOML, which
.B design \-\-format toml
writes and which reads back to the same figures. The TOML file has the same
parts under the design program's names, with lengths in millimetres, masses in
grams, densities in g/cm^3 (bulk), g/m^2 (surface) and g/m (line), angles in
degrees and times in seconds; a stored simulation's rod length, altitudes and
wind in metres and m/s, its temperature in degrees Celsius and its pressure in
hectopascals.
.PP
The top level has
.BR name ,
.BR designer ,
.B referencetype
(maximum, nosecone or custom, with
.BR customreference ),
then
.B [[configuration]]
tables
.RB ( id ,
an optional
.BR name ,
.B default = true
for the one flown unless another is chosen),
.B [[stage]]
tables and
.B [[simulation]]
tables
.RB ( name ,
.BR configid ,
.BR launchrodlength ,
.BR launchrodangle ,
.BR windaverage ,
.BR launchaltitude ,
.BR launchtemperature ,
.BR launchpressure ).
A stage has a
.BR name ,
.B separationevent
and
.BR separationdelay ,
and its parts as
.B [[stage.part]]
tables, the outside from the nose down, each after the one before; the parts on
or inside a part follow as
.BR [[stage.part.part]] ,
and so on down. A part's
.B type
is the design program's word for it (nosecone, bodytube, transition,
trapezoidfinset, ellipticalfinset, freeformfinset, tubefinset, launchlug,
railbutton, innertube, tubecoupler, centeringring, bulkhead, engineblock,
masscomponent, parachute, streamer, shockcord); its other keys are the design
program's names of its fields
.RB ( length ,
.BR radius ,
.BR thickness ,
.BR material " = { name, type, density },"
.BR position " (top, middle, bottom, after or absolute) and"
.BR offset ,
\&...). A radius may be "auto", matched to a neighbour or to the parent's
inside. A motor mount is a
.B motormount
table
.RB ( overhang )
with a
.B [[...motormount.motor]]
table per configuration
.RB ( configid ,
.BR manufacturer ,
.BR designation ,
.B delay
or "none",
.BR diameter ,
.BR length ).
A key the reader does not know is named in a warning. README.md has the whole
format with an example, and docs/small-3fin.toml is one.
)";

// Ready roff as well, placed right after the design files. That text ends with a line end, which
// the .SH here needs in order to be read as a request.
constexpr std::string_view environment_text =
    R"(.SH ENVIRONMENT
.TP
.B NO87
present: the flights run on the software arithmetic instead of the
coprocessor's. The results are the same.
.TP
.B VOLO_MOTORS
folders of motor files (.eng, .rse), separated by colons, in which a motor's
name is looked up after those of
.BR \-\-motor\-dir ;
an entry that is no folder is passed over.
)";

// "the height above the site (m)": a field's description with its unit.
std::string described(const FieldInfo& field) {
  // The unit is the metric one whatever --units says, because these are the columns of CSV and
  // JSON, which are always metric. A field that is not a figure, or whose unit has no symbol, gets
  // no brackets.
  std::string text(field.description);
  const std::string_view unit = unit_symbol(field.measure, Units::metric, field.unit);
  if (!unit.empty() && field.figure) text += " (" + std::string(unit) + ")";
  return text;
}

// A list of words and what each means, as tagged paragraphs.
template <class Items, class Entry>
void append_tagged(std::string& out, std::string_view heading, const Items& items, Entry entry) {
  // The heading goes in unescaped, so it must hold nothing that roff treats specially; the words
  // and their meanings are escaped. An empty list still prints its heading.
  out += ".PP\n" + std::string(heading) + ":\n";
  for (const auto& item : items) {
    // entry turns an item into a pair of strings, which lets one function set both fields and
    // plain words. .TP takes the line after it as the tag, here the word in bold, and the meaning
    // becomes the indented text.
    const auto [word, meaning] = entry(item);
    out += ".TP\n.B " + roff(word) + "\n" + roff(meaning) + "\n";
  }
}

// The OUTPUT section: for each model its rows, summary, statuses and
// warnings, as the model describes them.
std::string manual_output() {
  // The general rules for numbers come first, then a subsection for each model. Each piece ends
  // with a line end, so that the request after it starts a line.
  std::string out = ".SH OUTPUT\n" + roff(output_text) + "\n";
  for (const ModelInfo* model : model_infos()) {
    // The hyphens of --model are escaped by hand and the model's name goes in as it is, so the
    // name must not contain a backslash or another character that roff treats specially.
    out += ".SS The " + std::string(model->name) + " model (\\-\\-model " +
           std::string(model->name) + ")\n";
    if (!model->notes.empty()) out += roff(model->notes) + "\n";
    // The two lambdas bring fields and words to the same pair of strings for append_tagged. Only
    // fields go through described, since words have no unit.
    const auto field = [](const FieldInfo& f) {
      return std::pair<std::string, std::string>(f.name, described(f));
    };
    const auto word = [](const WordInfo& w) {
      return std::pair<std::string, std::string>(w.word, w.description);
    };
    append_tagged(out, "The rows' columns", model->row_fields, field);
    append_tagged(out, "The summary's columns", model->summary_fields, field);
    append_tagged(out, "The statuses", model->statuses, word);
    append_tagged(out, "The warnings, separated by semicolons", model->warnings, word);
  }
  // The design files and the environment follow here as sections of their own, so in the page they
  // come between OUTPUT and EXIT STATUS.
  return out + std::string(design_file_text) + std::string(environment_text);
}

}  // namespace

// The title serves as a heading in the manual. The switch has no default, so a compiler that warns
// about unhandled enumerators can point out a new section without a title.
std::string_view section_title(Section section) {
  switch (section) {
    case Section::quantities:
      return "Quantities";
    case Section::motor:
      return "Motors";
    case Section::design:
      return "Design";
    case Section::model: {
      // Named by the models that have options of their own.
      static const std::string title = [] {
        // Models without inputs are passed over, as they have no options to put under this title.
        // Two models a and b with inputs give "Model options (with --model a or --model b)".
        std::string models;
        for (const ModelInfo* model : model_infos()) {
          if (model->inputs.empty()) continue;
          models += (models.empty() ? "--model " : " or --model ") + std::string(model->name);
        }
        return "Model options (with " + models + ")";
      }();
      // A view is returned, so the string behind it has to be static. It is built once, at the
      // first call.
      return title;
    }
    case Section::study:
      return "Study";
    case Section::output:
      return "Output";
    case Section::pictures:
      return "Pictures";
    case Section::running:
      return "Running";
  }
  // Reached only with a value that is none of the enumerators handled above.
  return "Options";
}

// The table is a constant with static storage, so the span stays valid for the whole run.
std::span<const CommandInfo> command_infos() { return commands; }

// Finds the row by the command and not by its position, so the table can be reordered freely.
// Returning a reference leaves no way to say "not found": a command without a row ends the
// program, and a new Command therefore needs its row first.
const CommandInfo& command_info(Command command) {
  for (const CommandInfo& c : commands) {
    if (c.command == command) return c;
  }
  std::abort();
}

// The list is built on the first call, which C++ makes safe between threads, and does not change
// afterwards. Spans of it and references into it therefore stay valid to the end of the program.
std::span<const OptionInfo> option_infos() {
  static const std::vector<OptionInfo> options = make_options();
  return options;
}

// Gives the first row with this name, written without dashes. Some names have several rows:
// "format" alone finds the row of fly and the others, not design's with toml, and "motor" finds
// that of the studies. Where the command matters, use the overload that takes it.
const OptionInfo& option_info(std::string_view name) {
  for (const OptionInfo& option : option_infos()) {
    if (option.name == name) return option;
  }
  std::abort();  // every option the commands add is described
}

// Tells rows of the same name apart by their commands: "format" with design gives the row with
// toml, with fly the one without. The first match is taken, so two rows of one name should not
// share a command.
const OptionInfo& option_info(std::string_view name, Command command) {
  for (const OptionInfo& option : option_infos()) {
    if (option.name == name && option.commands.has(command)) return option;
  }
  std::abort();  // every option a command adds is described as its own
}

// The names in the tables have no dashes: "every" becomes "--every", while a positional one such
// as "file" stays as it is.
std::string option_flag(const OptionInfo& option) {
  return option.positional ? std::string(option.name) : "--" + std::string(option.name);
}

// An empty front slot means that the option is not tied to any model, so every model reads it.
// This holds because the names are filled in from the front. An option whose models are {"volo"}
// is read by volo and not by physical.
bool read_by(const OptionInfo& option, std::string_view model) {
  if (option.models.front().empty()) return true;
  for (std::string_view name : option.models) {
    if (name == model) return true;
  }
  return false;
}

// Gives "--model a or --model b" for an option of two models, and an empty text for one that is
// not tied to a model. The names are packed at the front, so the first empty slot ends the list.
std::string models_text(const OptionInfo& option) {
  std::string text;
  for (std::string_view name : option.models) {
    if (name.empty()) break;
    text += (text.empty() ? "--model " : " or --model ") + std::string(name);
  }
  return text;
}

// Adds the range and the default in brackets after the help. For --every, with 1 and 1000000 as
// its limits and 100 as its default, the end reads "(1 to 1000000; default: 100)"; without a range
// or a default there are no brackets at all. The help texts carry no full stop, so the caller can
// go on with the sentence.
std::string option_help(const OptionInfo& option) {
  std::string text(option.help);
  text += quantity_note(option);
  std::string more;
  // A maximum of 0 stands for an option without whole-number limits, so a minimum given alone
  // would not be shown.
  if (option.maximum != 0) {
    more = std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
  }
  // Replaces the limits instead of joining them: a range in words wins where an option has both.
  // --mach gives "(from 0 to 2; default: 0.3)".
  if (!option.range_text.empty()) more = std::string(option.range_text);
  if (!option.default_text.empty()) {
    more +=
        (more.empty() ? "" : "; ") + std::string("default: ") + std::string(option.default_text);
  }
  if (!more.empty()) text += " (" + more + ")";
  return text;
}

namespace {

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // What goes before an item depends on its place: nothing before the first, " and " before the
    // last, ", " before the others. One item gives "a", two give "a and b", and none an empty
    // text. The test for the first comes before the one for the last, so a single item gets no
    // "and".
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

// What each model with inputs of its own adds, in a sentence per model.
std::string per_model(const std::function<std::string(const ModelInfo&)>& sentence) {
  // The sentences are joined by spaces and not by empty lines, so they run on in the paragraph
  // that holds the mark. If no model has inputs the result is empty and the mark just disappears.
  std::string text;
  for (const ModelInfo* model : model_infos()) {
    if (model->inputs.empty()) continue;
    if (!text.empty()) text += ' ';
    text += sentence(*model);
  }
  return text;
}

std::string model_columns() {
  return per_model([](const ModelInfo& model) {
    std::vector<std::string> names;
    // These are the column names a CSV header uses, which an input holds apart from the name of
    // its option.
    for (const InputInfo& input : model.inputs) names.emplace_back(input.name);
    return "With --model " + std::string(model.name) + " the columns " + listed(names) +
           " give each row its own value of those options, in place of the command line's.";
  });
}

// Serves two commands: with spread true it lists the inputs disperse can draw, otherwise those
// sweep can vary.
std::string model_variables(bool spread) {
  return per_model([spread](const ModelInfo& model) {
    std::vector<std::string> names;
    for (const InputInfo& input : model.inputs) {
      // An input says separately whether it can be varied and whether it can be spread, so the
      // lists for sweep and disperse can differ.
      if (!(spread ? input.variation.spread : input.variation.varied)) continue;
      std::string name(input.name);
      const std::string_view unit = unit_symbol(input.measure, Units::metric, input.unit);
      if (!unit.empty()) name += " (" + std::string(unit) + ")";
      // Marks the inputs whose spread cannot be given as NAME=A%. Kelvin is written out here and
      // not taken from the input's unit, so an input measured in something else that takes no
      // percentage would need other words.
      if (spread && !input.variation.percent) name += ", by an amount only (in kelvin)";
      names.push_back(name);
    }
    std::string text = "With --model " + std::string(model.name) +
                       " NAME may also be one of its options by its column name: " + listed(names) +
                       ", " +
                       (spread ? "drawn from a stream of their own"
                               : "each value read as that "
                                 "option's") +
                       ".";
    // Belongs to disperse alone: it says that the recommended delay comes from the nominal flight
    // and is not worked out again for each sample.
    if (spread) {
      text += " Without --delay every flight ejects at the delay recommended for the nominal one.";
    }
    return text;
  });
}

// A model's outputs in a sentence: its summary's columns, statuses and
// warnings.
std::string model_output(const ModelInfo& model) {
  // One helper lists fields and words alike, since the caller passes what picks an item's name.
  // Only the names are listed; the descriptions are in the manual's OUTPUT section.
  const auto words = [](auto items, auto name) {
    std::vector<std::string> all;
    for (const auto& item : items) all.emplace_back(name(item));
    return listed(all);
  };
  return "The " + std::string(model.name) + " model's summary: " +
         words(model.summary_fields, [](const FieldInfo& f) { return f.name; }) +
         "; its statuses: " + words(model.statuses, [](const WordInfo& w) { return w.word; }) +
         "; its warnings: " + words(model.warnings, [](const WordInfo& w) { return w.word; }) + ".";
}

std::string replaced(std::string text, std::string_view mark, const std::string& with) {
  // Replaces the first occurrence only, so a text can hold a mark once. A text without the mark
  // comes back unchanged, which is why command_details can try every mark on every command.
  const std::size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), with);
  return text;
}

}  // namespace

// Runs all the replacements on any command instead of asking which it is, so a mark works in
// whichever row it is written. Each replacement also searches what the earlier ones put in, so the
// models' own names must not contain a mark.
std::string command_details(const CommandInfo& command) {
  std::string text(command.details);
  text = replaced(text, "@MODEL_COLUMNS@", model_columns());
  text = replaced(text, "@MODEL_VARIED@", model_variables(false));
  text = replaced(text, "@MODEL_SPREAD@", model_variables(true));
  std::string output;
  for (const ModelInfo* model : model_infos()) {
    // An empty line between the models makes paragraphs() give each its own paragraph, in the help
    // as in the manual.
    output += (output.empty() ? "" : "\n\n") + model_output(*model);
  }
  return replaced(text, "@OUTPUT@", output);
}

// With a command, gives its details and all its examples; with null, the general help: one example
// per command, the exit status and where to read on. The width applies to the prose only.
std::string help_footer(const CommandInfo* command, std::size_t width) {
  std::string out;
  if (command != nullptr) {
    // Kept in a local variable because the paragraphs are views into it. Passing the result of
    // command_details straight to paragraphs() in the loop would leave them pointing at a
    // destroyed string.
    const std::string details = command_details(*command);
    for (std::string_view paragraph : paragraphs(details)) {
      append_filled(out, paragraph, width);
      out += '\n';
    }
    out += "Examples:\n";
    // Examples are indented but not filled: a line broken at the width could no longer be pasted
    // into a shell as one command.
    for (std::string_view example : command->examples) {
      out += "  ";
      out += example;
      out += '\n';
    }
    return out;
  }
  out += "Examples:\n";
  for (const CommandInfo& c : commands) {
    out += "  ";
    out += c.examples.front();
    out += '\n';
  }
  out += '\n';
  append_filled(out, exit_status_text, width);
  out += "Run 'volo-sim COMMAND --help' for the options of a command.\n";
  return out;
}

// Puts the whole page together from the same tables as the help. Plain texts go through roff() and
// requests are written by hand, and each piece ends with a line end, because roff knows a request
// only at the start of a line.
std::string manual_page() {
  std::string out =
      ".\\\" Made by volo-sim --manual from the program's own descriptions of its commands\n"
      ".\\\" and options: change those, not this page.\n"
      ".TH VOLO-SIM 1 \"2026\" \"volo\" \"User Commands\"\n"
      ".SH NAME\n"
      "volo-sim \\- fly volo's model rocket from the command line\n"
      ".SH SYNOPSIS\n";
  for (const CommandInfo& c : commands) {
    // roff fills lines, so without the .br the calls of all the commands would run together into
    // one paragraph.
    out += ".B volo-sim " + roff(c.name) + "\n.RI [ OPTIONS ]\n" + roff(c.arguments) + "\n.br\n";
  }
  out += ".B volo-sim\n.RB [ \\-\\-help | \\-\\-version ]\n";
  out += ".SH DESCRIPTION\n" + roff(program_description) + "\n";
  out += ".SH COMMANDS\n";
  for (const CommandInfo& c : commands) {
    out += ".TP\n.B " + roff(c.name) + "\n" + roff(c.summary) + "\n";
    // Has to outlive the loop below, whose paragraphs are views into it.
    const std::string details = command_details(c);
    // .IP keeps the paragraphs indented under the command that .TP began; a plain .PP would put
    // them back at the left margin.
    for (std::string_view paragraph : paragraphs(details)) out += ".IP\n" + roff(paragraph) + "\n";
  }
  out += ".SH OPTIONS\n";
  // The sections are listed by hand, in the order of the page. A new Section has to be added here
  // as well, or its options would be missing from the manual.
  for (Section section : {Section::quantities, Section::motor, Section::design, Section::model,
                          Section::study,
                          Section::output, Section::pictures, Section::running}) {
    out += ".SS " + std::string(section_title(section)) + "\n";
    for (const OptionInfo& option : option_infos()) {
      if (option.section != section) continue;
      out += ".TP\n";
      if (option.positional) {
        // A positional option is shown by its value and not by its name, since the name is nothing
        // a user types: VALUES, not "quantities".
        out += ".I " + roff(option.value) + "\n";
      } else if (option.value.empty()) {
        out += ".B " + roff(option_flag(option)) + "\n";
      } else {
        // .BI sets its arguments in bold and italic by turns and joins them without a space. The
        // space between flag and value is therefore inside the quotes, as in .BI \-\-every " N". A
        // value with a double quote in it would end the argument early.
        out += ".BI " + roff(option_flag(option)) + " \" " + roff(option.value) + "\"\n";
      }
      std::string text = option_help(option);
      // An option of every command that flies goes unsaid, as one of every
      // command does: motors names the few it takes.
      if (!(option.commands == Commands::all()) && !(option.commands == Commands::flights()))
        text += ". Commands: " + commands_text(option.commands);
      // The full stop is added last because more may follow the help: the mass of the rocket ends
      // with "Commands: fly, sweep, fit-drag, disperse."
      out += roff(text) + ".\n";
    }
  }
  // Written by hand because fixed_options has no row for it. It comes straight after the loop, so
  // it is printed under the last section.
  out += ".TP\n.B \\-\\-version\nthe version (without a command).\n";
  out += manual_output();
  out += ".SH EXIT STATUS\n" + roff(exit_status_text) + "\n";
  // .nf turns filling off, so each example keeps a line of its own until .fi turns it on again.
  // The examples still need roff(), for their hyphens and for the backslashes in the printf one.
  out += ".SH EXAMPLES\n.nf\n";
  for (const CommandInfo& c : commands) {
    for (std::string_view example : c.examples) out += roff(example) + "\n";
  }
  out += ".fi\n.SH SEE ALSO\n.BR volo (1)\n";
  return out;
}

}  // namespace volo::vsim
