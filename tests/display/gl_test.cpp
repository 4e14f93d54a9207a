// The OpenGL driver on a real window of the X server (Xvfb, 1024 x 768):
// compatibility context, modes, pixel-exact full screen, the letterbox, and
// Flip pacing where the swap interval cannot be set.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/graphics/display.h"
#include "engine/system/clock.h"
#include "engine/system/system_driver.h"
#include "platform/window.h"
#include "tests/sanitized.h"

namespace {

std::array<int, 3> ReadPixel(int x, int y, int height) {
  unsigned char p[4] = {};
  glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// Clears to blue and fills the rectangle x0..x1, y0..y1 (top-down) with red in
// immediate mode, in client coordinates.
void DrawRect(int w, int h, int x0, int y0, int x1, int y1) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(255, 0, 0);
  glBegin(GL_QUADS);
  glVertex2i(x0, y0);
  glVertex2i(x1, y0);
  glVertex2i(x1, y1);
  glVertex2i(x0, y1);
  glEnd();
}

platform::GLContext* ContextOf(const std::shared_ptr<TGraphics>& g) {
  auto* gl = dynamic_cast<TGLGraphics*>(g.get());
  return gl ? gl->_context : nullptr;
}

class GLDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    SetApplicationTitle(u"Quillory demo");
    SelectGraphicsDriver(GLGraphicsDriver(), GFX_BACKBUFFER);
  }
  void TearDown() override { EndDisplay(); }
};

TEST_F(GLDisplayTest, ModesOfTheScreen) {
  EXPECT_TRUE(HasGraphicsMode(1024, 768, 0, 0));
  EXPECT_FALSE(HasGraphicsMode(1023, 0, 0, 0));
  ASSERT_GT(GraphicsModeCount(), 0);
  for (const TGraphicsMode& m : GraphicsModes()) EXPECT_GE(m.depth, 16) << std::string(m.ToString().begin(), m.ToString().end());
}

