/*
 * Implements the stream layer: TIO's refusing defaults, TStream's typed operations, a stream over
 * C-library files, a forwarding wrapper, a memory stream, the factory list and address opening.
 * Typed numbers and text go through the stream_bytes helpers into ReadBytes and WriteBytes, which
 * loop over the virtual Read and Write, so a concrete stream needs only Read, Write, Pos, Size and
 * Seek. OpenUrlStream resolves an address: an existing stream is wrapped, a bank gets a bank
 * stream, text without "::" opens a file, and any other text is offered to each factory from the
 * head of the list down. The built-in factories are made before the first address is opened and
 * before any factory of the program's own, so the program's factories sit ahead of them.
 */
#include "engine/system/stream.h"
#include "engine/system/bank.h"
#include "engine/system/chain.h"
#include "engine/system/stream_bytes.h"
#include "engine/system/stream_protocols.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>

// ---------------------------------------------------------------- TIO

bool TIO::Eof() { return Pos() == Size(); }

// Kept by streams that cannot read; ReadBytes lets this std::runtime_error pass out as it is,
// while ReadLine, WriteLine and ReadObject catch it.
int64_t TIO::Read(void*, int64_t) { throw std::runtime_error("Stream is not readable"); }

int64_t TIO::Write(const void*, int64_t) { throw std::runtime_error("Stream is not writeable"); }

// ---------------------------------------------------------------- TStream

void TStream::ReadBytes(void* buffer, int64_t count) {
  if (count < 0) throw TStreamReadException();
  auto* p = static_cast<unsigned char*>(buffer);
  // Read may move fewer bytes than asked, so loop: a count of 10 answered by Reads of 4 and then 6
  // ends after two calls.
  while (count > 0) {
    const int64_t n = Read(p, count);
    // A Read of 0 at the end would loop forever, and one above count would walk past the buffer,
    // so either one means the bytes cannot be had whole.
    if (n <= 0 || n > count) throw TStreamReadException();
    p += n;
    count -= n;
  }
}

void TStream::WriteBytes(const void* buffer, int64_t count) {
  if (count < 0) throw TStreamWriteException();
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    const int64_t n = Write(p, count);
    if (n <= 0 || n > count) throw TStreamWriteException();
    p += n;
    count -= n;
  }
}

// Reads through a fixed buffer instead of calling Seek, so it also works on streams that cannot
// seek; 10000 bytes go as 4096, 4096 and 1808.
void TStream::SkipBytes(int64_t count) {
  if (count < 0) throw TStreamReadException();
  unsigned char scratch[4096];
  while (count > 0) {
    const int64_t step = std::min<int64_t>(count, sizeof scratch);
    ReadBytes(scratch, step);
    count -= step;
  }
}

using stream_bytes::ReadOrdered;
using stream_bytes::WriteAll;
using stream_bytes::WriteOrdered;

// Numbers in little-endian order, independent of the host's.
int TStream::ReadByte() { return static_cast<int>(ReadOrdered<1>(*this, false)); }
// WriteOrdered keeps only the low 8 bits, so WriteByte(300) writes 44.
void TStream::WriteByte(int value) { WriteOrdered<1>(*this, static_cast<uint32_t>(value), false); }

int TStream::ReadShort() { return static_cast<int>(ReadOrdered<2>(*this, false)); }
void TStream::WriteShort(int value) { WriteOrdered<2>(*this, static_cast<uint32_t>(value), false); }

int32_t TStream::ReadInt() {
  // ReadOrdered gives 0 to 4294967295 in a uint64_t; narrowing to uint32_t first and then to
  // int32_t restores the sign, so bytes FF FF FF FF read as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(ReadOrdered<4>(*this, false)));
}
void TStream::WriteInt(int32_t value) { WriteOrdered<4>(*this, static_cast<uint32_t>(value), false); }

int64_t TStream::ReadLong() { return static_cast<int64_t>(ReadOrdered<8>(*this, false)); }
void TStream::WriteLong(int64_t value) { WriteOrdered<8>(*this, static_cast<uint64_t>(value), false); }

// bit_cast moves the bit pattern unchanged, so -0.0 and NaN values come back exactly as they were
// written.
float TStream::ReadFloat() {
  return std::bit_cast<float>(static_cast<uint32_t>(ReadOrdered<4>(*this, false)));
}
void TStream::WriteFloat(float value) { WriteOrdered<4>(*this, std::bit_cast<uint32_t>(value), false); }

