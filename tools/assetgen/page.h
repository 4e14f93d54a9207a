// The game's own page, opened by the menu's web entry: what the game is, how
// it is played, its credits and the fonts' licences, from the same texts the
// game shows. One HTML file with nothing to fetch, so it opens without a
// network.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct PageFont {
  std::string describe;  // the font, its maker and licence
  std::string licence;   // the licence file, relative to the page
};

std::string GamePage(const std::vector<std::string>& instructions, const std::vector<PageFont>& fonts);

}  // namespace assetgen
