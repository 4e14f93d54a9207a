// Objects that streams can write and read back (TStream::WriteObject and
// ReadObject): each type registers a reader under its type name.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TStream;

class TSerialisable {
 public:
  virtual ~TSerialisable() = default;
  // The name the type is registered under.
  virtual std::string TypeName() const = 0;
  // The fields, through the stream's own number and text operations.
  virtual void WriteFields(TStream& stream) const = 0;
};

// Reads the fields WriteFields wrote; nullptr for fields no object can have.
// May raise TStreamReadException when the record is cut short.
using TObjectReader = std::function<std::shared_ptr<TSerialisable>(TStream& stream)>;

// A later registration under the same name replaces the earlier one.
void RegisterObjectType(const std::string& name, TObjectReader reader);

// Type names longer than this are refused, in writing and in reading.
constexpr int OBJECT_TYPE_NAME_MAX = 255;