double TStream::ReadDouble() { return std::bit_cast<double>(ReadOrdered<8>(*this, false)); }
void TStream::WriteDouble(double value) { WriteOrdered<8>(*this, std::bit_cast<uint64_t>(value), false); }

// Uses Read one byte at a time rather than ReadBytes, so the end of the stream or a short read
// ends the line instead of raising; "ab\r\n" reads as u"ab".
std::u16string TStream::ReadLine() {
  // Byte buffer of 1024 at first, doubled whenever it is full.
  std::string buf(1024, '\0');
  size_t used = 0;
  try {
    for (;;) {
      unsigned char c = 0;
      // The bytes gathered so far are still returned, so a last line without a line feed is not
      // lost.
      if (Read(&c, 1) != 1) break;
      if (c == 10 || c == 0) break;
      if (c == 13) continue;
      if (used == buf.size()) buf.resize(buf.size() * 2);
      buf[used++] = static_cast<char>(c);
    }
  } catch (...) {
    // A stream that cannot be read simply ends the line.
  }
  // Each byte becomes the 16-bit character of the same value, so bytes 128-255 become U+0080 to
  // U+00FF.
  std::u16string line(used, u'\0');
  for (size_t i = 0; i < used; ++i) line[i] = static_cast<unsigned char>(buf[i]);
  return line;
}

namespace {

std::string ToBytes(const std::u16string& text) {
  std::string bytes(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i] & 0xFF);
  return bytes;
}

}  // namespace

