// shipfly: after a short dialogue in German, a spaceship picture flies up the screen
// over a background of random colours, three times: drawn straight into video memory,
// then over a background kept in one virtual screen, then composed in a second virtual
// screen. A key ends each flight; after the third the program returns to text mode.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/pc.h"
#include "shipfly/bitmap_sprite.h"
#include "shipfly/random_source.h"
#include "shipfly/runtime_error_report.h"
#include "shipfly/screen_buffers.h"

namespace {

constexpr std::int16_t bottomScreenRow = 199;
constexpr std::int16_t shipLeft = 100;
constexpr int fileNameCharacters = 126;
constexpr int noMemory = 203;

// The console's texts, in code page 437 (0x81 is the u with diaeresis).
constexpr const char* question = "Wo befindet sich das Bild \"SHIPR2.BMP\"(Dateinamen mit angeben!) :";
constexpr const char* introduction[] = {
    "Hallo Leute !",
    "Ihr seht jetzt ein Raumschiff das \x81" "ber einen mit Random erzeugten",
    "Hintergrund fliegt. Dabei wird erst kein virtueller Schirm eingesetzt,",
    "dann setzen wir einen ein , der uns die Berechnung des Hintergrunds",
    "erspart. Als drittes gibt es das ganze nochmal mit zwei virtuellen ",
    "Schirmen , wobei das BMP nur nuch ins Ram geladen wird und nicht mehr",
    "direkt in den Videospeicher . Schaun mer mal was am besten funzt !",
    "< Taste dr\x81" "cken >",
};
constexpr const char* closingNotice = "Das war's. Auf Wiedersehen !";

std::int16_t shipRow;
std::uint8_t* virtualScreen1;
std::uint8_t* virtualScreen2;
std::string spriteFileName;

std::uint8_t* takeImage() {
  auto* image = static_cast<std::uint8_t*>(pc::allocateConventional(pc::frameBytes));
  if (!image) stopWithRuntimeError(noMemory, "start:allocate");
  return image;
}

void moveShipUp() { shipRow = static_cast<std::int16_t>(shipRow - 1); }

void start() {
  shipRow = bottomScreenRow;
  virtualScreen1 = takeImage();
  virtualScreen2 = takeImage();
  clearFrame(0, virtualScreen1);
  clearFrame(0, virtualScreen2);
  seedRandomSource(pc::timeOfDay());
}

void dialogue() {
  pc::writeConsoleLine(question);
  spriteFileName = pc::readConsoleLine(fileNameCharacters);
  for (const char* line : introduction) pc::writeConsoleLine(line);
  pc::readKey();
  pc::setVideoMode(pc::graphicsMode);
}

// Everything on the visible screen, so the building of every frame can be seen.
void flyWithoutVirtualScreen() {
  do {
    buildBackground(pc::videoMemory());
    drawBitmapSprite(shipLeft, shipRow, spriteFileName, pc::videoMemory());
    pc::delayMs(20);
    clearFrame(0, pc::videoMemory());
    moveShipUp();
  } while (!pc::keyPressed());
  pc::readKey();
}

void flyWithOneVirtualScreen() {
  shipRow = bottomScreenRow;
  buildBackground(virtualScreen1);
  do {
    pc::delayMs(20);
    copyFrame(virtualScreen1, pc::videoMemory());
    drawBitmapSprite(shipLeft, shipRow, spriteFileName, pc::videoMemory());
    moveShipUp();
  } while (!pc::keyPressed());
  pc::readKey();
}

// The key that ends this flight is not read: it stays in the key buffer.
void flyWithTwoVirtualScreens() {
  shipRow = bottomScreenRow;
  buildBackground(virtualScreen2);
  do {
    copyFrame(virtualScreen2, virtualScreen1);
    drawBitmapSprite(shipLeft, shipRow, spriteFileName, virtualScreen1);
    copyFrame(virtualScreen1, pc::videoMemory());
    pc::delayMs(10);
    moveShipUp();
  } while (!pc::keyPressed());
}

void end() {
  pc::releaseConventional(virtualScreen1);
  pc::releaseConventional(virtualScreen2);
  pc::setVideoMode(pc::textMode);
  pc::writeConsoleLine(closingNotice);
}

}  // namespace

int main() {
  start();
  dialogue();
  flyWithoutVirtualScreen();
  flyWithOneVirtualScreen();
  flyWithTwoVirtualScreens();
  end();
  return EXIT_SUCCESS;
}
