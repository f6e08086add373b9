// Designs that cannot be read: each gives one line that names the file, the
// line or part where there is one, and what was expected.
#include <gtest/gtest.h>

#include <string>

#include "design/error.h"
#include "design/read.h"
#include "support/design_fixtures.h"

namespace volo::design {
namespace {

using fixtures::rocket_xml;

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the text just put in, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty: an empty string is found at each position and the loop would
  // not end. Where `from` is absent the text comes back unchanged.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The reader's complaint about `path`. Only a DesignError is turned into text; another kind of
// exception leaves this function and fails the test.
std::string message_of(const std::string& path) {
  try {
    read_design(path);
  } catch (const DesignError& error) {
    return error.what();
  }
  // A design that reads after all gives a text that no case expects, so the comparison fails and
  // shows why.
  return "(read without an error)";
}

TEST(DesignBadInput, EachIsOneLineNamingTheFileAndTheFault) {
  fixtures::TempFolder folder;
  // The sound design that the XML cases spoil in one respect each, so that the fault named can
  // only be the one put in.
  const std::string good = rocket_xml();
  // A stream of 65 MiB of blanks, packed small.
  const std::string huge(std::size_t{65} << 20, ' ');
  struct Case {
    const char* name;
    std::string path;
    std::string message;  // the whole line after the file's path
  };
  // Writes the bytes under the test's folder and gives back the path, so the files exist as soon
  // as the table of cases is built.
  auto file = [&](const char* name, const std::string& bytes) {
    return fixtures::write_file(folder.file(name), bytes);
  };
  const std::string toml_tube =
      "[[configuration]]\nid = \"one\"\n[[stage]]\n[[stage.part]]\ntype = \"bodytube\"\n"
      "name = \"Tube\"\nradius = 12\n";
  // This goes after the length: in TOML a key below this header would belong to the motor mount
  // and no longer to the tube.
  const std::string toml_mount =
      "[stage.part.motormount]\n[[stage.part.motormount.motor]]\nconfigid = \"one\"\n"
      "designation = \"B4\"\n";
  const Case cases[] = {
      {"missing file", folder.file("absent.ork"), ": cannot be read: No such file or directory"},
      {"not XML", file("broken.ork", replaced(good, "</nosecone>", "</nose>")),
       ": line 16: unreadable XML (Start-end tags mismatch)"},
      {"another XML", file("other.ork", "<?xml version='1.0'?>\n<svg></svg>\n"),
       ": not a design; expected an <openrocket> document"},
      {"no stage", file("nostage.ork", replaced(good, "stage>", "storey>")),
       ": the design has no stage; expected a rocket with at least one <stage>"},
      {"no motor mount", file("nomount.ork", replaced(good, "motormount>", "bracket>")),
       ": the design has no motor mount; expected an inner tube or body tube that holds a motor"},
      {"a size missing", file("nolength.ork", replaced(good, "<length>0.3</length>", "")),
       ": line 17: part 'Tube' (bodytube): length is missing; expected the length in metres"},
      {"a zero length",
       file("zero.ork", replaced(good, "<length>0.3</length>", "<length>0</length>")),
       ": line 17: part 'Tube' (bodytube): the length is 0 mm; expected a size above 0"},
      {"a length of no rocket",
       file("huge.ork", replaced(good, "<length>0.3</length>", "<length>1e305</length>")),
       ": line 17: part 'Tube' (bodytube): the length is 1e+308 mm; expected at most 1 km"},
      {"a negative radius",
       file("negative.ork", replaced(good, "<outerradius>0.0095", "<outerradius>-0.0095")),
       ": line 22: part 'Mount' (innertube): the outer radius is -9.5 mm; expected a size above "
       "0"},
      {"not a number",
       file("nan.ork", replaced(good, "<length>0.1</length>", "<length>ten</length>")),
       ": line 14: part 'Nose' (nosecone): length 'ten' is not a number; expected a decimal "
       "number in SI units"},
      {"an unknown shape", file("shape.ork", replaced(good, "conical", "pointy")),
       ": line 14: part 'Nose' (nosecone): shape 'pointy' is unknown; expected conical, ogive, "
       "ellipsoid, power, parabolic or haack"},
      {"unreadable TOML", file("broken.toml", toml_tube + "length = [300\n" + toml_mount),
       ": line 9: unreadable TOML (Error while parsing array: expected comma or closing ']', "
       "saw '[')"},
      {"TOML of the wrong kind", file("kind.toml", toml_tube + "length = \"long\"\n" + toml_mount),
       ": line 8: part 'Tube' (bodytube): length is not a number in mm"},
      {"TOML without a size", file("short.toml", toml_tube + toml_mount),
       ": line 4: part 'Tube' (bodytube): length is missing; expected the length in mm"},
      {"damaged ZIP", file("damaged.ork", "PK\x03\x04 this is no archive"),
       ": unreadable ZIP archive: its directory is missing or damaged"},
      {"ZIP without a design",
       fixtures::write_zip(folder.file("nodesign.ork"), {{"readme.txt", "hello"}}),
       ": the ZIP archive holds no rocket.ork; expected a design archive"},
      {"ZIP bomb", fixtures::write_zip(folder.file("bomb.ork"), {{"rocket.ork", huge}}),
       ": rocket.ork expands beyond 64 MiB; a design is far smaller"},
      {"ZIP bomb understating its size",
       fixtures::write_zip_claiming(folder.file("liar.ork"), huge, 1000),
       ": unreadable ZIP archive: rocket.ork fails its checksum (damaged, or its size "
       "misstated)"},
      {"cut gzip",
       file("cut.ork",
            fixtures::deflate_raw(good).insert(0, "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)),
       ": unreadable gzip stream: it ends before its data does"},
      {"gzip bomb", fixtures::write_gzip(folder.file("gzbomb.ork"), huge),
       ": the gzip stream expands beyond 64 MiB; a design is far smaller"},
  };
  for (const Case& c : cases) {
    const std::string message = message_of(c.path);
    // Equality of the whole text, not a search within it: the message must start with the path as
    // it was given and hold nothing beyond the expected words. A failure does not stop the loop,
    // so one run reports each case that differs.
    EXPECT_EQ(message, c.path + c.message) << c.name;
    EXPECT_EQ(message.find('\n'), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace volo::design
