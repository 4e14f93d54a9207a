// Texts the game shows in more than one place: the credits panel and the
// game's own page say the same.
#pragma once

namespace assetgen {

constexpr const char* kCreditsTitle = "Quillory demo, a game by Velmarch";
constexpr const char* kCreditsMaking[] = {
    "Every picture, the music and the sounds are made",
    "by the game's own asset tool, from code alone.",
};
constexpr const char* kCreditsFontsHeading = "Fonts, from Debian's free font packages";

struct CreditLine {
  const char* name;
  const char* licence;
};
constexpr CreditLine kCreditFonts[] = {
    {"Comic Neue Bold, Craig Rozynski", "SIL OFL 1.1"},
    {"Glass TTY VT220, Viacheslav Slavinsky", "Unlicense"},
    {"Goudy Bookletter 1911, Barry Schwartz", "public domain"},
    {"Cabin, Pablo Impallari", "SIL OFL 1.1"},
    {"League Spartan, The League of Moveable Type", "SIL OFL 1.1"},
};
constexpr const char* kCreditsLicences = "Their licences are in the licenses folder beside the game.";

}  // namespace assetgen