TEST_F(GLDisplayTest, WindowHasACompatibilityContextThatDrawsImmediateMode) {
  auto g = Graphics(160, 120, 0, 60, 0);
  ASSERT_TRUE(g);
  EXPECT_EQ(ActiveGraphicsDriver(), GLGraphicsDriver());
  EXPECT_EQ(DisplayWidth(), 160);
  EXPECT_EQ(DisplayHeight(), 120);
  EXPECT_EQ(DisplayFlags(), GFX_BACKBUFFER);
  SDL_Window* win = SDL_GetWindowFromID(platform::ContextWindowId(ContextOf(g)));
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(win), "Quillory demo");
  int ww = 0, wh = 0;
  SDL_GetWindowSize(win, &ww, &wh);
  EXPECT_EQ(ww, 160);
  EXPECT_EQ(wh, 120);
  DrawRect(160, 120, 10, 20, 30, 40);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(ReadPixel(10, 20, 120), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ReadPixel(29, 39, 120), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ReadPixel(30, 39, 120), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(ReadPixel(9, 20, 120), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GLDisplayTest, FullScreenOfTheScreensSizeIsPixelExact) {
  auto g = Graphics(1024, 768, 32, 60, 0);
  ASSERT_TRUE(g);
  const platform::Letterbox box = platform::ContextLetterbox(ContextOf(g));
  EXPECT_FALSE(box.offscreen);
  EXPECT_TRUE(SyncState().hardSync);
  DrawRect(1024, 768, 0, 0, 1, 1);
  EXPECT_EQ(ReadPixel(0, 0, 768), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ReadPixel(1, 0, 768), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(ReadPixel(1023, 767, 768), (std::array<int, 3>{0, 0, 255}));
  int cx = 0, cy = 0;
  ASSERT_TRUE(platform::WindowToClient(platform::ContextWindowId(ContextOf(g)), 700, 500, &cx, &cy));
  EXPECT_EQ(cx, 700);
  EXPECT_EQ(cy, 500);
}

TEST_F(GLDisplayTest, FullScreenOfAnotherSizeIsLetterboxed) {
  // 16:10 on a 4:3 screen: bars above and below.
  auto g = Graphics(640, 400, 32, 60, 0);
  ASSERT_TRUE(g);
  platform::GLContext* c = ContextOf(g);
  const platform::Letterbox box = platform::ContextLetterbox(c);
  ASSERT_TRUE(box.offscreen);
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 64);
  EXPECT_EQ(box.w, 1024);
  EXPECT_EQ(box.h, 640);
  EXPECT_EQ(DisplayWidth(), 640);
  // Drawing and reading back happen in the 640 x 400 client space.
  DrawRect(640, 400, 0, 0, 320, 200);
  EXPECT_EQ(ReadPixel(0, 0, 400), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ReadPixel(319, 199, 400), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ReadPixel(320, 200, 400), (std::array<int, 3>{0, 0, 255}));
  Flip(0);
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  EXPECT_NE(fbo, 0);  // the offscreen target is bound again after the swap
  // (What the screen shows is checked on an X server of its own: xinput_tests.)
  // The pointer maps back into client space.
  const uint32_t id = platform::ContextWindowId(c);
  int cx = 0, cy = 0;
  ASSERT_TRUE(platform::WindowToClient(id, 512, 384, &cx, &cy));
  EXPECT_EQ(cx, 320);
  EXPECT_EQ(cy, 200);
  ASSERT_TRUE(platform::WindowToClient(id, 0, 64, &cx, &cy));
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
  ASSERT_TRUE(platform::WindowToClient(id, 1023, 703, &cx, &cy));
  EXPECT_EQ(cx, 639);
  EXPECT_EQ(cy, 399);
}

TEST_F(GLDisplayTest, GraphicsTwiceLeavesOneContext) {
  auto g1 = Graphics(200, 100, 0, 60, 0);
  ASSERT_TRUE(g1);
  auto g2 = Graphics(300, 100, 0, 60, 0);
  ASSERT_TRUE(g2);
  EXPECT_EQ(ContextOf(g1), nullptr);  // closed
  EXPECT_NE(ContextOf(g2), nullptr);
  EXPECT_EQ(platform::CurrentContext(), ContextOf(g2));
  EndDisplay();
  EXPECT_EQ(ContextOf(g2), nullptr);
  EXPECT_EQ(platform::CurrentContext(), nullptr);
  EndDisplay();
  Flip(-1);  // no context: nothing happens
  Flip(1);
}

TEST_F(GLDisplayTest, ImpossibleSizesGiveNull) {
  EXPECT_EQ(Graphics(0, 768, 0, 60, 0), nullptr);
  EXPECT_EQ(Graphics(1024, -1, 32, 60, 0), nullptr);
  EXPECT_EQ(CurrentGraphics(), nullptr);
}

TEST_F(GLDisplayTest, FullScreenFlipHoldsSixtyHertzWithoutASwapInterval) {
  // Xvfb refuses the swap interval: Flip -1 falls back to the timer.
  ASSERT_TRUE(Graphics(1024, 768, 32, 60, 0));
  TManualClock clock(77);
  Flip(-1);  // finds the interval refused and starts the schedule from now
  const int start = clock.Now();
  for (int i = 0; i < 60; ++i) {
    const int before = clock.Now();
    Flip(-1);
    const int frame = clock.Now() - before;
    ASSERT_TRUE(frame == 16 || frame == 17) << frame;
  }
  EXPECT_EQ(clock.Now() - start, 1000);
  const int now = clock.Now();
  Flip(0);
  EXPECT_EQ(clock.Now(), now);  // Flip 0 never waits
}

TEST_F(GLDisplayTest, FlipOneWaitsEvenInAWindowWithoutARate) {
  ASSERT_TRUE(Graphics(100, 100, 0, 0, 0));
  TManualClock clock(0);
  Flip(-1);  // window without a rate: no wait
  Flip(-1);
  EXPECT_EQ(clock.Now(), 0);
  Flip(1);
  Flip(1);
  EXPECT_GE(clock.Now(), 16);
}

TEST_F(GLDisplayTest, HidePointerHidesIt) {
  ASSERT_TRUE(Graphics(100, 100, 0, 60, 0));
  HidePointer();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  SystemDriver().SetMouseVisible(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace

#if defined(__GLIBC__) && !defined(QUILLORY_TEST_ASAN)
// The software renderer frees and retakes its binning memory every frame;
// once a context exists, memory freed at the top of the heap stays there.
TEST_F(GLDisplayTest, ContextKeepsFreedHeapForTheNextFrame) {
  auto g = Graphics(160, 120, 0, 60, 0);
  ASSERT_TRUE(g);
  std::vector<void*> blocks(512);
  for (void*& b : blocks) {
    b = std::malloc(32 * 1024);
    ASSERT_NE(b, nullptr);
    std::memset(b, 1, 32 * 1024);
  }
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  // 16 MiB went back; without the larger trim threshold glibc keeps 128 KiB.
  EXPECT_GE(mallinfo2().keepcost, static_cast<size_t>(8 * 1024 * 1024));
}
#endif
