// What an SVG picture says, for tests that look for its labels.
#pragma once

#include <string>

namespace volo::testing {

// The text of the SVG's text elements, character references decoded.
inline std::string svg_text(const std::string& svg) {
  std::string text;
  std::size_t i = 0;
  while ((i = svg.find("<text", i)) != std::string::npos) {
    const std::size_t end = svg.find("</text>", i);
    bool in_tag = false;
    for (std::size_t k = svg.find('>', i) + 1; k < end; ++k) {
      if (svg[k] == '<') in_tag = true;
      if (!in_tag) {
        if (svg.compare(k, 3, "&#x") == 0) {
          const std::size_t semicolon = svg.find(';', k);
          text += static_cast<char>(std::stoul(svg.substr(k + 3, semicolon - k - 3), nullptr, 16));
          k = semicolon;
        } else {
          text += svg[k];
        }
      }
      if (svg[k] == '>') in_tag = false;
    }
    text += '\n';
    i = end;
  }
  return text;
}

}  // namespace volo::testing
