#include "engine/system/serialise.h"

#include <map>
#include <mutex>

#include "engine/system/stream.h"

namespace {

struct TypeRegistry {
  std::mutex lock;
  std::map<std::string, TObjectReader> readers;
};

// Made on first use: types register themselves during static initialisation.
TypeRegistry& Types() {
  static TypeRegistry registry;
  return registry;
}

bool NameAllowed(const std::u16string& name) {
  if (name.empty() || name.size() > OBJECT_TYPE_NAME_MAX) return false;
  for (char16_t c : name)
    if (c <= 32 || c > 126) return false;
  return true;
}

}  // namespace

void RegisterObjectType(const std::string& name, TObjectReader reader) {
  TypeRegistry& r = Types();
  std::lock_guard<std::mutex> hold(r.lock);
  r.readers[name] = std::move(reader);
}

// A record is the type name's length (an int), its characters, then the
// fields; a nullptr is the length 0.
void TStream::WriteObject(const std::shared_ptr<TSerialisable>& object) {
  if (!object) {
    WriteInt(0);
    return;
  }
  const std::string name = object->TypeName();
  const std::u16string wide(name.begin(), name.end());
  if (!NameAllowed(wide)) throw TStreamWriteException();
  WriteInt(static_cast<int32_t>(wide.size()));
  WriteString(wide);
  object->WriteFields(*this);
}

std::shared_ptr<TSerialisable> TStream::ReadObject() {
  try {
    const int32_t length = ReadInt();
    if (length <= 0 || length > OBJECT_TYPE_NAME_MAX) return nullptr;
    const std::u16string wide = ReadString(length);
    if (!NameAllowed(wide)) return nullptr;
    TObjectReader reader;
    {
      TypeRegistry& r = Types();
      std::lock_guard<std::mutex> hold(r.lock);
      const auto it = r.readers.find(std::string(wide.begin(), wide.end()));
      if (it == r.readers.end()) return nullptr;
      reader = it->second;
    }
    return reader(*this);
  } catch (...) {
    // A cut-short record (TStreamReadException) or memory the record's sizes
    // cannot have: no object.
    return nullptr;
  }
}
