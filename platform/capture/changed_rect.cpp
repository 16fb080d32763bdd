/*
 * Finds the bounding box of the pixels whose colour differs between two pictures, in up to two
 * passes. When the palettes are equal, a byte comparison of the indices gives a first rectangle
 * cheaply; otherwise the first rectangle is the whole picture. That rectangle is then trimmed by
 * comparing colours, since two different indices may hold one colour. Both passes address both
 * pictures by the width of the second, so the two must have the same size.
 */
#include "platform/capture/changed_rect.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

// The first and last places where two rows of indices differ, within [from, to).
int firstDifference(const std::uint8_t* a, const std::uint8_t* b, int from, int to) {
  // Whole groups of eight equal bytes are skipped; the byte loop then finds the exact place. Equal
  // ranges give `to`.
  for (; from + 8 <= to && std::memcmp(a + from, b + from, 8) == 0; from += 8) {
  }
  while (from < to && a[from] == b[from]) ++from;
  return from;
}

int lastDifference(const std::uint8_t* a, const std::uint8_t* b, int from, int to) {
  for (; to - 8 >= from && std::memcmp(a + to - 8, b + to - 8, 8) == 0; to -= 8) {
  }
  while (to > from && a[to - 1] == b[to - 1]) --to;
  // Equal ranges give from - 1, so the caller's + 1 leaves its right edge where it was.
  return to - 1;
}

// Under one palette a colour changes only where its index does: the rectangle of the
// changed indices holds every changed colour.
PixelRect changedIndices(const ScreenImage& before, const ScreenImage& after) {
  const int width = after.width;
  const auto row = [&](const ScreenImage& image, int y) { return &image.pixels[static_cast<std::size_t>(y) * width]; };
  int top = 0, bottom = after.height;
  while (top < bottom && std::memcmp(row(before, top), row(after, top), width) == 0) ++top;
  if (top == bottom) return {0, 0, 0, 0};
  while (std::memcmp(row(before, bottom - 1), row(after, bottom - 1), width) == 0) --bottom;
  int left = width, right = 0;
  // Each row is searched only outside the edges found so far. With changes at columns 5 and 9 in
  // one row and at 3 in the next, left goes from 5 to 3 and right stays 10.
  for (int y = top; y < bottom; ++y) {
    left = firstDifference(row(before, y), row(after, y), 0, left);
    right = std::max(right, lastDifference(row(before, y), row(after, y), right, width) + 1);
  }
  return {left, top, right - left, bottom - top};
}

// The rectangle shrunk to the rows and columns in which some colour changed.
class Shrinker {
 public:
  Shrinker(const ScreenImage& before, const ScreenImage& after) : before_(before), after_(after) {}

  PixelRect shrunk(PixelRect rect) const {
    int top = rect.y, bottom = rect.y + rect.height, left = rect.x, right = rect.x + rect.width;
    while (top < bottom && !rowChanged(top, left, right)) ++top;
    // Past this test some pixel in the rectangle has changed, so the loops below need no bounds:
    // each stops at that pixel at the latest.
    if (top == bottom) return {0, 0, 0, 0};
    while (!rowChanged(bottom - 1, left, right)) --bottom;
    while (!columnChanged(left, top, bottom)) ++left;
    while (!columnChanged(right - 1, top, bottom)) --right;
    return {left, top, right - left, bottom - top};
  }

 private:
  bool changed(int x, int y) const {
    const std::size_t at = static_cast<std::size_t>(y) * after_.width + x;
    return before_.palette[before_.pixels[at]] != after_.palette[after_.pixels[at]];
  }
  bool rowChanged(int y, int left, int right) const {
    for (int x = left; x < right; ++x)
      if (changed(x, y)) return true;
    return false;
  }
  bool columnChanged(int x, int top, int bottom) const {
    for (int y = top; y < bottom; ++y)
      if (changed(x, y)) return true;
    return false;
  }

  const ScreenImage& before_;
  const ScreenImage& after_;
};

}  // namespace

PixelRect changedRect(const ScreenImage& before, const ScreenImage& after) {
  const PixelRect candidates = before.palette == after.palette
                                   ? changedIndices(before, after)
                                   : PixelRect{0, 0, after.width, after.height};
  if (candidates.width == 0) return candidates;
  return Shrinker(before, after).shrunk(candidates);
}

}  // namespace pc
