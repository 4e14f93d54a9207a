// The finished program end to end: the real quillory executable on this
// test's own X server, driven by xdotool, judged by what the X server shows,
// what it writes to its per-user data folder, what it says on stderr, its
// exit status, and the music OpenAL-soft records.
#include "tests/program/program_fixture.h"

using namespace programtest;

namespace {

TEST_F(Program, TheTitleScreenComesUpWithMusicAndEscSavesTheDefaultTable) {
  const fs::path wav = home / "music.wav";
  WriteFile(home / "alsoft.conf", {});
  std::ofstream(home / "alsoft.conf") << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n[wave]\nfile = "
                                      << wav.string() << "\n";
  StartToTitle({}, {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", (home / "alsoft.conf").string()}});
  const TScreenShot shot = GrabScreen();
  EXPECT_GT(CountColour(shot, 0, 674, 1023, 700, 80, 240, 80, 60), 0) << "Press M for Menu";
  Pause(1000);  // a second of music
  LastKey("Escape");
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadFile(scores), ScoresBytes(kDefaults)) << "the default table, 100 bytes";
  EXPECT_FALSE(fs::exists(scores.parent_path() / "temp")) << "the unpacked pictures are gone";

  // The recording: 16-bit samples after the "data" chunk's header; music is not silence.
  const Bytes w = ReadFile(wav);
  const std::string s(w.begin(), w.end());
  const size_t data = s.find("data");
  ASSERT_NE(data, std::string::npos);
  int loud = 0;
  for (size_t i = data + 8; i + 1 < w.size(); i += 2) {
    const int16_t v = static_cast<int16_t>(w[i] | (w[i + 1] << 8));
    loud += std::abs(v) > 1000;
  }
  EXPECT_GT(loud, 1000) << "the music played";
}

TEST_F(Program, TheMenuOpensCreditsAndInstructionsAndThreeEscPressesQuit) {
  StartToTitle();
  Key("m");
  ASSERT_TRUE(WaitForTable(false)) << "the menu hides the table";
  Key("Return");  // credits
  Key("Escape");
  Key("Down");
  Key("Return");  // instructions
  EXPECT_TRUE(WaitForColour(160, 260, 860, 700, 240, 100, 240)) << "the instruction lines";
  Key("Escape");
  Key("Escape");
  ASSERT_TRUE(WaitForTable()) << "back on the title screen";
  LastKey("Escape");
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadFile(scores), ScoresBytes(kDefaults));
}

// In a window this time.
TEST_F(Program, F1ThenYRestoresTheDefaultTable) {
  WriteFile(scores, ScoresBytes(std::vector<std::pair<std::string, int>>(8, {"Zoe", 5})));
  StartToTitle({"--window"});
  Key("F1");
  Key("y");
  LastKey("Escape");
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadFile(scores), ScoresBytes(kDefaults));
}

TEST_F(Program, AGameLeftWithYEntersItsScoreUnderTheTypedNameAndTheNextStartKeepsIt) {
  WriteFile(scores, ScoresBytes(std::vector<std::pair<std::string, int>>(8, {"Nobody", 0})));
  const auto [a, b] = PairFor(11);
  StartToTitle({"--seed", "11"});
  Key("Return");
  ASSERT_TRUE(WaitForTable(false)) << "the game screen";
  Step(ClickOn(a));
  Step(ClickOn(b));
  Key("Escape");
  Key("y");
  ASSERT_TRUE(WaitForTable()) << "back on the title screen";
  Step({"type", "--delay", "120", "Ann"}, 6);  // a character a frame
  Key("Return");
  LastKey("Escape");
  ASSERT_EQ(Exit(), 0);
  const Bytes saved = ReadFile(scores);
  const Bytes first = ScoresBytes({{"Ann", 2}});
  ASSERT_GE(saved.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), saved.begin())) << "Ann with the pair's 2 points at the top";

  StartToTitle();
  LastKey("Escape");
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadFile(scores), saved) << "read back and saved again unchanged";
}

TEST_F(Program, ACloseRequestOrATerminationSavesTheTable) {
  StartToTitle();
  ASSERT_TRUE(AskToClose(window));
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadFile(scores), ScoresBytes(kDefaults));

  fs::remove(scores);
  StartToTitle();
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadFile(scores), ScoresBytes(kDefaults));
}

// A copy of the program folder with one file taken away, or the per-user
// temporary folder blocked: the program ends with its message (shown in a
// box, which the test closes, and on stderr) and status 1.
struct FatalCase {
  const char* what;
  std::string removed;   // from the program folder copy
  bool blockTemp;
  std::string message;
};

TEST_F(Program, FatalStartUpErrorsEndWithTheirMessage) {
  const std::vector<FatalCase> cases = {
      {"archive missing", "data/qyv2demo.dat", false, "Needed dat-file not found - re-install."},
      {"temporary folder blocked", "", true, "Picture file not found! Try to restart."},
      {"picture missing", "gfx/bg.jpg", false, "gfx\\bg.jpg"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path copy = home / "program";
    fs::remove_all(copy);
    fs::copy(QUILLORY_PROGRAM_DIR, copy, fs::copy_options::recursive);
    if (!c.removed.empty()) fs::remove(copy / c.removed);
    const fs::path temp = home / "Velmarch" / "Quillory demo" / "temp";
    fs::remove_all(temp);
    if (c.blockTemp) WriteFile(temp, {'x'});  // a file where the folder goes
    Start({}, {}, (copy / "quillory").string());
    // Whoever reads the box presses Return.
    bool shown = false;
    for (int waited = 0; waited < 10000 && !shown; waited += 50) {
      shown = Stderr().find(c.message) != std::string::npos;
      Pause(50);
    }
    EXPECT_TRUE(shown) << Stderr();
    EXPECT_TRUE(CloseBoxWithReturn("Quillory demo", 10000)) << "the box";
    EXPECT_EQ(Exit(), 1);
    if (!c.blockTemp) {
      EXPECT_FALSE(fs::exists(temp / "peite.png")) << "no unpacked picture left behind";
    }
  }
}

TEST_F(Program, TheCommandLineIsChecked) {
  Start({"--seed"});
  EXPECT_EQ(Exit(), 2);
  EXPECT_NE(Stderr().find("Usage: quillory"), std::string::npos);
  Start({"--frobnicate"});
  EXPECT_EQ(Exit(), 2);
  Start({"--version"});
  EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, WithoutADisplayItEndsWithAMessage) {
  Start({}, {{"DISPLAY", ":4242"}});
  EXPECT_EQ(Exit(), 1);
  EXPECT_NE(Stderr().find("The display could not be opened"), std::string::npos) << Stderr();
  EXPECT_FALSE(fs::exists(scores)) << "nothing was saved over";
}

}  // namespace
