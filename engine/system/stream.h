// Streams: every file the program reads or writes goes through a TStream.
// Numbers are little-endian; text is 8 bits per character on disk and 16 bits
// per character in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

class TStreamException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class TStreamReadException : public TStreamException {
 public:
  TStreamReadException() : TStreamException("Error reading from stream") {}
};
class TStreamWriteException : public TStreamException {
 public:
  TStreamWriteException() : TStreamException("Error writing to stream") {}
};

class TIO {
 public:
  virtual ~TIO() = default;
  virtual bool Eof();  // Pos() == Size()
  virtual int64_t Pos() { return -1; }
  virtual int64_t Size() { return 0; }
  virtual int64_t Seek(int64_t /*pos*/) { return -1; }
  virtual int Flush() { return 0; }
  virtual int Close() { return 0; }
  // Move up to count bytes; return how many moved. The base versions raise
  // std::runtime_error "Stream is not readable" / "Stream is not writeable".
  virtual int64_t Read(void* buffer, int64_t count);
  virtual int64_t Write(const void* buffer, int64_t count);
};

class TSerialisable;

// The typed operations are virtual so that wrappers can change how numbers
// (byte order) and text (character encoding) are stored; the base versions
// are little-endian numbers and 8-bit text.
class TStream : public TIO {
 public:
  // Move exactly count bytes or raise TStreamReadException / TStreamWriteException
  // (also for a negative count).
  virtual void ReadBytes(void* buffer, int64_t count);
  virtual void WriteBytes(const void* buffer, int64_t count);
  virtual void SkipBytes(int64_t count);
  virtual int ReadByte();  // 0-255
  virtual void WriteByte(int value);
  virtual int ReadShort();  // 0-65535
  virtual void WriteShort(int value);
  virtual int32_t ReadInt();
  virtual void WriteInt(int32_t value);
  virtual int64_t ReadLong();
  virtual void WriteLong(int64_t value);
  virtual float ReadFloat();
  virtual void WriteFloat(float value);
  virtual double ReadDouble();
  virtual void WriteDouble(double value);
  // Up to a line feed, a zero byte or the end; carriage returns dropped. Never raises.
  virtual std::u16string ReadLine();
  // The text's characters then CR LF; 1 when all were written. Never raises.
  virtual int WriteLine(const std::u16string& text);
  // length characters (8-bit ones here); raises like ReadBytes.
  virtual std::u16string ReadString(int64_t length);
  // The low 8 bits of each character; raises like WriteBytes.
  virtual void WriteString(const std::u16string& text);
  // An object of a registered type: its type name, then its fields, through
  // this stream's own number and text operations. nullptr for an unknown type
  // name, a damaged or cut-short record, or a written nullptr. Never raises.
  virtual std::shared_ptr<TSerialisable> ReadObject();
  // Raises TStreamWriteException when the record cannot be written whole.
  virtual void WriteObject(const std::shared_ptr<TSerialisable>& object);
};

// A stream over a file of the C library's buffered interface.
// Every Write is flushed at once, so a full disk shows at the write that hit it
// rather than being lost at Close.
class TCStream : public TStream {
 public:
  enum { MODE_READ = 1, MODE_WRITE = 2 };
  TCStream() = default;
  TCStream(const TCStream&) = delete;
  TCStream& operator=(const TCStream&) = delete;
  ~TCStream() override;
  int64_t Pos() override { return _pos; }
  int64_t Size() override { return _size; }
  int64_t Seek(int64_t pos) override;
  int Flush() override;
  int Close() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;

  // nullptr when the file cannot be opened (or names a folder). Both flags:
  // "r+b"; only writeable: "wb" (creates or empties); otherwise "rb".
  static std::shared_ptr<TCStream> OpenFile(const std::string& path, bool readable, bool writeable);
  // Takes ownership of file (closed by Close); nullptr for a null file.
  static std::shared_ptr<TCStream> CreateWithCStream(std::FILE* file, int mode);

  int64_t _pos = 0;
  int64_t _size = 0;
  std::FILE* _cstream = nullptr;
  int _mode = 0;

 private:
  // The C library needs a seek between a read and a following write.
  bool _lastWasRead = false;
};

