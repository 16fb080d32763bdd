#include "shipfly/bitmap_sprite.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using mode13::test::TempDir;
using mode13::test::writeFile;

constexpr std::uint8_t untouched = 1;
constexpr int header = 1074;

struct Canvas {
  // The rest of the 16-bit range behind the image, so that a write past its end shows.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536 + 64, untouched);
  std::uint8_t* data() { return bytes.data(); }
  std::uint8_t at(int x, int y) const { return bytes[y * 320 + x]; }
  int changed() const {
    int count = 0;
    for (const auto b : bytes) count += b != untouched;
    return count;
  }
};

std::string headerThen(const std::string& pixels, char headerByte = 0) {
  return std::string(header, headerByte) + pixels;
}

std::string line(char colour) { return std::string(100, colour); }

TEST(DrawBitmapSprite, DrawsAStandardBitmapFourPixelsRightOfItsPlace) {
  // A real writer: Python's imaging library from the system. Pixel (x, y) from the top
  // has the index (7x + 13y) mod 200 + 30, never 0 or 26; colour-table entry 255 is
  // red 0x11, green 0x22, blue 0x33.
  constexpr int height = 30;
  auto colourAt = [](int x, int yFromTop) { return (x * 7 + yFromTop * 13) % 200 + 30; };
  const TempDir dir;
  const std::string path = dir.file("ship.bmp");
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "h = int(sys.argv[2])\n"
      "im = Image.new('P', (100, h))\n"
      "im.putdata([(x * 7 + y * 13) % 200 + 30 for y in range(h) for x in range(100)])\n"
      "im.putpalette([v for i in range(256) for v in ((0x11, 0x22, 0x33) if i == 255 else (i, i, i))])\n"
      "im.save(sys.argv[1], 'BMP')\n";
  writeFile(dir.file("make.py"), script);
  const std::string command = "/usr/bin/python3 " + dir.file("make.py") + " " + path + " " +
                              std::to_string(height) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    GTEST_SKIP() << "the system's python3 with its imaging library (python3-pil) is missing";
  ASSERT_EQ(mode13::test::readFile(path).size(), 1078u + 100 * height);

  Canvas canvas;
  const std::int16_t left = 100, bottom = 150;
  drawBitmapSprite(left, bottom, path, canvas.data());

  // Colour-table entry 255 first: blue, green, red, and the reserved 0 is not drawn.
  EXPECT_EQ(canvas.at(100, bottom), 0x33);
  EXPECT_EQ(canvas.at(101, bottom), 0x22);
  EXPECT_EQ(canvas.at(102, bottom), 0x11);
  EXPECT_EQ(canvas.at(103, bottom), untouched);
  for (int fileLine = 0; fileLine < height; ++fileLine) {
    const int yFromTop = height - 1 - fileLine;
    const int row = bottom - fileLine;
    for (int x = 0; x < 96; ++x)
      ASSERT_EQ(canvas.at(left + 4 + x, row), colourAt(x, yFromTop)) << x << "," << fileLine;
    for (int x = 96; x < 100; ++x)  // the line's last 4 pixels start the line above
      ASSERT_EQ(canvas.at(left + x - 96, row - 1), colourAt(x, yFromTop)) << x << "," << fileLine;
  }
  EXPECT_EQ(canvas.at(104, bottom - height), untouched);  // that extra line is 4 long
  EXPECT_EQ(canvas.changed(), 3 + 100 * height);
}

TEST(DrawBitmapSprite, ZeroIsNotDrawnAnd26EndsThePictureEvenMidLine) {
  const TempDir dir;
  const std::string path = dir.file("odd.bmp");
  // A header full of 26s is skipped all the same; 10 and 13 are colours like any other.
  writeFile(path, headerThen(line(40) + std::string("\x05\x00\x0a\x0d\x07\x1a\x08\x08", 8) +
                             line(41), '\x1a'));
  Canvas canvas;
  drawBitmapSprite(100, 150, path, canvas.data());
  for (int x = 100; x < 200; ++x) ASSERT_EQ(canvas.at(x, 150), 40) << x;
  EXPECT_EQ(canvas.at(100, 149), 5);
  EXPECT_EQ(canvas.at(101, 149), untouched);
  EXPECT_EQ(canvas.at(102, 149), 10);
  EXPECT_EQ(canvas.at(103, 149), 13);
  EXPECT_EQ(canvas.at(104, 149), 7);
  EXPECT_EQ(canvas.changed(), 100 + 4);
}

