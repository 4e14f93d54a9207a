// The player's controls inside the game, without a window: keys delivered as
// input events, the clock moved by hand, the frame's end run by Flip (whose
// hooks run with no display as well).
#include "game/controls/controls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/graphics/display.h"
#include "tests/env_setting.h"
#include "tests/rules/rules_fixture.h"

namespace {

namespace fs = std::filesystem;

class PlayerControls : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    char pattern[] = "/tmp/quillory-controls-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    config = pattern;
    configHome.emplace("XDG_CONFIG_HOME", config.c_str());
    StartGame();
    game.idleSince = ClockMillis();  // no bonus in the way
    MovePointer(512, 384);
  }
  void TearDown() override {
    StopControls();
    configHome.reset();
    std::error_code ec;
    fs::remove_all(config, ec);
    RulesTest::TearDown();
  }
  static void Press(int key, int mods = 0) {
    platform::Event e;
    e.kind = platform::kKeyDown;
    e.data = key;
    e.mods = mods;
    platform::InjectEvent(e);
    e.kind = platform::kKeyUp;
    platform::InjectEvent(e);
  }
  // The pointer's square, when it sits on a square's centre.
  static std::optional<MySquare> PointerSquare() {
    for (int y = 0; y < BOARD_SIZE; ++y) {
      for (int x = 0; x < BOARD_SIZE; ++x) {
        if (PointerX() == SquareCentreX(x) && PointerY() == SquareCentreY(y)) return MySquare{x, y};
      }
    }
    return std::nullopt;
  }
  std::string SettingsText() const {
    std::ifstream in(fs::path(config) / "Velmarch" / "Quillory demo" / "settings.ini");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string config;
  std::optional<EnvSetting> configHome;
};

TEST_F(PlayerControls, ArrowsGoFromSquareCentreToSquareCentreWithoutWrapping) {
  struct Step {
    int key, presses;
    MySquare want;
  } steps[] = {
      {KEY_RIGHT, 1, {6, 4}},  // the first press only finds the nearest square of (512, 384)
      {KEY_RIGHT, 1, {7, 4}},
      {KEY_RIGHT, 3, {7, 4}},  // the edge holds
      {KEY_LEFT, 3, {4, 4}},   // three presses in one frame, three squares
      {KEY_UP, 9, {4, 0}},
      {KEY_DOWN, 1, {4, 1}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "key " << s.key << " x" << s.presses);
    for (int i = 0; i < s.presses; ++i) Press(s.key);
    ControlsPlayFrame();
    const auto at = PointerSquare();
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, s.want);
  }
  // The mouse moved off the board: the next press comes back to the nearest square.
  MovePointer(900, 700);
  Press(KEY_UP);
  ControlsPlayFrame();
  EXPECT_EQ(PointerSquare(), (MySquare{7, 7}));
  // A pointer a pixel off the keyboard's place (the window system's rounding) still steps.
  MovePointer(SquareCentreX(7) + 1, SquareCentreY(7) - 1);
  Press(KEY_LEFT);
  ControlsPlayFrame();
  EXPECT_EQ(PointerSquare(), (MySquare{6, 7}));
}

TEST_F(PlayerControls, ReturnAndMClickWhereThePointerIsThroughTheRules) {
  const MySquare a{2, 3};
  MovePointer(SquareCentreX(a.x), SquareCentreY(a.y));
  Press(KEY_RETURN);
  ControlsPlayFrame();
  HandleLeftClick();
  ASSERT_EQ(game.firstSelected, 1);
  EXPECT_EQ((MySquare{game.firstX, game.firstY}), a);

  Press(KEY_M);
  ControlsPlayFrame();
  EXPECT_EQ(MouseClicks(MOUSE_RIGHT), 1);
  EXPECT_EQ(MouseClicks(MOUSE_LEFT), 0);
}

TEST_F(PlayerControls, TheWholeLevelClearsWithoutTheMouse) {
  MySquare at{6, 4};
  Press(KEY_LEFT);  // onto the grid
  ControlsPlayFrame();
  // Arrow presses from where the keyboard left the pointer, then Return.
  const auto uncover = [&](MySquare to) {
    for (int i = at.x; i < to.x; ++i) Press(KEY_RIGHT);
    for (int i = at.x; i > to.x; --i) Press(KEY_LEFT);
    for (int i = at.y; i < to.y; ++i) Press(KEY_DOWN);
    for (int i = at.y; i > to.y; --i) Press(KEY_UP);
    Press(KEY_RETURN);
    ControlsPlayFrame();
    HandleLeftClick();
    at = to;
  };
  for (int n = 1; n <= 32; ++n) {
    const MySquare a = FindNumber(n);
    uncover(a);
    uncover(FindNumber(n, a));
    game.idleSince = ClockMillis();  // no bonus in the way
  }
  CheckLevelCleared();
  ASSERT_EQ(game.levelCleared, 1);
  EXPECT_EQ(game.score, 64);
  Press(KEY_RETURN);  // the level end's click: straight to the time bonus
  ControlsPlayFrame();
  HandleLeftClick();
  EXPECT_EQ(game.skipWait, 1);
}

