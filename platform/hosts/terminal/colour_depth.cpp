#include "platform/hosts/terminal/colour_depth.h"

#include <string_view>

namespace pc {
namespace {

// `name` is `family` or `family` followed by one of `separators` and more.
bool isOfFamily(std::string_view name, std::string_view family, std::string_view separators) {
  return name.starts_with(family) &&
         (name.size() == family.size() ||
          separators.find(name[family.size()]) != std::string_view::npos);
}

}  // namespace

ColourDepth colourDepthOf(const char* term, const char* colorterm) {
  const std::string_view name = term ? term : "";
  if (isOfFamily(name, "linux", "-0123456789")) return ColourDepth::console16;
  if (isOfFamily(name, "screen", ".-")) return ColourDepth::palette256;
  if (name.ends_with("-direct")) return ColourDepth::trueColour;
  const std::string_view says = colorterm ? colorterm : "";
  if (says == "truecolor" || says == "24bit") return ColourDepth::trueColour;
  return ColourDepth::palette256;
}

}  // namespace pc
