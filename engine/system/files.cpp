#include "engine/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/system/text_stream.h"
#include "platform/posix.h"
#include "platform/text.h"

namespace {

// An embedded zero would make the system see a shorter, different path.
bool Usable(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

// Something is there, a dangling symbolic link included.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool IsRoot(const std::string& path) {
  if (path == "/") return true;
  // A network root: "//server/".
  if (path.size() > 3 && path.compare(0, 2, "//") == 0 && path.back() == '/' &&
      path.find('/', 2) == path.size() - 1)
    return true;
  return false;
}

}  // namespace

std::string NormalisePath(const std::string& path, bool folder) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.size() > 2 && p.compare(0, 2, "//") == 0 && p.find('/', 2) == std::string::npos) p += '/';
  // Linux has no drives: "C:name" is an ordinary relative name and stays as it is.
  if (folder) {
    while (p.size() > 1 && p.back() == '/' && !IsRoot(p)) p.pop_back();
  }
  return p;
}

int PathKind(const std::string& path) {
  const std::string p = NormalisePath(path);
  if (!Usable(p)) return 0;
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 2 : 1;
}

int MakeFolder(const std::string& path, int recurse) {
  if (!recurse) {
    const std::string p = NormalisePath(path, true);
    if (!Usable(p)) return 0;
    mkdir(p.c_str(), 0777);
    return PathKind(p) == 2 ? 1 : 0;
  }
  if (!Usable(NormalisePath(path))) return 0;
  const std::string full = AbsolutePath(path) + "/";
  // Each prefix up to a "/" names one folder of the chain.
  for (size_t slash = full.find('/', 1); slash != std::string::npos;
       slash = full.find('/', slash + 1)) {
    const std::string prefix = full.substr(0, slash);
    if (prefix.empty() || prefix.back() == '/') continue;
    switch (PathKind(prefix)) {
      case 2:
        break;
      case 0:
        mkdir(prefix.c_str(), 0777);
        if (PathKind(prefix) != 2) return 0;
        break;
      default:
        return 0;
    }
  }
  return 1;
}

int RemoveFile(const std::string& path) {
  const std::string p = NormalisePath(path, true);
  if (!Usable(p)) return 0;
  struct stat st {};
  // unlink never takes a folder; a symbolic link is removed itself.
  if (lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(p.c_str());
  return Exists(p) ? 0 : 1;
}

namespace {

// Empties the folder open as fd, then closes it. Everything is reached through
// the folder's descriptor and no link is followed, so nothing outside it is
// touched even when entries change under us. false when it cannot be listed.
bool EmptyFolder(int fd) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) EmptyFolder(sub);
      unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(fd, name.c_str(), 0);
    }
  }
  closedir(dir);
  return true;
}

}  // namespace

int RemoveFolder(const std::string& path, int recurse) {
  const std::string p = NormalisePath(path, true);
  if (!Usable(p)) return 0;
  if (recurse) {
    // Emptying the whole file system is never what a caller meant.
    if (IsRoot(p) || AbsolutePath(p) == "/") return 0;
    // What cannot be listed as a folder (nothing there, a file, a link) is a failure.
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    const int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !EmptyFolder(fd)) return 0;
  }
  rmdir(p.c_str());
  return Exists(p) ? 0 : 1;
}

int EnterFolder(const std::string& path) {
  const std::string p = NormalisePath(path, true);
  if (!Usable(p)) return 0;
  return chdir(p.c_str()) == 0 ? 1 : 0;
}

