// The real program on an X server of the test's own, for the end-to-end
// tests: starting it with a per-user folder of the test's own, driving it
// with xdotool, reading the screen, its files and its stderr.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/system/clock.h"
#include "game/rules/rules.h"
#include "game/shell/game_state.h"
#include "tests/program/x11_screen.h"

namespace programtest {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

inline Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteFile(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

// A scores file: each entry its name, 13 10 and its score, little-endian.
inline Bytes ScoresBytes(const std::vector<std::pair<std::string, int>>& table) {
  Bytes b;
  for (const auto& [name, score] : table) {
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(13);
    b.push_back(10);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<unsigned>(score) >> (8 * i)));
  }
  return b;
}
inline const std::vector<std::pair<std::string, int>> kDefaults = {{"Varnel", 100}, {"Tobrin", 90}, {"Ostrailen", 80},
                                                             {"Dembly", 70},  {"Hurlo", 60},  {"Feskin", 50},
                                                             {"Yorrel", 40},  {"Lintorpe", 30}};

inline bool Near(const unsigned char* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}
inline int CountColour(const TScreenShot& s, int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 2) {
  int n = 0;
  for (int y = y0; y <= y1 && y < s.height; ++y)
    for (int x = x0; x <= x1 && x < s.width; ++x) n += Near(s.At(x, y), r, g, b, tolerance);
  return n;
}
// Waits until the screen shows the colour in the box (or, with present false,
// no longer shows it).
inline bool WaitForColour(int x0, int y0, int x1, int y1, int r, int g, int b, bool present = true, int timeoutMs = 8000) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if ((CountColour(GrabScreen(), x0, y0, x1, y1, r, g, b) > 0) == present) return true;
    Pause(50);
  }
  return false;
}
// Where the game's 1024 x 768 picture lands on the X screen: scaled, then
// moved (full screen on a larger screen, or a window away from the corner).
struct ScreenMap {
  double scale = 1.0;
  int left = 0, top = 0;
  int X(int gameX) const { return left + static_cast<int>(gameX * scale); }
  int Y(int gameY) const { return top + static_cast<int>(gameY * scale); }
};

// The hiscore table's rows are drawn in (180, 80, 220).
inline bool WaitForTable(bool shown = true, const ScreenMap& m = {}) {
  return WaitForColour(m.X(380), m.Y(180), m.X(700), m.Y(420), 180, 80, 220, shown);
}

// The pixels of a part of the game's picture, read through a screen map.
inline std::vector<unsigned char> Crop(const TScreenShot& s, const ScreenMap& m, int x0, int y0, int x1, int y1) {
  std::vector<unsigned char> out;
  for (int y = m.Y(y0); y <= m.Y(y1); ++y) {
    for (int x = m.X(x0); x <= m.X(x1); ++x) out.insert(out.end(), s.At(x, y), s.At(x, y) + 3);
  }
  return out;
}

// How much of the game's picture two screens show alike (each through its
// own map), from every 8th pixel both ways; scaling blurs a little.
inline double Likeness(const TScreenShot& a, const ScreenMap& ma, const TScreenShot& b, const ScreenMap& mb) {
  int near = 0, samples = 0;
  for (int y = 0; y < 768; y += 8) {
    for (int x = 0; x < 1024; x += 8) {
      ++samples;
      const unsigned char* want = b.At(mb.X(x), mb.Y(y));
      near += Near(a.At(ma.X(x), ma.Y(y)), want[0], want[1], want[2], 48);
    }
  }
  return static_cast<double>(near) / samples;
}