// Uses WriteAll rather than WriteBytes so that a short write gives 0 instead of raising; the catch
// also covers a Write that raises, such as the base TIO::Write.
int TStream::WriteLine(const std::u16string& text) {
  try {
    const std::string bytes = ToBytes(text);
    if (!WriteAll(*this, bytes.data(), static_cast<int64_t>(bytes.size())))
      return 0;
    // CR LF is written only after the whole text has gone, so a 0 result can leave part of the
    // text without a line end.
    static const unsigned char kCrLf[2] = {13, 10};
    return WriteAll(*this, kCrLf, 2) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// A negative length raises at once; a stream that ends early raises from ReadBytes, and the text
// read so far is dropped.
std::u16string TStream::ReadString(int64_t length) {
  if (length < 0) throw TStreamReadException();
  // Read in chunks so that a length taken from a damaged file cannot make us
  // allocate more than the stream really holds.
  std::u16string text;
  unsigned char chunk[4096];
  while (length > 0) {
    const int64_t step = std::min<int64_t>(length, sizeof chunk);
    ReadBytes(chunk, step);
    // Each byte is appended as one character of the same value, so 5000 characters are read as a
    // chunk of 4096 and then one of 904.
    text.append(chunk, chunk + step);
    length -= step;
  }
  return text;
}

// No length is written, so the reader must already know it; WriteObject writes the name's length
// before the name for this reason.
void TStream::WriteString(const std::u16string& text) {
  const std::string bytes = ToBytes(text);
  WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---------------------------------------------------------------- TCStream

TCStream::~TCStream() { TCStream::Close(); }

// An empty path or one with a zero byte gives nullptr before fopen is reached.
std::shared_ptr<TCStream> TCStream::OpenFile(const std::string& path, bool readable,
                                             bool writeable) {
  // An embedded zero would silently name another file.
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  std::string name = path;
  // Backslashes become slashes, so "data\\a.txt" opens "data/a.txt".
  std::replace(name.begin(), name.end(), '\\', '/');
  const char* mode = "rb";
  int flags = MODE_READ;
  // "r+b" opens only an existing file, so asking for both reading and writing gives nullptr for a
  // missing file; neither flag falls back to "rb" with MODE_READ.
  if (readable && writeable) {
    mode = "r+b";
    flags = MODE_READ | MODE_WRITE;
  } else if (writeable) {
    mode = "wb";
    flags = MODE_WRITE;
  }
  // "e": the descriptor is not inherited by programs we start (xdg-open).
  const std::string cmode = std::string(mode) + "e";
  std::FILE* file = std::fopen(name.c_str(), cmode.c_str());
  if (!file) return nullptr;
  // The C library opens a folder for reading; no stream over it makes sense.
  struct stat st {};
  // A failing fstat also refuses the file, and the FILE is closed before returning so it is not
  // leaked.
  if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return CreateWithCStream(file, flags);
}

// Measures the size by seeking to the end and back to where the FILE already was: a FILE at 100 in
// a 500-byte file gives _pos 100 and _size 500.
std::shared_ptr<TCStream> TCStream::CreateWithCStream(std::FILE* file, int mode) {
  if (!file) return nullptr;
  auto s = std::make_shared<TCStream>();
  s->_cstream = file;
  s->_mode = mode;
  // Pipes and terminals cannot tell or seek: they start at 0 with no known size.
  const off_t start = ftello(file);
  // If ftello or the seek to the end fails, _pos and _size stay 0.
  if (start >= 0 && fseeko(file, 0, SEEK_END) == 0) {
    const off_t end = ftello(file);
    s->_pos = start;
    s->_size = end >= 0 ? end : 0;
    fseeko(file, start, SEEK_SET);
  }
  return s;
}

// A negative or failing seek leaves the position as it was and still returns _pos, so a caller
// must compare the result with what it asked for.
int64_t TCStream::Seek(int64_t pos) {
  if (!_cstream) return -1;
  // A successful seek already meets the C library's rule for a read followed by a write, so the
  // flag is cleared.
  if (pos >= 0 && fseeko(_cstream, static_cast<off_t>(pos), SEEK_SET) == 0) {
    _lastWasRead = false;
    const off_t now = ftello(_cstream);
    if (now >= 0) _pos = now;
  }
  return _pos;
}

int TCStream::Flush() {
  if (!_cstream) return 0;
  return std::fflush(_cstream) == 0 ? 0 : -1;
}

// Returns 0 even if flushing or closing fails; a second call finds _cstream null and returns at
// once, which lets the destructor call Close after an explicit one.
int TCStream::Close() {
  if (!_cstream) return 0;
  std::fflush(_cstream);
  std::fclose(_cstream);
  _cstream = nullptr;
  _pos = 0;
  _size = 0;
  return 0;
}

int64_t TCStream::Read(void* buffer, int64_t count) {
  // A stream opened only for writing has nothing to read (and must not take
  // the failed read for its end).
  if (!_cstream || count <= 0 || !(_mode & MODE_READ)) return 0;
  // _pos counts only the bytes fread really moved, so a short read leaves Pos where reading
  // stopped.
  const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), _cstream);
  _lastWasRead = true;
  _pos += static_cast<int64_t>(n);
  // The file ended somewhere else than we thought (it shrank, or grew and has
  // now been read past the size known at opening), or it cannot be read any
  // further (a failing device): take where reading stopped as the end, so that
  // Eof holds and a read-until-Eof loop ends.
  if (n < static_cast<size_t>(count) && (std::feof(_cstream) || std::ferror(_cstream))) {
    _size = _pos;
    // With a known size of 500 and a file shrunk to 300, a read at 300 returns 0 and sets _size to
    // 300, so Eof holds; clearerr drops the error and end flags so that later reads and writes are
    // not stopped by them.
    std::clearerr(_cstream);
  }
  return static_cast<int64_t>(n);
}

int64_t TCStream::Write(const void* buffer, int64_t count) {
  if (!_cstream || count <= 0) return 0;
  // Seeking to _pos, where reads left off, puts the write at the stream's own position as Pos
  // reports it.
  if (_lastWasRead) {
    fseeko(_cstream, static_cast<off_t>(_pos), SEEK_SET);
    _lastWasRead = false;
  }
  const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), _cstream);
  // Flushed now, so that a failing device (a full disk) is reported by this
  // write and not lost at Close.
  if (n == 0 || std::fflush(_cstream) != 0) {
    // Returning 0 makes WriteBytes raise and WriteAll report failure.
    std::clearerr(_cstream);
    return 0;
  }
  _pos += static_cast<int64_t>(n);
  // Writing past the end grows the size: _pos 480 in a 500-byte file plus 40 bytes gives _pos 520
  // and _size 520.
  if (_pos > _size) _size = _pos;
  return static_cast<int64_t>(n);
}

// ---------------------------------------------------------------- wrappers

bool TStreamWrapper::Eof() { return _stream ? _stream->Eof() : true; }
// Once detached, the raw operations report an empty stream (Pos -1, Size 0, Read and Write 0)
// instead of raising.
int64_t TStreamWrapper::Pos() { return _stream ? _stream->Pos() : -1; }
int64_t TStreamWrapper::Size() { return _stream ? _stream->Size() : 0; }
int64_t TStreamWrapper::Seek(int64_t pos) { return _stream ? _stream->Seek(pos) : -1; }
int TStreamWrapper::Flush() { return _stream ? _stream->Flush() : 0; }
int TStreamWrapper::Close() { return _stream ? _stream->Close() : 0; }
int64_t TStreamWrapper::Read(void* buffer, int64_t count) {
  return _stream ? _stream->Read(buffer, count) : 0;
}
int64_t TStreamWrapper::Write(const void* buffer, int64_t count) {
  return _stream ? _stream->Write(buffer, count) : 0;
}