std::string CurrentFolder() {
  std::vector<char> buf(4096);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

std::string AbsolutePath(const std::string& path) {
  std::string p = NormalisePath(path);
  const bool absolute = !p.empty() && p[0] == '/';
  if (!absolute) {
    const std::string here = CurrentFolder();
    p = here.empty() ? p : here + "/" + p;
  }
  const bool rooted = !p.empty() && p[0] == '/';
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string seg = p.substr(start, end - start);
    if (seg == "..") {
      if (!segments.empty() && segments.back() != "..")
        segments.pop_back();
      else if (!rooted)
        segments.push_back(seg);  // above an unknown folder: keep it
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    start = end + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  return out.empty() ? "." : out;
}

namespace {

// The account's home folder from the user database, for when $HOME is not
// usable; "" for a home at the root, so that appending "/.config" gives no
// "//" network path. nullopt when the database does not know the account.
std::optional<std::string> AccountHome() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return std::nullopt;
  std::string dir = found->pw_dir;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string GetUserAppDir() {
  const std::string dir = platform::UserDataDir();
  if (!dir.empty()) return dir;
  const auto home = AccountHome();
  return home ? *home + "/.local/share" : std::string();
}

std::string GetUserConfigDir() {
  const std::string dir = platform::UserConfigDir();
  if (!dir.empty()) return dir;
  const auto home = AccountHome();
  return home ? *home + "/.config" : std::string();
}

std::string ProgramFolder() { return platform::ExecutableDir(); }

namespace {

// Writes every byte, going on after an interrupted or partial write.
bool WriteWhole(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;  // no progress and no reason given
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The process's umask, read without changing it: setting it to read it would
// give a file another thread makes meanwhile the wrong mode.
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned long mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %lo", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool SyncDescriptor(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A write killed between making its hidden file and the rename leaves that
// file behind: the prefix and the six letters or digits mkostemp chose. Every
// whole write removes them, and nothing else: another name, another length or
// a folder stays.
void RemoveLeftoverTemporaries(int folderFd, const std::string& prefix) {
  const int listFd = dup(folderFd);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return;
  }
  const auto plain = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  std::vector<std::string> leftovers;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(), plain))
      leftovers.push_back(name);
  }
  // unlinkat without AT_REMOVEDIR refuses a folder and removes a link itself.
  for (const std::string& name : leftovers) (void)unlinkat(folderFd, name.c_str(), 0);
  closedir(dir);
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::string p = NormalisePath(path);
  if (!Usable(p) || p.back() == '/') {
    errno = EINVAL;
    return false;
  }
  const size_t slash = p.rfind('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (name == "." || name == "..") {
    errno = EINVAL;
    return false;
  }
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  // Opened first: a folder that cannot be synced fails the write before anything changes.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return false;

  const std::string prefix = "." + name + ".tmp-";
  std::string temp = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  temp += prefix + "XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    close(folderFd);
    errno = err;
    return false;
  }
  // mkostemp makes the file private; it gets the mode any new file of the user would.
  bool ok = fchmod(fd, 0666 & ~CurrentUmask()) == 0 && WriteWhole(fd, bytes) && SyncDescriptor(fd);
  int err = errno;
  // Linux lets go of the descriptor even when close is interrupted, and the bytes are synced.
  if (close(fd) != 0 && ok && errno != EINTR) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), p.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    close(folderFd);
    errno = err;
    return false;
  }
  // Before the folder's sync, which makes the removals durable as well.
  RemoveLeftoverTemporaries(folderFd, prefix);
  // A file system that cannot sync folders says so with EINVAL; the file's own bytes are on disk then.
  const bool synced = SyncDescriptor(folderFd) || errno == EINVAL;
  err = errno;
  close(folderFd);
  errno = err;
  return synced;
}

std::u16string Utf8ToText(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  auto append = [&out](int32_t c) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  };
  TUtf8Decoder decoder;
  for (size_t i = 0; i < utf8.size();) {
    bool taken = true;
    const int32_t c = decoder.Feed(static_cast<unsigned char>(utf8[i]), taken);
    if (taken) ++i;
    if (c >= 0) append(c);
  }
  if (const int32_t c = decoder.Finish(); c >= 0) append(c);
  return out;
}

std::string TextToUtf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }
