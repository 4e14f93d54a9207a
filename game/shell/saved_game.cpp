#include "game/shell/saved_game.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/system/files.h"
#include "engine/system/serialise.h"
#include "engine/system/stream.h"
#include "game/shell/hiscores.h"

namespace {

constexpr char kTypeName[] = "QuilloryDemoGame";
constexpr char kFileName[] = "saved-game.dat";
// The record is 120 bytes and two more a mark; a file many times that size
// was not written by the game, and is refused without being read whole.
constexpr int64_t kMaxFileBytes = 4096;

// What a level starts with, and what ends a game.
constexpr int kLevelMarks = 20;
constexpr int kMistakesThatEndAGame = 25;
constexpr int kLevelSeconds = 1200;
constexpr int kMaxScore = 1'000'000'000;
constexpr int kMaxPairBonuses = 7;
constexpr int kPairs = BOARD_SQUARES / 2;

class TSavedGameRecord : public TSerialisable {
 public:
  TSavedGame saved;
  // Set by reading instead of raising: ReadObject keeps no reason for a nullptr.
  std::string problem;

  std::string TypeName() const override { return kTypeName; }
  void WriteFields(TStream& s) const override {
    s.WriteInt(SAVED_GAME_VERSION);
    for (int v : {saved.level, saved.score, saved.mistakes, saved.marksLeft, saved.timeLeft,
                  saved.numbersShownUsed, saved.pairBonusCount})
      s.WriteInt(v);
    for (int square : saved.board) s.WriteByte(square);
    s.WriteInt(static_cast<int32_t>(saved.marks.size()));
    for (const auto& [column, row] : saved.marks) {
      s.WriteByte(column);
      s.WriteByte(row);
    }
  }
};

std::shared_ptr<TSerialisable> ReadRecord(TStream& s) {
  auto record = std::make_shared<TSavedGameRecord>();
  TSavedGame& g = record->saved;
  try {
    const int version = s.ReadInt();
    // A later version may lay out what follows differently: nothing more is read.
    if (version > SAVED_GAME_VERSION) {
      record->problem = "of a future version (" + std::to_string(version) + ")";
      return record;
    }
    if (version < 1) {
      record->problem = "not a saved game";
      return record;
    }
    for (int* v : {&g.level, &g.score, &g.mistakes, &g.marksLeft, &g.timeLeft, &g.numbersShownUsed,
                   &g.pairBonusCount})
      *v = s.ReadInt();
    for (int& square : g.board) square = s.ReadByte();
    const int count = s.ReadInt();
    if (count < 0 || count > BOARD_SQUARES) {
      record->problem = "mark count out of range (" + std::to_string(count) + ")";
      return record;
    }
    g.marks.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const int column = s.ReadByte();
      const int row = s.ReadByte();
      g.marks.emplace_back(column, row);
    }
  } catch (const TStreamReadException&) {
    record->problem = "cut short";
  }
  return record;
}

// On first use rather than at static initialisation, which the linker may
// drop from a static library.
void RegisterRecord() {
  static const bool registered = [] {
    RegisterObjectType(kTypeName, ReadRecord);
    return true;
  }();
  (void)registered;
}

// The record's type name as WriteObject puts it: its length, then its characters.
std::string RecordHeader() {
  std::string header(4, '\0');
  header[0] = static_cast<char>(sizeof kTypeName - 1);
  return header + kTypeName;
}

std::string OutOfRange(const char* what, int value) {
  return std::string(what) + " out of range (" + std::to_string(value) + ")";
}

std::string Square(int column, int row) {
  std::string text = "(";
  text += std::to_string(column);
  text += ", ";
  text += std::to_string(row);
  return text + ")";
}

std::optional<TSavedGame> Refused(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
  return std::nullopt;
}

// Renames from to to unless something is at to already; false with errno set.
bool RenameToFreeName(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse to replace: look first. Another copy of
  // the game would have to take the same name in between.
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

// The damaged file moved aside beside itself, kept for whoever wants to look:
// its new path, or empty with errno set.
std::string SetAside(const std::string& path) {
  for (int n = 0; n < 1000; ++n) {
    std::string target = path;
    if (n > 0) target += '.' + std::to_string(n);
    target += ".bad";
    if (RenameToFreeName(path, target)) return target;
    if (errno != EEXIST && errno != ENOTEMPTY) return {};
  }
  errno = EEXIST;
  return {};
}

void Say(const std::string& line) { std::fprintf(stderr, "quillory: %s\n", line.c_str()); }

void SetAsideAndSay(const std::string& path, const std::string& problem) {
  const std::string start = "cannot resume the saved game " + path + ": " + problem + "; ";
  const std::string target = SetAside(path);
  if (target.empty())
    Say(start + "it could not be set aside (" + std::strerror(errno) + ")");
  else
    Say(start + "it was set aside as " + target);
}

void SayNotAFile(const std::string& path) {
  Say("cannot resume the saved game " + path + ": not a regular file; it was left where it is");
}

std::optional<TSavedGame> Load() {
  const std::string path = SavedGameFilePath();
  if (path.empty()) return std::nullopt;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    // No saved game, which is the usual case.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    SetAsideAndSay(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    return std::nullopt;
  }
  // Checked before opening: opening a pipe would wait for a writer.
  if (!S_ISREG(st.st_mode)) {
    SayNotAFile(path);
    return std::nullopt;
  }
  std::shared_ptr<TCStream> file = TCStream::OpenFile(path, true, false);
  if (!file) {
    SetAsideAndSay(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    return std::nullopt;
  }
  // What was opened may have been swapped in after the look above.
  if (fstat(fileno(file->_cstream), &st) != 0 || !S_ISREG(st.st_mode)) {
    file->Close();
    SayNotAFile(path);
    return std::nullopt;
  }
  const int64_t size = file->Size();
  // One byte past the cap at most, whatever size the file had or comes to have.
  const std::string bytes = size > kMaxFileBytes ? std::string() : ReadUpTo(*file, kMaxFileBytes + 1);
  file->Close();
  if (size > kMaxFileBytes || static_cast<int64_t>(bytes.size()) > kMaxFileBytes) {
    const std::string amount =
        size > kMaxFileBytes ? std::to_string(size) : "over " + std::to_string(kMaxFileBytes);
    SetAsideAndSay(path, "too big for a saved game (" + amount + " bytes)");
    return std::nullopt;
  }
  std::string problem;
  std::optional<TSavedGame> saved = DecodeSavedGame(bytes, &problem);
  if (!saved) SetAsideAndSay(path, problem);
  return saved;
}

}  // namespace

