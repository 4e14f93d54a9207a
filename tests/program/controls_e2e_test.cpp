// The player's controls end to end: the real program full screen on a
// 1280 x 1024 X screen (the picture scaled by 1.25 between bars of 32
// pixels), played with the keyboard alone, sent away and back, switched to a
// window and back, its music and effects switched off and on, recorded by
// OpenAL-soft's wave backend, and its choices read back at the next start.
#include <algorithm>

#include "tests/program/program_fixture.h"

using namespace programtest;

namespace {

const ScreenMap kFull{1.25, 0, 32};
const ScreenMap kWindow{1.0, 128, 128};  // centred, without a window manager

// A deal whose first bonus reveals its own square (a "?" or a "4"), and a
// pair away from it.
struct Deal {
  int seed = 0;
  MySquare bonus, a, b;
};

Deal FindDeal() {
  for (int seed = 1; seed < 2000; ++seed) {
    const auto [a, b] = PairFor(seed);
    if (game.bonusKind != BONUS_QUESTION && game.bonusKind != BONUS_FOUR) continue;
    const MySquare bonus = BonusSquare(game.bonusKind);
    if (a == b) continue;
    return Deal{seed, bonus, a, b};
  }
  return {};
}

// The keys that bring the keyboard's pointer to a square from anywhere: onto
// the grid, to the top-left corner, then across and down.
std::vector<std::string> KeysTo(MySquare s, const std::string& last) {
  std::vector<std::string> keys{"key", "--delay", "25"};
  for (int i = 0; i < 8; ++i) keys.push_back("Left");
  for (int i = 0; i < 8; ++i) keys.push_back("Up");
  for (int i = 0; i < s.x; ++i) keys.push_back("Right");
  for (int i = 0; i < s.y; ++i) keys.push_back("Down");
  if (!last.empty()) keys.push_back(last);
  return keys;
}

// A recording of the wave backend: 16-bit mono samples after the data chunk's
// header (read once the device has closed), as seconds at which it is loud.
struct Recording {
  double seconds = 0;
  std::vector<double> loud;  // every 10 ms slice with a sample above 1000
};
Recording ReadRecording(const fs::path& wav, int rate) {
  const Bytes w = ReadFile(wav);
  const std::string s(w.begin(), w.end());
  Recording r;
  const size_t data = s.find("data");
  if (data == std::string::npos) return r;
  const size_t first = data + 8, count = (w.size() - first) / 2;
  r.seconds = static_cast<double>(count) / rate;
  const size_t slice = static_cast<size_t>(rate) / 100;
  for (size_t i = 0; i < count; i += slice) {
    bool loud = false;
    for (size_t j = i; j < std::min(count, i + slice) && !loud; ++j) {
      const auto v = static_cast<int16_t>(w[first + 2 * j] | (w[first + 2 * j + 1] << 8));
      loud = std::abs(v) > 1000;
    }
    if (loud) r.loud.push_back(static_cast<double>(i) / rate);
  }
  return r;
}

class Controls : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    screen = kFull;
  }
  void TearDown() override {
    if (helper) {
      kill(helper, SIGTERM);
      WaitExit(helper, 5000);
    }
    Program::TearDown();
  }
  // OpenAL-soft writing what the program plays into wav, as 22050 Hz mono.
  std::map<std::string, std::string> Recorder(const fs::path& wav) {
    const fs::path conf = home / (wav.stem().string() + ".conf");
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
                        << "[wave]\nfile = " << wav.string() << "\n";
    return {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", conf.string()}};
  }
  std::string SettingsText() {
    const Bytes b = ReadFile(home / "config" / "Velmarch" / "Quillory demo" / "settings.ini");
    return {b.begin(), b.end()};
  }
  // The screen once the picture stands still (the title screen does): a
  // switch takes the window system a few frames.
  TScreenShot SettledScreen() {
    TScreenShot last = GrabScreen();
    for (int i = 0; i < 50; ++i) {
      AwaitFrames(window, 2, 5000);
      TScreenShot now = GrabScreen();
      if (now.rgb == last.rgb) return now;
      last = std::move(now);
    }
    ADD_FAILURE() << "the picture never stood still";
    return last;
  }
  // Esc and Y leave the game (its score under no name: no hiscore), Esc quits.
  void LeaveAndQuit() {
    Key("Escape");
    Key("y");
    ASSERT_TRUE(WaitForTable(true, screen)) << "back on the title screen";
    LastKey("Escape");
    ASSERT_EQ(Exit(), 0);
  }
  pid_t helper = 0;  // another X client of the test's (a window manager, a window to focus)
};

