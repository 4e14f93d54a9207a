// The five font files and the instruction text: every text the game draws
// has its glyphs in its font and fits the place the game gives it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/assets/decode.h"

namespace assettest {
namespace {

// A face opened the way the game's image fonts open it.
class Face {
 public:
  Face(const std::string& file, int px) {
    FT_Init_FreeType(&lib_);
    ok_ = FT_New_Face(lib_, (ProgramDir() + "/" + file).c_str(), 0, &face_) == 0 &&
          FT_IS_SCALABLE(face_) && FT_Set_Pixel_Sizes(face_, 0, px) == 0;
  }
  ~Face() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  bool ok() const { return ok_; }
  // Characters the font lacks are skipped by the game: report them.
  std::string Missing(const std::string& text) const {
    std::string missing;
    for (unsigned char c : text) {
      if (c != ' ' && FT_Get_Char_Index(face_, c) == 0) missing += static_cast<char>(c);
    }
    return missing;
  }
  // Whole-pixel advances of rendered glyphs, as the game measures text.
  int Width(const std::string& text) const {
    int w = 0;
    for (unsigned char c : text) {
      FT_UInt i = FT_Get_Char_Index(face_, c);
      if (i == 0 || FT_Load_Glyph(face_, i, FT_LOAD_RENDER) != 0) continue;
      w += static_cast<int>(face_->glyph->advance.x >> 6);
    }
    return w;
  }
  int Height() const { return static_cast<int>(face_->size->metrics.height >> 6); }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

struct Fit {
  const char* font;
  int px;
  int room;  // pixels across the text gets
  std::vector<std::string> texts;
};

std::vector<Fit> Fits() {
  std::vector<std::string> numbers;
  for (int i = 1; i <= 32; ++i) numbers.push_back(std::to_string(i));
  return {
      // Numbers sit in the 65-pixel window of a 75-pixel square.
      {"Mishmash BRK.ttf", 20, 65, numbers},
      {"Mishmash BRK.ttf", 28, 376,
       {"Score", "99999", "Level  1", "Level", "Mistakes  25", "Marks 20", "Password", "Numbers Shown",
        "Yes", "No", "Time", "20:00", "Time Out"}},
      {"Mishmash BRK.ttf", 20, 376, {"---"}},
      // Hiscore names from x 388 and scores from x 588.
      {"Mishmash BRK.ttf", 18, 195,
       {"Varnel", "Tobrin", "Ostrailen", "Dembly", "Hurlo", "Feskin", "Yorrel", "Lintorpe", "100"}},
      {"Anleterre Book.ttf", 56, 1024, {"Are you sure you want to restore the hiscores?"}},
      // The status line's 500-pixel band.
      {"Cabin-Regular-TTF.ttf", 22, 500,
       {"Game Over", "Square selected, select another square", "Showing Numbers", "Bonus clicked!",
        "Two squares selected, no pair", "Two squares selected, it's a pair!",
        "Showing numbers -- can't mark now!", "No marks left!", "Square marked",
        "These squares can't be marked!", "?-bonus: When clicked, shows one number",
        "4-bonus: Shows 4 squares, if possible", "Bonus: Shows individual numbers",
        "Row bonus: Show 7 squares, if possible", "Col bonus: Show 7 squares, if possible",
        "M-bonus: Decreases mistakes value", "Pair bonus: Finds a pair for selected square",
        "Demo finished!", "Paused"}},
      {"Glametrix.otf", 30, 1024,
       {"Press M for Menu", "Press Return to Begin", "(c) 2026 Velmarch. All rights reserved."}},
  };
}

TEST(Fonts, EveryTextHasItsGlyphsAndFitsItsPlace) {
  for (const Fit& fit : Fits()) {
    Face face(fit.font, fit.px);
    ASSERT_TRUE(face.ok()) << fit.font << " does not open as a scalable font";
    for (const std::string& t : fit.texts) {
      SCOPED_TRACE(std::string(fit.font) + " at " + std::to_string(fit.px) + ": " + t);
      EXPECT_EQ(face.Missing(t), "");
      EXPECT_LE(face.Width(t), fit.room);
      EXPECT_GT(face.Width(t), 0);
    }
  }
}

// The instructions panel holds 24 rows of 16 pixels, text from x 164 to
// the panel's inner edge at 860.
TEST(Instructions, FitThePanelInTheInstructionsFont) {
  std::vector<std::string> lines = InstructionLines();
  ASSERT_GE(lines.size(), 10u);
  EXPECT_LE(lines.size(), 24u);
  Face face("MODENINE.TTF", 16);
  ASSERT_TRUE(face.ok());
  EXPECT_LE(face.Height(), 18);
  for (const std::string& l : lines) {
    SCOPED_TRACE(l);
    for (unsigned char c : l) EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(c);
    EXPECT_EQ(face.Missing(l), "");
    EXPECT_LE(face.Width(l), 696);
  }
}

TEST(Instructions, CoverEveryControl) {
  std::string all;
  for (const std::string& l : InstructionLines()) all += l + "\n";
  for (const char* topic : {"Left-click", "right-click", "Space", "P pauses", "Esc", "BONUSES", "MARKS",
                            "SCORE", "20 minutes", "25 mistakes", "arrow keys", "Return clicks", "M marks",
                            "F11", "Alt+Return", "F2", "F3"}) {
    EXPECT_NE(all.find(topic), std::string::npos) << topic;
  }
}

// The page the menu's web entry opens: the game's own texts, every font's
// licence beside it, and nothing that would need a network.
TEST(GamePage, TellsTheGameItsControlsAndCreditsWithoutANetwork) {
  const std::vector<uint8_t> bytes = ReadBytes(ProgramDir() + "/web/index.html");
  const std::string page(bytes.begin(), bytes.end());
  ASSERT_FALSE(page.empty());
  const auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
  };
  for (const std::string& l : InstructionLines()) EXPECT_NE(page.find(escaped(l)), std::string::npos) << l;
  for (const char* credit : {"Quillory demo, a game by Velmarch", "Comic Neue Bold", "League Spartan"}) {
    EXPECT_NE(page.find(credit), std::string::npos) << credit;
  }
  for (const char* pkg : {"fonts-comic-neue", "fonts-glasstty", "fonts-goudybookletter", "fonts-cabin",
                          "fonts-league-spartan"}) {
    const std::string link = std::string("href=\"../licenses/") + pkg + ".txt\"";
    EXPECT_NE(page.find(link), std::string::npos) << link;
    EXPECT_FALSE(ReadBytes(ProgramDir() + "/licenses/" + pkg + ".txt").empty()) << pkg;
  }
  for (const char* remote : {"http:", "https:", "src=", "@import", "url("}) {
    EXPECT_EQ(page.find(remote), std::string::npos) << remote;
  }
}

TEST(Licences, EveryFontPackageHasItsCopyright) {
  std::vector<uint8_t> readme = ReadBytes(ProgramDir() + "/licenses/README.txt");
  std::string text(readme.begin(), readme.end());
  for (const char* pkg : {"fonts-comic-neue", "fonts-glasstty", "fonts-goudybookletter", "fonts-cabin",
                          "fonts-league-spartan"}) {
    SCOPED_TRACE(pkg);
    std::vector<uint8_t> copyright = ReadBytes(ProgramDir() + "/licenses/" + pkg + ".txt");
    EXPECT_GT(copyright.size(), 200u);
    EXPECT_NE(text.find(pkg), std::string::npos);
  }
  for (const char* font : {"Mishmash BRK.ttf", "MODENINE.TTF", "Anleterre Book.ttf", "Cabin-Regular-TTF.ttf",
                           "Glametrix.otf"}) {
    EXPECT_NE(text.find(font), std::string::npos) << font;
  }
}

}  // namespace
}  // namespace assettest
