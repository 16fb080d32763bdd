#include "platform/hosts/terminal/half_blocks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/hosts/terminal/console_colours.h"

namespace pc {
namespace {

// The source pixels [first, last) that destination pixel `index` of `count` covers.
struct Span {
  int first;
  int last;
};

std::vector<Span> spans(int sourceSize, int count) {
  std::vector<Span> result(count);
  for (int i = 0; i < count; ++i) {
    const int first = i * sourceSize / count;
    result[i] = {first, std::max(first + 1, (i + 1) * sourceSize / count)};
  }
  return result;
}

Rgb8 averageColour(const ScreenImage& screen, Span xs, Span ys) {
  unsigned red = 0, green = 0, blue = 0;
  for (int y = ys.first; y < ys.last; ++y) {
    const std::uint8_t* row = &screen.pixels[static_cast<std::size_t>(y) * screen.width];
    for (int x = xs.first; x < xs.last; ++x) {
      const Rgb8& colour = screen.palette[row[x]];
      red += colour.red;
      green += colour.green;
      blue += colour.blue;
    }
  }
  const unsigned count = static_cast<unsigned>((xs.last - xs.first) * (ys.last - ys.first));
  const auto mean = [count](unsigned sum) {
    return static_cast<std::uint8_t>((sum + count / 2) / count);
  };
  return {mean(red), mean(green), mean(blue)};
}

// The terminal colours of the colours met so far in one picture, which has few: a
// nearest colour is looked for once for each, not once for each pixel.
class ColourMemo {
 public:
  explicit ColourMemo(ColourDepth depth) : depth_(depth) {}

  TerminalColour operator()(Rgb8 colour) {
    if (depth_ == ColourDepth::trueColour) return terminalColour(colour, depth_);
    const std::uint32_t key = 1u << 24 | colour.red << 16 | colour.green << 8 | colour.blue;
    Slot& slot = slots_[(key * 2654435761u) >> (32 - slotBits)];
    if (slot.key != key) slot = {key, terminalColour(colour, depth_)};
    return slot.colour;
  }

 private:
  static constexpr int slotBits = 10;
  struct Slot {
    std::uint32_t key = 0;  // the colour with bit 24 set; 0: empty
    TerminalColour colour;
  };
  ColourDepth depth_;
  std::array<Slot, 1 << slotBits> slots_{};
};

HalfBlockCell cellOf(Rgb8 upper, Rgb8 lower, ColourDepth depth, ColourMemo& memo) {
  if (depth != ColourDepth::console16) return {memo(upper), memo(lower)};
  const ConsoleCell cell = consoleCell(upper, lower);
  return {{cell.upper}, {cell.lower}};
}

}  // namespace

HalfBlockLayout fitHalfBlocks(int terminalColumns, int terminalRows) {
  // A cell is two pixels high and one wide, so a 4:3 picture of w columns has 3w/8 rows.
  int columns = std::clamp(terminalColumns, 1, mostHalfBlockColumns);
  int rows = static_cast<int>(std::lround(columns * 3 / 8.0));
  if (rows > terminalRows) {
    rows = std::max(terminalRows, 1);
    columns = std::min(columns, static_cast<int>(std::lround(rows * 8 / 3.0)));
  }
  rows = std::max(rows, 1);
  return {std::max(terminalColumns - columns, 0) / 2, std::max(terminalRows - rows, 0) / 2,
          columns, rows};
}

std::vector<HalfBlockCell> sampleHalfBlocks(const ScreenImage& screen, const HalfBlockLayout& layout,
                                            ColourDepth depth) {
  const auto columnSpans = spans(screen.width, layout.columns);
  const auto rowSpans = spans(screen.height, layout.rows * 2);
  std::vector<HalfBlockCell> cells;
  cells.reserve(static_cast<std::size_t>(layout.columns) * layout.rows);
  ColourMemo memo(depth);
  for (int row = 0; row < layout.rows; ++row)
    for (int column = 0; column < layout.columns; ++column)
      cells.push_back(cellOf(averageColour(screen, columnSpans[column], rowSpans[2 * row]),
                             averageColour(screen, columnSpans[column], rowSpans[2 * row + 1]),
                             depth, memo));
  return cells;
}

}  // namespace pc
