// The ship picture that comes with shipfly, the colour table for making pictures, the
// tools that make both, and the ImageMagick recipe of the README, run for real.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/capture/screen_image.h"
#include "platform/pc/vga_default_palette.h"
#include "tests/support/background_program.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using mode13::test::readFile;
using mode13::test::runTool;
using mode13::test::TempDir;
using mode13::test::writeFile;

constexpr int shipflySkips = 1074;
constexpr std::uint8_t endOfPicture = 26;
const std::string sourceDir = MODE13_SOURCE_DIR;

std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

struct Bitmap {
  std::uint32_t pixelsAt, width, height, bitsPerPixel, compression, colours;
};

Bitmap bitmapHeader(const std::string& file) {
  if (file.size() < 54 || file.substr(0, 2) != "BM") return {};
  return {le(file, 10, 4), le(file, 18, 4), le(file, 22, 4), le(file, 28, 2), le(file, 30, 4),
          le(file, 46, 4)};
}

std::vector<std::string> environment() {
  const char* path = std::getenv("PATH");
  return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "LANG=C.UTF-8"};
}

bool found(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ShipPicture, IsABitmapInTheDefaultPaletteWhosePixelsStartWhereShipflyReads) {
  const std::string file = readFile(sourceDir + "/shipfly/ship.bmp");
  const Bitmap header = bitmapHeader(file);
  EXPECT_EQ(header.pixelsAt, std::uint32_t(shipflySkips));
  EXPECT_EQ(header.width, 100u);
  EXPECT_EQ(header.bitsPerPixel, 8u);
  EXPECT_EQ(header.compression, 0u);
  EXPECT_EQ(header.colours, 255u);
  ASSERT_GT(header.height, 0u);  // bottom line first, as shipfly draws it
  ASSERT_LE(header.height, 200u);
  ASSERT_EQ(file.size(), shipflySkips + 100 * header.height);

  // Its colour table is the default palette, so that other programs show it as shipfly does.
  const auto& palette = pc::vgaDefaultPalette();
  for (std::uint32_t i = 0; i < header.colours; ++i) {
    const std::string entry = file.substr(54 + 4 * i, 4);
    const std::string expected{char(pc::scale6To8(palette[i].blue)),
                               char(pc::scale6To8(palette[i].green)),
                               char(pc::scale6To8(palette[i].red)), 0};
    ASSERT_EQ(entry, expected) << "colour " << i;
  }
  const std::string pixels = file.substr(shipflySkips);
  EXPECT_EQ(pixels.find(char(endOfPicture)), std::string::npos);
  // The background shows all round it.
  for (std::uint32_t line = 0; line < header.height; ++line) {
    EXPECT_EQ(pixels[line * 100], 0) << line;
    EXPECT_EQ(pixels[line * 100 + 99], 0) << line;
  }
  EXPECT_EQ(pixels.substr((header.height - 1) * 100), std::string(100, '\0'));
  EXPECT_GT(std::set<char>(pixels.begin(), pixels.end()).size(), 8u);
}

TEST(ShipPicture, TheToolsMakeTheFilesKeptInTheRepository) {
  if (!found("python3")) GTEST_SKIP() << "python3 is missing";
  const TempDir dir;
  struct Made {
    std::string tool, file;
  };
  for (const auto& [tool, made] : {Made{"make_ship_picture.py", "ship.bmp"},
                                   Made{"make_palette_clut.py", "default-palette-clut.png"}}) {
    runTool({"python3", sourceDir + "/tools/" + tool, "--output", dir.file(made)}, environment(),
            std::chrono::seconds(120));
    EXPECT_TRUE(readFile(dir.file(made)) == readFile(sourceDir + "/shipfly/" + made)) << made;
  }
}

// The recipe of the README for a picture of one's own, with the colour table of the
// source tree: it turns picture.png into picture.bmp in the working folder.
std::string readmeRecipe() {
  const std::string readme = readFile(sourceDir + "/README.md");
  const std::string opening = "```sh\n";
  const std::size_t start = readme.find(opening + "convert picture.png");
  if (start == std::string::npos) return "";
  const std::size_t from = start + opening.size();
  const std::size_t end = readme.find("```", from);
  if (end == std::string::npos) return "";
  std::string recipe = readme.substr(from, end - from);
  if (recipe.find("-hald-clut") == std::string::npos) return "";
  const std::string installed = "/usr/share/mode13/";
  for (std::size_t at = recipe.find(installed); at != std::string::npos;
       at = recipe.find(installed, at)) {
    recipe.replace(at, installed.size(), sourceDir + "/shipfly/");
  }
  return recipe;
}

