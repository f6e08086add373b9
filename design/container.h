// The bytes of a design file, whatever holds them: a ZIP archive (its
// rocket.ork), a gzip stream, or the text itself. The kind is told by the
// first bytes, not by the file's name. Nothing larger than 64 MiB is
// unpacked: the count is kept while reading, so an archive whose headers
// understate its size is stopped all the same.
#pragma once

#include <cstddef>
#include <string>

namespace volo::design {

// A design is a few megabytes at most; anything that unpacks to more is
// damaged or made to exhaust memory (a "ZIP bomb").
inline constexpr std::size_t max_design_bytes = std::size_t{64} << 20;

enum class Container { zip, gzip, plain };

struct DesignText {
  std::string text;
  Container container = Container::plain;
  // What to call the text in messages: the file's path, and for an archive
  // the entry read from it ("simple.ork (rocket.ork)").
  std::string source;
};

// Reads and unpacks `path`; throws DesignError naming the file and what is
// wrong with it.
DesignText read_design_text(const std::string& path);

}  // namespace volo::design