// Forwards every operation to the wrapped stream, the typed ones included, so
// that wrappers stack ("utf8::bigendian::file"). Once detached (_stream is
// nullptr) it is an empty stream: Eof, nothing to read, nothing written.
class TStreamWrapper : public TStream {
 public:
  explicit TStreamWrapper(std::shared_ptr<TStream> stream) : _stream(std::move(stream)) {}
  bool Eof() override;
  int64_t Pos() override;
  int64_t Size() override;
  int64_t Seek(int64_t pos) override;
  int Flush() override;
  int Close() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  void ReadBytes(void* buffer, int64_t count) override;
  void WriteBytes(const void* buffer, int64_t count) override;
  void SkipBytes(int64_t count) override;
  int ReadByte() override;
  void WriteByte(int value) override;
  int ReadShort() override;
  void WriteShort(int value) override;
  int32_t ReadInt() override;
  void WriteInt(int32_t value) override;
  int64_t ReadLong() override;
  void WriteLong(int64_t value) override;
  float ReadFloat() override;
  void WriteFloat(float value) override;
  double ReadDouble() override;
  void WriteDouble(double value) override;
  std::u16string ReadLine() override;
  int WriteLine(const std::u16string& text) override;
  std::u16string ReadString(int64_t length) override;
  void WriteString(const std::u16string& text) override;

  std::shared_ptr<TStream> _stream;

 protected:
  // The wrapped stream, or raises TStreamReadException / TStreamWriteException.
  TStream& Reading();
  TStream& Writing();
};

// What opening an existing stream returns; Close only lets go of the wrapped stream.
class TStreamStream : public TStreamWrapper {
 public:
  using TStreamWrapper::TStreamWrapper;
  int Close() override;
};

// Handlers for "proto::path" addresses; the newest factory is asked first.
class TStreamFactory {
 public:
  TStreamFactory();  // adds itself at the head of the factory list
  TStreamFactory(const TStreamFactory&) = delete;
  TStreamFactory& operator=(const TStreamFactory&) = delete;
  virtual ~TStreamFactory();  // leaves the list
  virtual std::shared_ptr<TStream> CreateStream(const std::string& url, const std::string& proto,
                                                const std::string& path, bool readable,
                                                bool writeable) = 0;
  TStreamFactory* _succ = nullptr;

 protected:
  // For the engine's own protocols, made once before the first address is opened.
  struct BuiltinTag {};
  explicit TStreamFactory(BuiltinTag);
};

// A stream over bytes in memory, growing on write (tests, fuzzing, archives).
// Seek stays within 0..Size().
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : _bytes(std::move(bytes)) {}
  int64_t Pos() override { return _pos; }
  int64_t Size() override { return static_cast<int64_t>(_bytes.size()); }
  int64_t Seek(int64_t pos) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  const std::string& Bytes() const { return _bytes; }

  std::string _bytes;
  int64_t _pos = 0;
};

class TBank;

// An address: a path or "proto::path" text, an existing stream, or a memory bank.
using TUrl = std::variant<std::string, std::shared_ptr<TStream>, std::shared_ptr<TBank>>;

// A stream over a bank reads and writes the bank's bytes in place.
// nullptr when nothing can be opened; never raises.
std::shared_ptr<TStream> OpenUrlStream(const TUrl& url, bool readable, bool writeable);
std::shared_ptr<TStream> OpenReader(const TUrl& url);
std::shared_ptr<TStream> OpenWriter(const TUrl& url);

// Up to limit bytes from the stream's current position, fewer at its end or
// at a read error; never holds more than limit bytes, whatever the stream
// says its size is (for files that are untrusted and may be huge).
std::string ReadUpTo(TIO& stream, int64_t limit);

// Forwarders; a nullptr stream is empty: Eof 1, ReadLine "", WriteLine 0,
// ReadInt / WriteInt raise.
int Eof(const std::shared_ptr<TStream>& stream);
void CloseFileStream(const std::shared_ptr<TStream>& stream);
int32_t ReadInt(const std::shared_ptr<TStream>& stream);
void WriteInt(const std::shared_ptr<TStream>& stream, int32_t value);
std::u16string ReadLine(const std::shared_ptr<TStream>& stream);
int WriteLine(const std::shared_ptr<TStream>& stream, const std::u16string& text);