TEST_F(PlayerControls, KeysPressedWhileTheBoardIsNotInPlayAreDropped) {
  for (int* frozen : {&game.paused, &game.quitConfirm, &game.gameOver}) {
    *frozen = 1;
    Press(KEY_RIGHT);
    Press(KEY_RETURN);
    Press(KEY_M);
    ControlsPlayFrame();
    *frozen = 0;
    ControlsPlayFrame();
    EXPECT_EQ(PointerX(), 512);
    EXPECT_EQ(MouseClicks(MOUSE_LEFT), 0);
    EXPECT_EQ(MouseClicks(MOUSE_RIGHT), 0);
  }
}

TEST_F(PlayerControls, AtTheTimeOutReturnIsLeftToTheLoop) {
  game.timeOut = 1;
  Press(KEY_RETURN);
  ControlsPlayFrame();
  EXPECT_EQ(KeyPresses(KEY_RETURN), 1);
  EXPECT_EQ(MouseClicks(MOUSE_LEFT), 0);
}

TEST_F(PlayerControls, AWindowAwayPausesOnlyALevelInPlay) {
  struct Case {
    const char* what;
    int* field;
    bool pause;
  } cases[] = {
      {"in play", nullptr, true},          {"paused already", &game.paused, false},
      {"quit question", &game.quitConfirm, false}, {"level cleared", &game.levelCleared, false},
      {"timed out", &game.timeOut, false}, {"game over", &game.gameOver, false},
      {"demo's end", &game.showDemoEnd, false},
  };
  for (int away : {platform::kAppSuspend, platform::kAppHidden}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (away == platform::kAppHidden ? ", hidden" : ", no focus"));
      if (c.field) *c.field = 1;
      EXPECT_FALSE(ControlsPlayFrame()) << "not while here";
      InjectInput(away, 0);
      EXPECT_EQ(ControlsPlayFrame(), c.pause);
      InjectInput(away == platform::kAppSuspend ? platform::kAppResume : platform::kAppShown, 0);
      EXPECT_FALSE(ControlsPlayFrame()) << "back";
      if (c.field) *c.field = 0;
    }
  }
}

TEST_F(PlayerControls, F2AndF3SwitchTheSoundsSayItAndKeepIt) {
  StartControls();
  ASSERT_TRUE(PlayerSettings().music);
  // On the title screen (no game frame ran; its own queries read the events): the brief line.
  Press(KEY_F2);
  PumpEvents();
  Flip();
  EXPECT_FALSE(PlayerSettings().music);
  EXPECT_EQ(ControlsState().noticeText, MUSIC_OFF_TEXT);
  EXPECT_NE(SettingsText().find("music = off"), std::string::npos) << SettingsText();

  // During play: the message line.
  ControlsPlayFrame();
  Flip();
  Press(KEY_F3);
  ControlsPlayFrame();
  Flip();
  EXPECT_EQ(game.statusText, EFFECTS_OFF_TEXT);
  EXPECT_NE(SettingsText().find("effects = off"), std::string::npos) << SettingsText();
  EXPECT_EQ(game.pairSound, nullptr) << "the rules find no effect to play";
  LeftClickSquare(FindNumber(1));
  LeftClickSquare(FindNumber(1, FindNumber(1)));
  EXPECT_EQ(pairSound->plays, 0) << "a pair in silence";

  Press(KEY_F3);
  ControlsPlayFrame();
  Flip();
  EXPECT_EQ(game.statusText, EFFECTS_ON_TEXT);
  LeftClickSquare(FindNumber(2));
  LeftClickSquare(FindNumber(2, FindNumber(2)));
  EXPECT_EQ(pairSound->plays, 1) << "the same sound back";
}

TEST_F(PlayerControls, AltReturnIsTheDisplaySwitchAndNothingElse) {
  StartControls();
  Press(KEY_RETURN, platform::kModAlt);
  platform::Event c;
  c.kind = platform::kKeyChar;
  c.data = 13;
  c.mods = platform::kModAlt;
  platform::InjectEvent(c);
  EXPECT_EQ(KeyPresses(KEY_RETURN), 0);
  EXPECT_EQ(NextChar(), 0);
  Press(KEY_RETURN);
  EXPECT_EQ(KeyPresses(KEY_RETURN), 1) << "a plain Return is still Return";
  // Without a display there is nothing to switch: the kept choice stays.
  Flip();
  EXPECT_TRUE(PlayerSettings().fullScreen);
}

}  // namespace
