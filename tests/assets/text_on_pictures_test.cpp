// Texts the game draws over its pictures, rendered glyph by glyph the way
// the image fonts place them: every inked pixel must land on the picture's
// plain fill, clear of rims, ornaments and transparent corners, with enough
// contrast to read.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/assets/decode.h"

namespace assettest {
namespace {

// A picture and the screen position of its top-left pixel; Measure subtracts x and y from each
// inked screen pixel to find the picture pixel under it.
struct Placed {
  std::string picture;  // program-folder file, or an archive record name
  int x, y;             // where the game draws it
};

// One string drawn with one pen; y is the top of the line, and ForEachInk adds the font's ascender
// to reach the baseline.
struct Line {
  std::string text;
  int x, y;  // pen: left end and top of the line
};

// Tallies for one line, filled by Measure; worst stays at 100 only when no inked pixel lands on an
// opaque picture pixel.
struct Ink {
  int pixels = 0;     // inked pixels (coverage of half or more)
  int off_panel = 0;  // of them over a pixel that is not fully opaque
  double worst = 100; // lowest contrast between the text colour and the picture under it
  int worst_x = 0, worst_y = 0;  // screen pixel of the lowest contrast
};

// Owns one FreeType library and one face set to a pixel size; Width and ForEachInk walk the text
// the same way, so a line centred with Width is placed exactly as it is inked.
class Font {
 public:
  Font(const std::string& file, int px) {
    FT_Init_FreeType(&lib_);
    // ok_ is true only when the face opens and takes the size; ascend_ is read only then.
    ok_ = FT_New_Face(lib_, (ProgramDir() + "/" + file).c_str(), 0, &face_) == 0 &&
          FT_Set_Pixel_Sizes(face_, 0, px) == 0;
    // The ascender is in 26.6 fixed point, so shifting by 6 keeps whole pixels: 1216 becomes 19.
    if (ok_) ascend_ = static_cast<int>(face_->size->metrics.ascender >> 6);
  }
  ~Font() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  bool ok() const { return ok_; }
  // Sums the glyph advances; a byte with no glyph (index 0) or one that fails to render adds
  // nothing, the same skip ForEachInk makes. Bytes are read as unsigned, so codes above 127 stay
  // positive.
  int Width(const std::string& t) const {
    int w = 0;
    for (unsigned char c : t) {
      FT_UInt i = FT_Get_Char_Index(face_, c);
      if (i == 0 || FT_Load_Glyph(face_, i, FT_LOAD_RENDER) != 0) continue;
      w += static_cast<int>(face_->glyph->advance.x >> 6);
    }
    return w;
  }
  // Calls f(x, y) for every screen pixel the line inks.
  template <typename F>
  void ForEachInk(const Line& l, F f) const {
    // The pen starts at the left end of the line and moves right by each glyph's advance.
    int pen = l.x;
    for (unsigned char c : l.text) {
      FT_UInt i = FT_Get_Char_Index(face_, c);
      if (i == 0 || FT_Load_Glyph(face_, i, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face_->glyph;
      const FT_Bitmap& bm = g->bitmap;
      // Rows are addressed by pitch, not width, because a bitmap row can be wider in memory than
      // its visible pixels.
      for (unsigned r = 0; r < bm.rows; ++r) {
        for (unsigned k = 0; k < bm.width; ++k) {
          // Coverage of 128 or more counts as ink. Screen x is the pen plus the glyph's left
          // bearing plus the column. Screen y is the line top plus the ascender (the baseline)
          // minus bitmap_top plus the row: with top 260, ascender 13 and bitmap_top 10, row 0
          // lands at 263.
          if (bm.buffer[r * bm.pitch + k] >= 128) f(pen + g->bitmap_left + static_cast<int>(k), l.y + ascend_ - g->bitmap_top + static_cast<int>(r));
        }
      }
      // The advance is added after the glyph is inked, so bitmap_left is measured from the pen as
      // it stood before this glyph.
      pen += static_cast<int>(g->advance.x >> 6);
    }
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
  // Pixels from the top of a line down to its baseline.
  int ascend_ = 0;
};

// A name with a slash is read as a file under the program folder; any other name is looked up
// among the archive's records by exact name. A default Image is returned when no record matches.
Image LoadPicture(const std::string& name) {
  if (name.find('/') != std::string::npos) return DecodePicture(name, ReadBytes(ProgramDir() + "/" + name));
  Archive a = ReadArchive(ReadBytes(ProgramDir() + "/data/qyv2demo.dat"), 4);
  for (const ArchiveRecord& r : a.records) {
    if (r.name == name) return DecodePicture(name, r.data);
  }
  return Image{};
}

// Every inked pixel is counted. Pixels that fall outside the picture or over a pixel whose alpha
// is not 255 are counted as off the panel and not compared. The rest are compared by luminance
// with the text colour, keeping the lowest contrast and its screen position.
Ink Measure(const Image& img, const Placed& at, const Font& font, const Line& line, int r, int g, int b) {
  Ink ink;
  const double text = Luminance(r, g, b);
  font.ForEachInk(line, [&](int sx, int sy) {
    ++ink.pixels;
    const int x = sx - at.x, y = sy - at.y;
    // The bounds are tested before At, so At is reached only for pixels inside the picture.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height || img.At(x, y)[3] != 255) {
      ++ink.off_panel;
      return;
    }
    const uint8_t* p = img.At(x, y);
    const double contrast = Contrast(Luminance(p[0], p[1], p[2]), text);
    if (contrast < ink.worst) {
      ink.worst = contrast;
      ink.worst_x = sx;
      ink.worst_y = sy;
    }
  });
  return ink;
}

// One picture, one font at one pixel size and one colour, and every line drawn with them over that
// picture.
struct Case {
  const char* what;
  Placed under;
  const char* font;
  int px;
  int r, g, b;
  std::vector<Line> lines;
};


std::vector<Case> Cases() {
  std::vector<Case> out;
  {
    // Instruction line i is drawn at x 164 and y 260 + 16·i, one 16 px font height apart: the
    // third line, i = 2, sits at 292.
    Case c{"instruction lines", {"gfx/instructions.png", 157, 254}, "MODENINE.TTF", 16, 240, 100, 240, {}};
    std::vector<std::string> lines = InstructionLines();
    for (size_t i = 0; i < lines.size(); ++i) c.lines.push_back({lines[i], 164, 260 + 16 * static_cast<int>(i)});
    out.push_back(c);
  }
  {
    const char* messages[] = {
        "Game Over", "Square selected, select another square", "Showing Numbers", "Bonus clicked!",
        "Two squares selected, no pair", "Two squares selected, it's a pair!",
        "Showing numbers -- can't mark now!", "No marks left!", "Square marked", "These squares can't be marked!",
        "?-bonus: When clicked, shows one number", "4-bonus: Shows 4 squares, if possible",
        "Bonus: Shows individual numbers", "Row bonus: Show 7 squares, if possible",
        "Col bonus: Show 7 squares, if possible", "M-bonus: Decreases mistakes value",
        "Pair bonus: Finds a pair for selected square", "Demo finished!"};
    // This Font only measures widths for centring; the test loop opens the face again and checks
    // ok() there.
    Font f("Cabin-Regular-TTF.ttf", 22);
    Case c{"status line", {"gfx/message frame.png", 95, 650}, "Cabin-Regular-TTF.ttf", 22, 240, 240, 0, {}};
    // Each message is centred in a 500 px span starting at x 95: a 200 px message starts at 95 +
    // 150 = 245. The division truncates, so an odd leftover pixel goes to the right.
    for (const char* m : messages) c.lines.push_back({m, 95 + (500 - f.Width(m)) / 2, 685});
    out.push_back(c);
    out.push_back({"pause", {"gfx/message frame.png", 95, 650}, "Cabin-Regular-TTF.ttf", 22, 255, 255, 255,
                   {{"Paused", 95 + (500 - f.Width("Paused")) / 2, 685}}});
  }
  {
    // Eight rows of a name at x 388 and a score at x 588, 30 px apart from y 180.
    const char* names[] = {"Varnel", "Tobrin", "Ostrailen", "Dembly", "Hurlo", "Feskin", "Yorrel", "Lintorpe"};
    Case c{"hiscore rows", {"startscreen.jpg", 0, 0}, "Mishmash BRK.ttf", 18, 180, 80, 220, {}};
    for (int i = 0; i < 8; ++i) {
      c.lines.push_back({names[i], 388, 180 + 30 * i});
      c.lines.push_back({"99999", 588, 180 + 30 * i});
    }
    out.push_back(c);
  }
  {
    Font f("Glametrix.otf", 30);
    // Centres t across the full 1024 px width, using the 30 px face that the cases below are drawn
    // with.
    auto centred = [&f](const char* t, int y) { return Line{t, (1024 - f.Width(t)) / 2, y}; };
    out.push_back({"menu prompt", {"startscreen.jpg", 0, 0}, "Glametrix.otf", 30, 80, 240, 80, {centred("Press M for Menu", 674)}});
    out.push_back({"begin prompt", {"startscreen.jpg", 0, 0}, "Glametrix.otf", 30, 240, 240, 100,
                   {centred("Press Return to Begin", 700)}});
  }
  {
    Font f("Anleterre Book.ttf", 56);
    const char* q = "Are you sure you want to restore the hiscores?";
    out.push_back({"restore question", {"startscreen.jpg", 0, 0}, "Anleterre Book.ttf", 56, 180, 60, 40,
                   {{q, (1024 - f.Width(q)) / 2, 440}}});
  }
  {
    Font f("Mishmash BRK.ttf", 28);
    Case c{"side panel", {"gfx/bg.jpg", 0, 0}, "Mishmash BRK.ttf", 28, 200, 100, 220, {}};
    // Each text is paired with its y. Several share a row (Yes and No at 472, 20:00 and Time Out
    // at 592), and each is checked on its own.
    const std::pair<const char*, int> texts[] = {
        {"Score", 40}, {"99999", 88}, {"Level  1", 144}, {"Mistakes  25", 200}, {"Marks 20", 256},
        {"Password", 312}, {"Numbers Shown", 424}, {"Yes", 472}, {"No", 472}, {"Time", 536},
        {"20:00", 592}, {"Time Out", 592}};
    // Centred in the 376 px panel that starts at x 648.
    for (auto [t, y] : texts) c.lines.push_back({t, 648 + (376 - f.Width(t)) / 2, y});
    out.push_back(c);
    // The password needs its own Font because it is drawn at 20 px, not 28.
    Font p("Mishmash BRK.ttf", 20);
    out.push_back({"password", {"gfx/bg.jpg", 0, 0}, "Mishmash BRK.ttf", 20, 200, 100, 220,
                   {{"---", 648 + (376 - p.Width("---")) / 2, 368}}});
  }
  return out;
}

// An ASSERT inside the loop ends the whole test at the first picture or font that cannot be
// opened, so later cases are not run.
TEST(TextOnPictures, EveryTextLandsOnPlainReadableFill) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Image img = LoadPicture(c.under.picture);
    ASSERT_GT(img.width, 0) << c.under.picture;
    Font font(c.font, c.px);
    ASSERT_TRUE(font.ok()) << c.font;
    for (const Line& l : c.lines) {
      // Empty lines are skipped because they ink nothing and would fail the pixel count.
      if (l.text.empty()) continue;
      Ink ink = Measure(img, c.under, font, l, c.r, c.g, c.b);
      EXPECT_GT(ink.pixels, 0) << l.text;
      EXPECT_EQ(ink.off_panel, 0) << l.text;
      EXPECT_GE(ink.worst, 3.0) << l.text << " at (" << ink.worst_x << ", " << ink.worst_y << ")";
    }
  }
}

}  // namespace
}  // namespace assettest