// Runs the recipe on a picture given as a PPM (ImageMagick's plainest input).
std::string convertWithRecipe(const TempDir& dir, int width, int height,
                              const std::vector<pc::Rgb8>& pixels) {
  std::ostringstream ppm;
  ppm << "P6\n" << width << " " << height << "\n255\n";
  for (const auto& p : pixels) ppm << p.red << p.green << p.blue;
  writeFile(dir.file("picture.ppm"), ppm.str());
  writeFile(dir.file("recipe.sh"), "cd \"$1\" && convert picture.ppm picture.png && " + readmeRecipe());
  runTool({"sh", dir.file("recipe.sh"), dir.path()}, environment(), std::chrono::seconds(60));
  return readFile(dir.file("picture.bmp"));
}

class ConvertRecipe : public testing::Test {
 protected:
  void SetUp() override {
    if (!found("convert")) GTEST_SKIP() << "ImageMagick's convert is missing (package imagemagick)";
    ASSERT_NE(readmeRecipe(), "") << "no convert recipe with -hald-clut in README.md";
  }

  // What every picture it makes has: 8 bits, a 256-colour table, 100 pixels wide; the
  // four bytes shipfly reads before the pixels, and the four columns they push over
  // on the right, are 0; no byte 26 anywhere that shipfly reads.
  static void expectShipflyReadsIt(const std::string& file, std::uint32_t height) {
    const Bitmap header = bitmapHeader(file);
    EXPECT_EQ(header.bitsPerPixel, 8u);
    EXPECT_EQ(header.compression, 0u);
    EXPECT_EQ(header.pixelsAt, 1078u);
    EXPECT_EQ(header.width, 100u);
    EXPECT_EQ(header.height, height);
    ASSERT_EQ(file.size(), 1078 + 100 * height);
    const std::string read = file.substr(shipflySkips);
    EXPECT_EQ(read.substr(0, 4), std::string(4, '\0'));
    EXPECT_EQ(read.find(char(endOfPicture)), std::string::npos);
    for (std::uint32_t line = 0; line < height; ++line)
      EXPECT_EQ(file.substr(1078 + line * 100 + 96, 4), std::string(4, '\0')) << line;
  }
};

TEST_F(ConvertRecipe, GivesEachColourOfTheDefaultPaletteItsIndex) {
  // 16 by 16 squares of 6 pixels, each a colour of the palette in index order.
  const auto& palette = pc::vgaDefaultPalette();
  std::vector<pc::Rgb8> pixels;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      const auto& c = palette[y / 6 * 16 + x / 6];
      pixels.push_back({pc::scale6To8(c.red), pc::scale6To8(c.green), pc::scale6To8(c.blue)});
    }
  const TempDir dir;
  const std::string file = convertWithRecipe(dir, 96, 96, pixels);
  expectShipflyReadsIt(file, 96);
  ASSERT_EQ(file.size(), 1078u + 9600);
  for (int index = 0; index < 256; ++index) {
    int expected = 0;  // the first index of the colour; black is where the background shows
    while (!(palette[expected] == palette[index])) ++expected;
    if (expected == endOfPicture) expected = 25;  // the nearer of its two neighbours
    const int x = index % 16 * 6 + 3, yFromTop = index / 16 * 6 + 3;
    EXPECT_EQ(std::uint8_t(file[1078 + (95 - yFromTop) * 100 + x]), expected) << "colour " << index;
  }
}

TEST_F(ConvertRecipe, TurnsAnyPictureIntoOneShipflyReads) {
  // Every colour on the way round the colour cube, the grey of index 26 included.
  std::vector<pc::Rgb8> pixels;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x)
      pixels.push_back({std::uint8_t(x * 255 / 199), std::uint8_t(y * 255 / 149),
                        std::uint8_t((x + y) % 256)});
  for (int x = 0; x < 200; ++x) pixels[75 * 200 + x] = {145, 145, 145};
  const TempDir dir;
  expectShipflyReadsIt(convertWithRecipe(dir, 200, 150, pixels), 72);  // 96 by 72
}

}  // namespace