// Typed reads on a detached wrapper raise as they would on a stream with no bytes left, rather
// than dereferencing a null pointer.
TStream& TStreamWrapper::Reading() {
  if (!_stream) throw TStreamReadException();
  return *_stream;
}
TStream& TStreamWrapper::Writing() {
  if (!_stream) throw TStreamWriteException();
  return *_stream;
}
// Calls the wrapped stream's own typed operation rather than its Read, so a byte order or encoding
// set further down the chain still applies.
void TStreamWrapper::ReadBytes(void* buffer, int64_t count) { Reading().ReadBytes(buffer, count); }
void TStreamWrapper::WriteBytes(const void* buffer, int64_t count) {
  Writing().WriteBytes(buffer, count);
}
void TStreamWrapper::SkipBytes(int64_t count) { Reading().SkipBytes(count); }
int TStreamWrapper::ReadByte() { return Reading().ReadByte(); }
void TStreamWrapper::WriteByte(int value) { Writing().WriteByte(value); }
int TStreamWrapper::ReadShort() { return Reading().ReadShort(); }
void TStreamWrapper::WriteShort(int value) { Writing().WriteShort(value); }
int32_t TStreamWrapper::ReadInt() { return Reading().ReadInt(); }
void TStreamWrapper::WriteInt(int32_t value) { Writing().WriteInt(value); }
int64_t TStreamWrapper::ReadLong() { return Reading().ReadLong(); }
void TStreamWrapper::WriteLong(int64_t value) { Writing().WriteLong(value); }
float TStreamWrapper::ReadFloat() { return Reading().ReadFloat(); }
void TStreamWrapper::WriteFloat(float value) { Writing().WriteFloat(value); }
double TStreamWrapper::ReadDouble() { return Reading().ReadDouble(); }
void TStreamWrapper::WriteDouble(double value) { Writing().WriteDouble(value); }
// ReadLine and WriteLine go around Reading and Writing because they must never raise, even when
// detached.
std::u16string TStreamWrapper::ReadLine() { return _stream ? _stream->ReadLine() : std::u16string(); }
int TStreamWrapper::WriteLine(const std::u16string& text) {
  return _stream ? _stream->WriteLine(text) : 0;
}
std::u16string TStreamWrapper::ReadString(int64_t length) { return Reading().ReadString(length); }
void TStreamWrapper::WriteString(const std::u16string& text) { Writing().WriteString(text); }

// The wrapped stream stays open for its other owners; afterwards this wrapper is detached, so Eof
// is true and typed reads raise.
int TStreamStream::Close() {
  _stream = nullptr;
  return 0;
}

// ---------------------------------------------------------------- TMemoryStream

int64_t TMemoryStream::Seek(int64_t pos) {
  // A negative position gives -1 and leaves the position unchanged; a position past the end is
  // clamped, so Seek(50) on 20 bytes returns 20.
  if (pos < 0) return -1;
  _pos = std::min<int64_t>(pos, Size());
  return _pos;
}

// Reading 10 bytes at position 15 of 20 bytes returns 5; at or past the end it returns 0.
int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || _pos >= Size()) return 0;
  const int64_t n = std::min<int64_t>(count, Size() - _pos);
  std::memcpy(buffer, _bytes.data() + _pos, static_cast<size_t>(n));
  _pos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  // A write whose end would pass INT64_MAX returns 0, which makes WriteBytes raise.
  if (count <= 0 || count > INT64_MAX - _pos) return 0;
  const auto end = static_cast<size_t>(_pos + count);
  // Grows the buffer only when the write passes the end: writing 10 bytes at position 15 of 20
  // leaves 25 bytes.
  if (end > _bytes.size()) _bytes.resize(end);
  std::memcpy(_bytes.data() + _pos, buffer, static_cast<size_t>(count));
  _pos += count;
  return count;
}

// ---------------------------------------------------------------- factories

namespace {
// Head of the factory list, linked through _succ; the newest factory is asked first.
TStreamFactory* factoryHead = nullptr;
}

// Making the built-ins here before linking puts them behind this factory, so a program factory is
// asked before them.
TStreamFactory::TStreamFactory() {
  // The built-in protocols are older than any factory of the program's own.
  MakeBuiltinStreamFactories();
  LinkAtHead(factoryHead, this);
}

// Built-in factories are made inside MakeBuiltinStreamFactories, so calling it again from here
// would re-enter the call_once that is already running.
TStreamFactory::TStreamFactory(BuiltinTag) { LinkAtHead(factoryHead, this); }

