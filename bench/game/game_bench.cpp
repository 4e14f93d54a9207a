/*
 * Implements the helpers the game screen benchmarks share: opening the window, loading the game's
 * assets with the archive's pictures unpacked only for the load, scripting input by injecting
 * platform events, finding a number's two squares on the board, and collecting the images the game
 * record holds. Every input helper goes through Inject, which builds one platform event each call.
 */
#include "bench/game/game_bench.h"

#include <cstdio>
#include <string>

#include "engine/graphics/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_font.h"
#include "engine/system/files.h"
#include "game/shell/assets.h"
#include "game/shell/game_state.h"
#include "platform/events.h"
#include "tests/game_screen/unpacked_pictures.h"

namespace bench {

namespace {

// Coordinates default to zero, so key events carry only the key in data.
void Inject(int kind, int data, int x = 0, int y = 0) {
  platform::Event e;
  e.kind = kind;
  e.data = data;
  e.x = x;
  e.y = y;
  platform::InjectEvent(e);
}

}  // namespace

bool OpenGameWindow(const char* who) {
  if (Graphics(1024, 768, 0, 60, 0)) return true;
  std::fprintf(stderr, "%s: no display (run under xvfb-run)\n", who);
  return false;
}

bool LoadGame(const char* who) {
  const std::string pictures = UnpackArchivePictures(QUILLORY_PROGRAM_DIR);
  if (pictures.empty()) return false;
  std::string failed = "the program folder " QUILLORY_PROGRAM_DIR;
  // failed names the folder until the folder is entered; after that, LoadGameAssets' result
  // replaces it, and an empty result means success.
  if (EnterFolder(QUILLORY_PROGRAM_DIR) == 1) failed = LoadGameAssets(pictures);
  // The unpacked pictures are removed whether or not loading worked.
  RemoveUnpackedPictures(pictures);
  if (failed.empty()) return true;
  std::fprintf(stderr, "%s: cannot load %s\n", who, failed.c_str());
  return false;
}

std::pair<MySquare, MySquare> PairOf(int n) {
  std::vector<MySquare> found;
  for (int y = 0; y < BOARD_SIZE; ++y)
    for (int x = 0; x < BOARD_SIZE; ++x)
      if (BoardAt(x, y) == n) found.push_back({x, y});
  // at() throws std::out_of_range when n appears fewer than twice; any third square of n is
  // ignored.
  return {found.at(0), found.at(1)};
}

void MovePointer(int x, int y) { Inject(platform::kMouseMove, 0, x, y); }

void ClickAt(int x, int y, int button) {
  // The pointer moves first, so the press and release arrive where the pointer already is.
  MovePointer(x, y);
  Inject(platform::kMouseDown, button, x, y);
  Inject(platform::kMouseUp, button, x, y);
}

void PressKey(int key) {
  Inject(platform::kKeyDown, key);
  Inject(platform::kKeyUp, key);
}

// For example, column 0 gives BOARD_LEFT plus half a square, with integer halving.
int SquareCentreX(int col) { return BOARD_LEFT + SQUARE_SIZE * col + SQUARE_SIZE / 2; }
int SquareCentreY(int row) { return BOARD_TOP + SQUARE_SIZE * row + SQUARE_SIZE / 2; }

std::vector<std::shared_ptr<TImage>> RecordImages(bool glyphs) {
  std::vector<std::shared_ptr<TImage>> images = {
      game.startScreenImage, game.backgroundImage, game.boardBackdropImage, game.messageFrameImage,
      game.squareImage,      game.squareMarkImage, game.menuImage,          game.creditsImage,
      game.instructionsImage, game.quitImage,      game.pointerImage,       game.ballImage,
      game.levelEmptyImage,  game.littleFrameImage, game.demoEndImage,
  };
  for (const auto& bonus : game.bonusTable)
    if (bonus) images.push_back(bonus->gfx);
  for (const auto& level : game.levelTable)
    if (level) images.push_back(level->gfxModel);
  if (glyphs) {
    // numberFont and passwordFont are separate fonts of one file: both count.
    for (const auto& font : {game.numberFont, game.panelFont, game.passwordFont, game.messageFont,
                             game.hiscoreFont, game.instructionsFont, game.questionFont, game.promptFont}) {
      if (!font) continue;
      for (const auto& g : font->_glyphs)
        if (g && g->_image) images.push_back(g->_image);
    }
  }
  // The fixed list is built without null checks, so any unset picture is dropped here.
  std::erase(images, nullptr);
  return images;
}

}  // namespace bench
