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

// Answers found so far in one picture, by their question (below 2^48): a picture has few
// colours, so a nearest colour is looked for once for each, not once for each pixel.
template <typename Answer>
class Memo {
 public:
  template <typename Find>
  Answer operator()(std::uint64_t question, const Find& find) {
    Slot& slot = slots_[(question * 0x9E3779B97F4A7C15u) >> (64 - slotBits)];
    if (!slot.filled || slot.question != question) slot = {question, true, find()};
    return slot.answer;
  }

 private:
  static constexpr int slotBits = 10;
  struct Slot {
    std::uint64_t question = 0;
    bool filled = false;
    Answer answer{};
  };
  std::array<Slot, 1 << slotBits> slots_{};
};

std::uint64_t keyOf(Rgb8 colour) {
  return static_cast<std::uint64_t>(colour.red) << 16 | colour.green << 8 | colour.blue;
}

// Each cell's colours from the averages of its two halves.
template <typename CellOf>
std::vector<HalfBlockCell> sampleCells(const ScreenImage& screen, const HalfBlockLayout& layout,
                                       const CellOf& cellOf) {
  const auto columnSpans = spans(screen.width, layout.columns);
  const auto rowSpans = spans(screen.height, layout.rows * 2);
  std::vector<HalfBlockCell> cells;
  cells.reserve(static_cast<std::size_t>(layout.columns) * layout.rows);
  for (int row = 0; row < layout.rows; ++row)
    for (int column = 0; column < layout.columns; ++column)
      cells.push_back(cellOf(averageColour(screen, columnSpans[column], rowSpans[2 * row]),
                             averageColour(screen, columnSpans[column], rowSpans[2 * row + 1])));
  return cells;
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
  switch (depth) {
    case ColourDepth::palette256: {
      Memo<TerminalColour> memo;
      const auto nearest = [&](Rgb8 colour) {
        return memo(keyOf(colour), [&] { return terminalColour(colour, depth); });
      };
      return sampleCells(screen, layout, [&](Rgb8 upper, Rgb8 lower) {
        return HalfBlockCell{nearest(upper), nearest(lower)};
      });
    }
    case ColourDepth::console16: {
      Memo<ConsoleCell> memo;
      return sampleCells(screen, layout, [&](Rgb8 upper, Rgb8 lower) {
        const ConsoleCell cell =
            memo(keyOf(upper) << 24 | keyOf(lower), [&] { return consoleCell(upper, lower); });
        return HalfBlockCell{{cell.upper}, {cell.lower}};
      });
    }
    case ColourDepth::trueColour:
      break;
  }
  return sampleCells(screen, layout, [&](Rgb8 upper, Rgb8 lower) {
    return HalfBlockCell{terminalColour(upper, depth), terminalColour(lower, depth)};
  });
}

}  // namespace pc