TEST_F(Controls, APairAMarkAndABonusWithTheKeyboardAloneAcrossAFullScreenSwitch) {
  WriteFile(scores, ScoresBytes(std::vector<std::pair<std::string, int>>(8, {"Nobody", 0})));
  const Deal deal = FindDeal();
  ASSERT_NE(deal.seed, 0);
  StartToTitle({"--seed", std::to_string(deal.seed)});
  Key("Return");
  ASSERT_TRUE(WaitForTable(false, screen)) << "the game screen";

  // The bonus comes up on the first frame and hops after 3 seconds.
  Step(KeysTo(deal.bonus, "Return"));
  const auto marksBefore = Crop(GrabScreen(), screen, 700, 255, 980, 290);
  Key("m");  // the bonus shows the number under it: marked
  ASSERT_TRUE(AwaitFrames(window, 3, 10000));
  EXPECT_NE(Crop(GrabScreen(), screen, 700, 255, 980, 290), marksBefore) << "Marks 20 became 19";

  // Into a window: the keyboard finds the pair there just the same.
  Key("F11");
  screen = kWindow;
  Step(KeysTo(deal.a, "Return"));
  Step(KeysTo(deal.b, "Return"));
  Key("F11");
  screen = kFull;
  Key("Escape");
  Key("y");
  ASSERT_TRUE(WaitForTable(true, screen)) << "back on the title screen";
  Step({"type", "--delay", "120", "Kay"}, 6);
  Key("Return");
  LastKey("Escape");
  ASSERT_EQ(Exit(), 0);
  const Bytes first = ScoresBytes({{"Kay", 3}});
  const Bytes saved = ReadFile(scores);
  ASSERT_GE(saved.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), saved.begin())) << "the pair's 2 points and the bonus's 1";
}

TEST_F(Controls, FocusTakenByAnotherWindowPausesTheGameUntilP) {
  StartToTitle({"--seed", "3"});
  Key("Return");
  ASSERT_TRUE(WaitForTable(false, screen)) << "the game screen";
  EXPECT_EQ(WhiteInMessageLine(screen), 0) << "not paused yet";

  helper = Spawn({"xmessage", "-geometry", "+0+0", "Away"});
  ASSERT_NE(helper, 0);
  const unsigned long other = FindTopLevelWindow("xmessage", 10000);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(other)}));
  ASSERT_TRUE(AwaitFrames(window, 3, 10000));
  EXPECT_GT(WhiteInMessageLine(screen), 20) << "\"Paused\"";
  const auto stopped = TimeBox(screen);
  Pause(2200);
  EXPECT_EQ(TimeBox(screen), stopped) << "the clock stands while away";

  ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(window)}));
  ASSERT_TRUE(AwaitFrames(window, 3, 10000));
  Pause(2200);
  EXPECT_EQ(TimeBox(screen), stopped) << "still paused once back";
  EXPECT_GT(WhiteInMessageLine(screen), 20) << "\"Paused\"";

  Key("p");
  Pause(2200);
  EXPECT_NE(TimeBox(screen), stopped) << "P goes on";
  EXPECT_EQ(WhiteInMessageLine(screen), 0);
  LeaveAndQuit();
}

// Under a window manager, which can minimise: the game pauses, and the music
// stops while nobody can see the window and goes on when it is back.
TEST_F(Controls, AMinimisedWindowPausesTheGameAndTheSound) {
  helper = Spawn({"openbox"}, {{"HOME", home.string()}});
  ASSERT_NE(helper, 0) << "openbox is needed (scripts/setup.sh installs it)";
  Pause(500);
  const fs::path wav = home / "minimised.wav";
  StartToTitle({"--seed", "3"}, Recorder(wav));
  Key("Return");
  ASSERT_TRUE(WaitForTable(false, screen)) << "the game screen";
  ASSERT_TRUE(Xdo({"windowminimize", "--sync", std::to_string(window)}));
  Pause(3000);
  ASSERT_TRUE(Xdo({"windowactivate", "--sync", std::to_string(window)}));
  ASSERT_TRUE(AwaitFrames(window, 3, 10000));
  EXPECT_GT(WhiteInMessageLine(screen), 20) << "\"Paused\"";
  const auto back = TimeBox(screen);
  Pause(2200);
  EXPECT_EQ(TimeBox(screen), back) << "the clock stands";
  Pause(500);
  LeaveAndQuit();

  const Recording r = ReadRecording(wav, 22050);
  ASSERT_GT(r.loud.size(), 2u) << "the music played";
  double gap = 0;
  for (size_t i = 1; i < r.loud.size(); ++i) gap = std::max(gap, r.loud[i] - r.loud[i - 1]);
  EXPECT_GT(gap, 2.5) << "silence for the three seconds out of sight";
  EXPECT_GT(r.loud.back(), r.seconds - 0.5) << "the music went on once the window was back";
}

