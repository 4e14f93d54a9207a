/*
 * Keeps a process-wide, mutex-guarded map from names, with backslashes turned into slashes, to
 * embedded byte ranges. A later registration under the same name replaces the earlier one, and a
 * lookup wraps the found range in a read-only bank.
 */
#include "engine/system/incbin.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/system/bank.h"

namespace {

struct Embedded {
  const void* data;
  int64_t size;
};

struct FileRegistry {
  std::mutex lock;
  std::map<std::string, Embedded> files;
};

FileRegistry& Files() {
  // Built on first call, so registrations made during other files' static initialisation find it
  // ready.
  static FileRegistry registry;
  return registry;
}

std::string Normalised(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

void RegisterIncbin(const std::string& name, const void* data, int64_t size) {
  // A negative size, or null data with bytes, is dropped without notice.
  if (size < 0 || (!data && size > 0)) return;
  FileRegistry& r = Files();
  std::lock_guard<std::mutex> hold(r.lock);
  r.files[Normalised(name)] = Embedded{data, size};
}

std::shared_ptr<TBank> IncbinBank(const std::string& name) {
  FileRegistry& r = Files();
  std::lock_guard<std::mutex> hold(r.lock);
  const auto it = r.files.find(Normalised(name));
  if (it == r.files.end()) return nullptr;
  return TBank::CreateReadOnly(it->second.data, it->second.size);
}