// The side panel's time box, and the message line.
inline std::vector<unsigned char> TimeBox(const ScreenMap& m) { return Crop(GrabScreen(), m, 750, 590, 920, 628); }
inline int WhiteInMessageLine(const ScreenMap& m) {
  return CountColour(GrabScreen(), m.X(100), m.Y(680), m.X(590), m.Y(720), 255, 255, 255, 30);
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    char pattern[] = "/tmp/quillory-e2e-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    home = pattern;
    err = home / "stderr.txt";
    scores = home / "Velmarch" / "Quillory demo" / "scores.dat";
  }
  void TearDown() override {
    if (pid) WaitExit(pid, 0);
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  void Start(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {},
             const std::string& exe = QUILLORY_EXE) {
    env["XDG_DATA_HOME"] = home.string();
    if (!env.count("HOME")) env["HOME"] = home.string();
    if (!env.count("XDG_CONFIG_HOME")) env["XDG_CONFIG_HOME"] = (home / "config").string();
    if (!env.count("ALSOFT_DRIVERS")) env["ALSOFT_DRIVERS"] = "null";
    args.insert(args.begin(), exe);
    pid = Spawn(args, env, err.string());
    ASSERT_NE(pid, 0);
  }
  // Waits for the title screen with the keyboard on it.
  void StartToTitle(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {}) {
    Start(std::move(args), std::move(env));
    window = FindTopLevelWindow("Quillory demo", 10000);
    ASSERT_NE(window, 0u) << "no window";
    ASSERT_TRUE(WaitForTable(true, screen)) << "no title screen";
    // The keyboard comes a moment after the window, and its arrival clears
    // the keys: wait for it and for the program to have seen it.
    for (int waited = 0; !HasFocus(window) && waited < 10000; waited += 20) Pause(20);
    ASSERT_TRUE(HasFocus(window)) << "no keyboard";
    ASSERT_TRUE(AwaitFrames(window, 3, 10000));
  }
  // Input goes in one step at a time: each is read before the next is sent,
  // however slowly the frames come (two keys read in one frame act otherwise).
  void Step(std::vector<std::string> xdo, int frames = 3) {
    ASSERT_TRUE(Xdo(std::move(xdo)));
    ASSERT_TRUE(AwaitFrames(window, frames, 10000)) << "the program stopped drawing";
  }
  void Key(const std::string& key) { Step({"key", key}); }
  // A key that ends the program: no frames follow it.
  void LastKey(const std::string& key) { ASSERT_TRUE(Xdo({"key", key})); }
  int Exit(int timeoutMs = 10000) {
    const int status = WaitExit(pid, timeoutMs);
    pid = 0;
    return status;
  }
  std::string Stderr() const {
    const Bytes b = ReadFile(err);
    return {b.begin(), b.end()};
  }

  fs::path home, err, scores;
  ScreenMap screen;  // where the program's picture is expected at start
  pid_t pid = 0;
  unsigned long window = 0;
};

// The board the program deals from a seed, and pairs on it away from the
// bonus that comes up on the game's first frame.
inline std::vector<std::pair<MySquare, MySquare>> PairsFor(int seed, int count) {
  SeedRandom(seed);
  ResetGameState();
  game.level = 1;
  BeginGame();
  SpawnBonus();
  const MySquare bonus = game.bonusKind != 0 ? BonusSquare(game.bonusKind) : MySquare{-1, -1};
  std::vector<std::pair<MySquare, MySquare>> pairs;
  for (int n = 1; n <= 32 && static_cast<int>(pairs.size()) < count; ++n) {
    std::vector<MySquare> at;
    for (int i = 0; i < BOARD_SQUARES; ++i)
      if (BoardAt(i % 8, i / 8) == n) at.push_back({i % 8, i / 8});
    if (at.size() == 2 && !(at[0] == bonus) && !(at[1] == bonus)) pairs.emplace_back(at[0], at[1]);
  }
  return pairs;
}
inline std::pair<MySquare, MySquare> PairFor(int seed) { return PairsFor(seed, 1).at(0); }

inline std::vector<std::string> ClickOn(MySquare s) {
  return {"mousemove", std::to_string(45 + 75 * s.x + 37), std::to_string(36 + 75 * s.y + 37), "click", "1"};
}

}  // namespace programtest