TEST(DrawBitmapSprite, AFileOfTheHeaderOrLessDrawsNothing) {
  const TempDir dir;
  for (const std::size_t size : {0, 1, 1073, 1074, 1075}) {
    const std::string path = dir.file("short" + std::to_string(size));
    writeFile(path, std::string(size, '\x09'));
    Canvas canvas;
    drawBitmapSprite(100, 150, path, canvas.data());
    EXPECT_EQ(canvas.changed(), size > 1074 ? 1 : 0) << size;
    if (size > 1074) {
      EXPECT_EQ(canvas.at(100, 150), 9);
    }
  }
}

TEST(DrawBitmapSprite, ContinuesThroughTheWrapOfThePlace) {
  const TempDir dir;
  const std::string path = dir.file("three-lines.bmp");
  writeFile(path, headerThen(line(50) + line(51) + line(52)));
  struct Case {
    std::int16_t bottom;
    int visibleLines;  // from the uppermost visible line down
    int firstRow, firstColumn, firstColour;
  };
  // Rows -1 to -5 at columns 100 to 199 lie past the image; from row -6 on, a line of
  // row y shows on row y + 205, 64 columns further left; row 205 shows on row 0, 64
  // columns further right.
  for (const Case c : {Case{-1, 0, 0, 0, 0}, Case{-4, 1, 199, 36, 52}, Case{-6, 3, 197, 36, 52},
                       Case{205, 1, 0, 164, 50}}) {
    Canvas canvas;
    drawBitmapSprite(100, c.bottom, path, canvas.data());
    EXPECT_EQ(canvas.changed(), 100 * c.visibleLines) << c.bottom;
    for (int n = 0; n < c.visibleLines; ++n)
      for (int x = 0; x < 100; ++x)
        ASSERT_EQ(canvas.at(c.firstColumn + x, c.firstRow + n), c.firstColour - n) << c.bottom;
  }
}

TEST(DrawBitmapSprite, UsesTheFirst79CharactersOfTheNameAsCodePage437) {
  const TempDir dir;
  const std::string folder = dir.path() + "/";
  const std::string name79 = folder + std::string(79 - folder.size(), 'n');
  writeFile(name79, headerThen("\x21"));
  writeFile(folder + "schiff\u00fc.bmp", headerThen("\x22"));
  for (const auto& [name, colour] : {std::pair{name79 + "beyond", 0x21},
                                     std::pair{folder + "schiff\x81.bmp", 0x22}}) {
    Canvas canvas;
    drawBitmapSprite(100, 150, name, canvas.data());
    EXPECT_EQ(canvas.at(100, 150), colour) << name;
  }
}

// Standard input replaced by a file for the length of a test.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const std::string& path) : saved_(dup(STDIN_FILENO)) {
    const int file = open(path.c_str(), O_RDONLY);
    dup2(file, STDIN_FILENO);
    close(file);
  }
  ~StandardInputFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(DrawBitmapSprite, AnEmptyNameReadsOnInTheStandardInputAndLosesWhatWasBuffered) {
  // The first call reads 9 buffers of 128 bytes: up to byte 1151. It stops at the 26 of
  // byte 1076, and the rest of its buffer is lost, so the second call skips bytes 1152
  // to 2225 and starts its picture at byte 2226.
  std::string stream = headerThen("\x07\x07\x1a");
  stream.resize(2226, '\0');
  stream += "\x09";
  const TempDir dir;
  writeFile(dir.file("input"), stream);
  const StandardInputFrom input(dir.file("input"));

  Canvas first, second, third;
  drawBitmapSprite(100, 150, "", first.data());
  drawBitmapSprite(100, 150, "", second.data());
  drawBitmapSprite(100, 150, "", third.data());
  EXPECT_EQ(first.changed(), 2);
  EXPECT_EQ(first.at(101, 150), 7);
  EXPECT_EQ(second.changed(), 1);
  EXPECT_EQ(second.at(100, 150), 9);
  EXPECT_EQ(third.changed(), 0);
}

}  // namespace