// Leaving the list keeps OpenUrlStream from reaching a destroyed factory.
TStreamFactory::~TStreamFactory() {
  Unlink(factoryHead, this);
}

// ---------------------------------------------------------------- opening

std::shared_ptr<TStream> OpenUrlStream(const TUrl& url, bool readable, bool writeable) {
  // Stays empty for a null stream or a null bank, so both fall through as the empty address: not a
  // file, and no built-in protocol matches an empty one.
  std::string text;
  // Makes sure the built-in protocols exist even when the program has made no factory of its own.
  MakeBuiltinStreamFactories();
  if (const auto* stream = std::get_if<std::shared_ptr<TStream>>(&url)) {
    if (*stream) return std::make_shared<TStreamStream>(*stream);
    // A Null stream counts as the empty address.
  } else if (const auto* bank = std::get_if<std::shared_ptr<TBank>>(&url)) {
    if (*bank) return TBankStream::Create(*bank, readable, writeable);
  } else {
    text = std::get<std::string>(url);
  }
  const auto sep = text.find("::");
  // Text with no "::" opens a file at once, and no factory is asked.
  if (!text.empty() && sep == std::string::npos)
    return TCStream::OpenFile(text, readable, writeable);

  std::string proto, path;
  // Splits at the first "::": "UTF8::bigendian::a.bin" gives proto "utf8" and path
  // "bigendian::a.bin", so the rest can be opened again and wrappers stack.
  if (sep != std::string::npos) {
    proto = text.substr(0, sep);
    path = text.substr(sep + 2);
    for (char& c : proto)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The first factory that returns a stream wins; a factory that returns nullptr or raises leaves
  // the choice to the next one.
  for (TStreamFactory* f = factoryHead; f; f = f->_succ) {
    try {
      if (auto s = f->CreateStream(text, proto, path, readable, writeable)) return s;
    } catch (...) {
      // A handler that fails counts as one that does not answer.
    }
  }
  return nullptr;
}

std::shared_ptr<TStream> OpenReader(const TUrl& url) { return OpenUrlStream(url, true, false); }
// For a file this opens with "wb", which empties an existing file.
std::shared_ptr<TStream> OpenWriter(const TUrl& url) { return OpenUrlStream(url, false, true); }

// ---------------------------------------------------------------- forwarders

int Eof(const std::shared_ptr<TStream>& stream) { return !stream || stream->Eof() ? 1 : 0; }

// Does nothing for nullptr, and the result of Close is dropped.
void CloseFileStream(const std::shared_ptr<TStream>& stream) {
  if (stream) stream->Close();
}

// Unlike the ReadLine forwarder, a nullptr stream raises here, because no int can stand for
// "nothing read".
int32_t ReadInt(const std::shared_ptr<TStream>& stream) {
  if (!stream) throw TStreamReadException();
  return stream->ReadInt();
}

void WriteInt(const std::shared_ptr<TStream>& stream, int32_t value) {
  if (!stream) throw TStreamWriteException();
  stream->WriteInt(value);
}

std::u16string ReadLine(const std::shared_ptr<TStream>& stream) {
  return stream ? stream->ReadLine() : std::u16string();
}

int WriteLine(const std::shared_ptr<TStream>& stream, const std::u16string& text) {
  return stream ? stream->WriteLine(text) : 0;
}

// A limit of 0 or less returns no bytes without reading.
std::string ReadUpTo(TIO& stream, int64_t limit) {
  std::string bytes;
  if (limit <= 0) return bytes;
  // Sized by what the stream says is left, within the limit; grown in steps
  // where it cannot say.
  const int64_t pos = stream.Pos(), size = stream.Size();
  // Left counts as 0 when Pos is negative or Size is below Pos, so a stream that cannot tell its
  // size starts from 4096 bytes.
  const int64_t left = pos >= 0 && size >= pos ? size - pos : 0;
  // The first buffer is min(limit, max(left, 4096)): with a limit of 10000 and no known size, the
  // buffer grows 4096, 8192, 10000.
  bytes.resize(static_cast<size_t>(std::min(limit, std::max<int64_t>(left, 4096))));
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      // Stops once limit bytes are held, even if the stream has more.
      if (static_cast<int64_t>(used) >= limit) break;
      bytes.resize(static_cast<size_t>(std::min<int64_t>(limit, static_cast<int64_t>(used) * 2)));
    }
    const int64_t n = stream.Read(bytes.data() + used, static_cast<int64_t>(bytes.size() - used));
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}