TEST_F(Controls, F11AndAltReturnSwitchTheSamePictureBetweenFullScreenAndAWindow) {
  StartToTitle();
  const TScreenShot full = SettledScreen();
  ASSERT_EQ(full.width, 1280);

  Key("F11");
  ASSERT_TRUE(WaitForTable(true, kWindow)) << "the title in a window";
  const TScreenShot windowed = SettledScreen();
  // The window shows the picture unscaled; full screen showed it scaled.
  EXPECT_GT(Likeness(windowed, kWindow, full, kFull), 0.9);

  Key("F11");
  ASSERT_TRUE(WaitForTable(true, kFull));
  EXPECT_EQ(SettledScreen().rgb, full.rgb) << "full screen again, the same picture";

  Key("alt+Return");
  EXPECT_EQ(Crop(SettledScreen(), kWindow, 0, 0, 1023, 767), Crop(windowed, kWindow, 0, 0, 1023, 767))
      << "Alt+Return switched to the same window, and started no game";
  // The window resized by hand: the picture scales into it, with bars.
  ASSERT_TRUE(Xdo({"windowsize", "--sync", std::to_string(window), "800", "800"}));
  const ScreenMap resized{800.0 / 1024, 128, 128 + 100};
  EXPECT_TRUE(WaitForTable(true, resized)) << "the title scaled to 800 x 600";
  const TScreenShot small = SettledScreen();
  EXPECT_EQ(CountColour(small, 130, 130, 925, 225, 0, 0, 0, 0), 796 * 96) << "a black bar above";
  EXPECT_GT(Likeness(small, resized, windowed, kWindow), 0.8);
  LastKey("Escape");
  EXPECT_EQ(Exit(), 0);
  EXPECT_NE(SettingsText().find("fullscreen = off"), std::string::npos) << SettingsText();

  // Kept: the next start opens the window.
  screen = kWindow;
  StartToTitle();
  LastKey("Escape");
  EXPECT_EQ(Exit(), 0);
}

TEST_F(Controls, F2AndF3SilenceTheMusicAndTheEffectsAndTheChoiceIsKept) {
  const Deal deal = FindDeal();
  ASSERT_NE(deal.seed, 0);
  const fs::path first = home / "first.wav";
  StartToTitle({"--seed", std::to_string(deal.seed)}, Recorder(first));
  Pause(1000);  // a second of music
  const int whiteBefore = CountColour(GrabScreen(), kFull.X(300), kFull.Y(4), kFull.X(724), kFull.Y(32), 255, 255, 255, 30);
  Key("F2");
  bool notice = false;
  for (int waited = 0; waited < 1500 && !notice; waited += 50) {
    notice = CountColour(GrabScreen(), kFull.X(300), kFull.Y(4), kFull.X(724), kFull.Y(32), 255, 255, 255, 30) >
             whiteBefore + 50;
    Pause(50);
  }
  EXPECT_TRUE(notice) << "\"Music off\" on the title screen";
  Key("F3");
  // A pair found with the effects off: no bell.
  Key("Return");
  ASSERT_TRUE(WaitForTable(false, screen));
  Step(KeysTo(deal.a, "Return"));
  Step(KeysTo(deal.b, "Return"));
  Pause(2500);
  LeaveAndQuit();
  const Recording one = ReadRecording(first, 22050);
  ASSERT_FALSE(one.loud.empty()) << "the music played at first";
  EXPECT_LT(one.loud.back(), one.seconds - 3.0) << "silence from F2 on, the pair's bell included";
  EXPECT_NE(SettingsText().find("music = off"), std::string::npos) << SettingsText();
  EXPECT_NE(SettingsText().find("effects = off"), std::string::npos) << SettingsText();

  // The next start keeps the music off; F3 brings the bell back.
  const fs::path second = home / "second.wav";
  StartToTitle({"--seed", std::to_string(deal.seed)}, Recorder(second));
  Pause(1500);
  Key("F3");
  Key("Return");
  ASSERT_TRUE(WaitForTable(false, screen));
  Step(KeysTo(deal.a, "Return"));
  Step(KeysTo(deal.b, "Return"));
  Pause(1500);
  LeaveAndQuit();
  const Recording two = ReadRecording(second, 22050);
  ASSERT_FALSE(two.loud.empty()) << "the bell of the pair";
  EXPECT_GT(two.loud.front(), 1.5) << "no music at the start";
  EXPECT_LT(two.loud.back() - two.loud.front(), 3.0) << "the bell, not the music loop";
}

}  // namespace