std::string SavedGameFilePath() {
  const std::string folder = UserGameFolder();
  return folder.empty() ? std::string() : folder + kFileName;
}

std::string EncodeSavedGame(const TSavedGame& saved) {
  RegisterRecord();
  auto record = std::make_shared<TSavedGameRecord>();
  record->saved = saved;
  TMemoryStream out;
  out.WriteObject(record);
  return out.Bytes();
}

std::string CheckSavedGame(const TSavedGame& saved) {
  struct Count {
    const char* what;
    int value, low, high;
  };
  const Count counts[] = {
      {"level", saved.level, 1, 1},  // the demo has one level
      {"score", saved.score, 0, kMaxScore},
      {"mistakes", saved.mistakes, 0, kMistakesThatEndAGame - 1},
      {"marks left", saved.marksLeft, 0, kLevelMarks},
      {"time left", saved.timeLeft, 1, kLevelSeconds},
      {"numbers shown used", saved.numbersShownUsed, 0, 1},
      {"pair bonus count", saved.pairBonusCount, 0, kMaxPairBonuses},
  };
  for (const Count& c : counts)
    if (c.value < c.low || c.value > c.high) return OutOfRange(c.what, c.value);

  // Pairs still hidden, and squares whose pair was found (0).
  std::array<int, kPairs + 1> seen{};
  for (int i = 0; i < BOARD_SQUARES; ++i) {
    const int n = saved.board[i];
    if (n < 0 || n > kPairs)
      return "square " + Square(i % BOARD_SIZE, i / BOARD_SIZE) + " holds " + std::to_string(n);
    ++seen[n];
  }
  for (int n = 1; n <= kPairs; ++n)
    if (seen[n] != 0 && seen[n] != 2)
      return "number " + std::to_string(n) + " is on " + std::to_string(seen[n]) +
             (seen[n] == 1 ? " square" : " squares") + ", not 0 or 2";

  const size_t used = static_cast<size_t>(kLevelMarks - saved.marksLeft);
  if (saved.marks.size() > used)
    return "more marks (" + std::to_string(saved.marks.size()) + ") than were used (" +
           std::to_string(used) + ")";
  std::array<bool, BOARD_SQUARES> marked{};
  for (const auto& [column, row] : saved.marks) {
    if (column < 0 || column >= BOARD_SIZE || row < 0 || row >= BOARD_SIZE)
      return "mark off the board " + Square(column, row);
    const int i = column + BOARD_SIZE * row;
    if (saved.board[i] == 0) return "mark on a found pair " + Square(column, row);
    if (marked[i]) return "square " + Square(column, row) + " marked twice";
    marked[i] = true;
  }
  return {};
}

std::optional<TSavedGame> DecodeSavedGame(std::string_view bytes, std::string* problem) {
  RegisterRecord();
  if (bytes.empty()) return Refused(problem, "empty");
  // Only this record's reader sees the bytes, never another type's.
  const std::string header = RecordHeader();
  if (bytes.size() < header.size() && header.compare(0, bytes.size(), bytes) == 0)
    return Refused(problem, "cut short");
  if (bytes.substr(0, header.size()) != header) return Refused(problem, "not a saved game");

  TMemoryStream in{std::string(bytes)};
  const auto record = std::dynamic_pointer_cast<TSavedGameRecord>(in.ReadObject());
  if (!record) return Refused(problem, "not a saved game");
  if (!record->problem.empty()) return Refused(problem, record->problem);
  if (in.Pos() != in.Size()) return Refused(problem, "bytes after the game");
  std::string wrong = CheckSavedGame(record->saved);
  if (!wrong.empty()) return Refused(problem, std::move(wrong));
  if (problem) problem->clear();
  return std::move(record->saved);
}

std::optional<TSavedGame> LoadSavedGame() {
  try {
    return Load();
  } catch (...) {
    // Out of memory for a line of text: start a new game instead.
    return std::nullopt;
  }
}

bool WriteSavedGame(const TSavedGame& saved) {
  const std::string bytes = EncodeSavedGame(saved);
  const std::string folder = UserGameFolder();
  if (folder.empty()) {
    errno = ENOENT;
    return false;
  }
  errno = 0;
  if (!MakeFolder(folder, 1)) {
    // A file where a folder should be leaves no reason of the system's.
    if (errno == 0) errno = ENOTDIR;
    return false;
  }
  return ReplaceFileContents(folder + kFileName, bytes);
}

bool RemoveSavedGame() {
  const std::string path = SavedGameFilePath();
  // Without a per-user folder no game can have been saved.
  return path.empty() || RemoveFile(path) == 1;
}
