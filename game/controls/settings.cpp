#include "game/controls/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "engine/system/files.h"
#include "engine/system/stream.h"

namespace {

// The game writes about sixty bytes; a file larger than this was not written
// by it, and reading only this much keeps a huge one from being taken in whole.
constexpr int64_t kMaxSettingsBytes = 64 * 1024;
constexpr size_t kMaxLineBytes = 1024;
// Longer keys and values are cut in the problem line on stderr.
constexpr size_t kMaxQuotedBytes = 40;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Well-formed UTF-8 without control bytes other than a tab. Broken UTF-8
// decodes to U+FFFD, so only well-formed bytes come back as they went.
bool IsText(std::string_view line) {
  for (unsigned char c : line)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  const std::string bytes(line);
  return TextToUtf8(Utf8ToText(bytes)) == bytes;
}

// For the problem line; the text is whole UTF-8 already, so a cut backs up to
// the start of a character.
std::string Quoted(std::string_view s) {
  size_t cut = s.size();
  if (cut > kMaxQuotedBytes) {
    cut = kMaxQuotedBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  }
  // Built by appending: GCC 12 sees a false overlap in "literal" + string.
  std::string out = "\"";
  out.append(s.substr(0, cut));
  if (cut < s.size()) out += "...";
  out += '"';
  return out;
}

std::optional<bool> ParseSwitch(std::string_view value) {
  const std::string v = Lower(value);
  if (v == "on" || v == "yes" || v == "true" || v == "1") return true;
  if (v == "off" || v == "no" || v == "false" || v == "0") return false;
  return std::nullopt;
}

bool* Field(TSettings& settings, const std::string& key) {
  if (key == "music") return &settings.music;
  if (key == "effects") return &settings.effects;
  if (key == "fullscreen") return &settings.fullScreen;
  return nullptr;
}

// The path as one line of stderr: control bytes in it would break the line.
std::string Printable(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// "" when the file is missing or was read and understood, else its problem;
// settings gets whatever could be read.
std::string ReadSettingsFile(const std::string& path, TSettings& settings) {
  // Always a file, never a "proto::" address.
  std::shared_ptr<TCStream> file = TCStream::OpenFile(path, true, false);
  if (!file) {
    const int err = errno;
    if (PathKind(path) == 2) return "a folder is in its place";
    if (err == ENOENT) return {};
    return std::string("cannot be opened (") + std::strerror(err) + ")";
  }
  const int64_t size = file->Size();
  const std::string bytes = ReadUpTo(*file, kMaxSettingsBytes);
  file->Close();
  if (static_cast<int64_t>(bytes.size()) < std::clamp<int64_t>(size, 0, kMaxSettingsBytes)) {
    return "cannot be read whole";
  }
  if (size > kMaxSettingsBytes) {
    // The last line read may be cut short, and a cut value can read as another
    // ("off" of "offset"): only the whole lines count.
    const size_t end = bytes.rfind('\n');
    ParseSettings(std::string_view(bytes).substr(0, end == std::string::npos ? 0 : end + 1), settings);
    return "larger than 64 KiB; only its first 64 KiB were read";
  }
  return ParseSettings(bytes, settings);
}

}  // namespace

std::string SettingsFilePath() {
  std::string home = GetUserConfigDir();
  if (home.empty()) return {};
  // A config home of "/" must not give "//Velmarch", which reads as a network path.
  while (!home.empty() && home.back() == '/') home.pop_back();
  return home + "/Velmarch/Quillory demo/settings.ini";
}

std::string ParseSettings(std::string_view text, TSettings& settings) {
  std::string first;
  size_t lineNumber = 0;
  const auto problem = [&](const std::string& what) {
    if (first.empty()) first = "line " + std::to_string(lineNumber) + ": " + what;
  };
  // A byte order mark some editors put at the start.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineBytes) {
      problem("longer than " + std::to_string(kMaxLineBytes) + " bytes");
      continue;
    }
    if (!IsText(line)) {
      problem("not text");
      continue;
    }
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problem("no \"=\" in " + Quoted(line));
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    bool* field = Field(settings, Lower(key));
    if (!field) {
      problem("unknown key " + Quoted(key));
      continue;
    }
    const std::optional<bool> on = ParseSwitch(value);
    if (!on) {
      problem("bad value " + Quoted(value) + " for " + Lower(key));
      continue;
    }
    *field = *on;
  }
  return first;
}

std::string FormatSettings(const TSettings& settings) {
  const auto onOff = [](bool on) { return on ? "on\n" : "off\n"; };
  return std::string("# Quillory demo settings\n") + "music = " + onOff(settings.music) +
         "effects = " + onOff(settings.effects) + "fullscreen = " + onOff(settings.fullScreen);
}

TSettings LoadSettings() {
  TSettings settings;
  const std::string path = SettingsFilePath();
  if (path.empty()) return settings;
  std::string problem;
  try {
    problem = ReadSettingsFile(path, settings);
  } catch (const std::exception&) {
    // Settings are never worth stopping the game for.
    settings = TSettings{};
    problem = "cannot be read";
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "quillory: settings file %s: %s; using the defaults for what could not be read\n",
                 Printable(path).c_str(), problem.c_str());
  }
  return settings;
}

bool SaveSettings(const TSettings& settings) {
  const std::string path = SettingsFilePath();
  if (path.empty()) {
    std::fprintf(stderr, "quillory: cannot save the settings: no home folder is known\n");
    return false;
  }
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolder(folder, 1)) {
    std::fprintf(stderr, "quillory: cannot save the settings file %s: its folder cannot be made\n",
                 Printable(path).c_str());
    return false;
  }
  if (!ReplaceFileContents(path, FormatSettings(settings))) {
    const int err = errno;
    std::fprintf(stderr, "quillory: cannot save the settings file %s: %s\n", Printable(path).c_str(),
                 std::strerror(err));
    return false;
  }
  return true;
}
