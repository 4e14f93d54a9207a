// The player's settings and the small text file that keeps them between runs:
//
//   # Quillory demo settings
//   music = on
//   effects = on
//   fullscreen = on
//
// Blank lines and lines starting with "#" are skipped; spaces and tabs around
// keys and values do not count; keys are read in any case; a value is on or
// off (also yes / no, true / false, 1 / 0, in any case). LF or CRLF line ends.
#pragma once

#include <string>
#include <string_view>

// The player's settings, kept between runs.
struct TSettings {
  bool music = true;       // the music loop plays
  bool effects = true;     // the sound effects play
  bool fullScreen = true;  // full screen rather than a window
  bool operator==(const TSettings&) const = default;
};

// "<config home>/Velmarch/Quillory demo/settings.ini"; empty without a config home.
std::string SettingsFilePath();

// Reads text into settings, which holds the defaults or earlier values on
// entry. A line without "=", with an unknown key or value, longer than 1024
// bytes, or holding what is not text (a zero byte, other control bytes than a
// tab, broken UTF-8) is skipped and the other lines still count; of a key given
// twice the later line wins. "" when every line was understood, else the first
// problem, e.g. "line 3: unknown key \"volume\"".
std::string ParseSettings(std::string_view text, TSettings& settings);

// The file's text for these settings.
std::string FormatSettings(const TSettings& settings);

// The settings file read: the defaults for whatever is missing or cannot be
// read. Only the first 64 KiB of a larger file are read, and of those only the
// whole lines. One line on stderr when the file is there but cannot be read or
// is damaged; a missing file is silent. Never throws.
TSettings LoadSettings();

// Makes the file's folder when missing and replaces the file whole; one line
// on stderr and false when it cannot.
bool SaveSettings(const TSettings& settings);
