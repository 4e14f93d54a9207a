/*
 * Builds the stand-alone HTML page as one string: a fixed head with inline style and an
 * introduction, then the instruction lines inside a pre block, the credit texts, and a list of
 * fonts each linked to its licence file. Every piece of text that comes from outside the fixed
 * markup goes through Escaped before it is appended, so a < or & in an instruction line or a font
 * description cannot open a tag or an entity.
 */
#include "tools/assetgen/page.h"

#include "tools/assetgen/texts.h"

namespace assetgen {
namespace {

// Replaces the four characters that can end text or a quoted attribute value with entities and
// copies every other byte as it is, so multibyte UTF-8 passes through; e.g. "a < b & c" becomes "a
// &lt; b &amp; c".
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string GamePage(const std::vector<std::string>& instructions, const std::vector<PageFont>& fonts) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Quillory demo</title>\n"
      "<style>\n"
      "body { background: #1b1548; color: #f3ecd8; font-family: sans-serif; max-width: 52em;"
      " margin: 2em auto; padding: 0 1em; line-height: 1.5; }\n"
      "h1, h2 { color: #f2c86b; }\n"
      "pre { background: #2f2670; padding: 1em; overflow-x: auto; color: #f0a0f0; }\n"
      "a { color: #f2c86b; }\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<h1>Quillory demo</h1>\n"
      "<p>A single-player memory puzzle. An 8 &times; 8 board of face-down squares hides the numbers 1 to"
      " 32, each on two squares. Uncover two squares at a time: a pair scores and shows its piece of the"
      " level's picture, two different numbers count as a mistake. Bonuses come up on the board, squares"
      " can be marked, and every remaining number can be shown once per level. A level has 20 minutes;"
      " 25 mistakes or the end of the time lose the game. The best eight scores are kept.</p>\n"
      "<h2>How to play</h2>\n"
      "<pre>";
  // Each instruction keeps its own line inside pre, so the panel's column layout, such as the
  // indented bonus table, survives in the browser.
  for (const std::string& line : instructions) page += Escaped(line) + "\n";
  page +=
      "</pre>\n"
      "<h2>Credits</h2>\n"
      "<p>" + Escaped(kCreditsTitle) + ".</p>\n"
      "<p>" + Escaped(std::string(kCreditsMaking[0]) + " " + kCreditsMaking[1]) + "</p>\n"
      "<h2>" + Escaped(kCreditsFontsHeading) + "</h2>\n"
      "<ul>\n";
  for (const PageFont& f : fonts) {
    // The licence path is escaped as well because it sits inside a double-quoted href attribute.
    page += "<li>" + Escaped(f.describe) + " (<a href=\"" + Escaped(f.licence) + "\">licence</a>)</li>\n";
  }
  page +=
      "</ul>\n"
      "<p>" + Escaped(kCreditsLicences) + "</p>\n"
      "</body>\n"
      "</html>\n";
  return page;
}

}  // namespace assetgen
