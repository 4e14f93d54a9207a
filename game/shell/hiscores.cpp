#include "game/shell/hiscores.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/system/files.h"
#include "engine/system/stream.h"
#include "game/shell/game_state.h"

namespace {

// Names typed on the title screen are a few dozen characters; a table that
// does not fit in the first MiB of the file was not written by the game, and
// reading only that much keeps a huge file from being taken in whole.
constexpr int64_t kMaxScoresBytes = 1 << 20;

std::string EncodeTable() {
  std::string bytes;
  for (int i = 0; i < HISCORE_PLACES; ++i) {
    for (char16_t c : game.hiscoreNames[i]) bytes.push_back(static_cast<char>(c & 0xFF));
    bytes += "\r\n";
    const auto score = static_cast<uint32_t>(game.hiscoreScores[i]);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((score >> shift) & 0xFF));
  }
  return bytes;
}

}  // namespace

std::string UserGameFolder() {
  // Without a per-user folder the path would land in the root folder.
  const std::string appDir = GetUserAppDir();
  if (appDir.empty()) return {};
  return appDir + "/Velmarch/Quillory demo/";
}

std::string ScoresFilePath() {
  const std::string folder = UserGameFolder();
  return folder.empty() ? std::string() : folder + "scores.dat";
}

void RestoreDefaultHiscores() {
  game.hiscoreNames = game.defaultHiscoreNames;
  game.hiscoreScores = game.defaultHiscoreScores;
}

void LoadHiscores() {
  const std::string path = ScoresFilePath();
  // Always a file, never a "proto::" address.
  std::shared_ptr<TCStream> file = path.empty() ? nullptr : TCStream::OpenFile(path, true, false);
  if (!file) {
    RestoreDefaultHiscores();
    return;
  }
  TMemoryStream in(ReadUpTo(*file, kMaxScoresBytes));
  file->Close();

  std::array<std::u16string, HISCORE_PLACES> names;
  std::array<int, HISCORE_PLACES> scores{};
  try {
    for (int i = 0; i < HISCORE_PLACES; ++i) {
      names[i] = in.ReadLine();
      scores[i] = in.ReadInt();
    }
  } catch (const TStreamException&) {
    // A truncated file: none of it is kept, not even the entries before the cut.
    RestoreDefaultHiscores();
    return;
  }
  game.hiscoreNames = names;
  game.hiscoreScores = scores;
}

bool SaveHiscores() {
  const std::string path = ScoresFilePath();
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  // The new table goes to a hidden file of its own beside the old one and
  // replaces it only once it is whole, so a failure at any point keeps the
  // old table; the user's own files beside it are never touched.
  return ReplaceFileContents(path, EncodeTable());
}
