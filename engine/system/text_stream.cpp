/*
 * Reads and writes text over a wrapped stream in Latin-1, UTF-8 or UTF-16 of either byte order,
 * and wraps streams so that numbers are read and written in a chosen byte order. Decoding one
 * character can read bytes that belong to the next; ReadChar pushes those into a small look-ahead
 * buffer, which Read then serves first, and Pos subtracts them. Before a byte or number operation
 * reaches the wrapped stream, Settle seeks that stream back to the reader's place where it can, so
 * the two views agree. Characters are decoded as code points and kept in memory as UTF-16.
 */
#include "engine/system/text_stream.h"

#include <bit>
#include <cstring>

#include "engine/system/stream_bytes.h"

namespace {

// Returned for every malformed input: a broken UTF-8 sequence, a lone surrogate, or a last odd
// byte.
constexpr int32_t kReplacement = 0xFFFD;

bool IsHigh(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 &
// 0x3FF is 0x200, giving 0xDE00.
void AppendUtf16(std::u16string& out, int32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

}  // namespace

// ---------------------------------------------------------------- UTF-8

int32_t TUtf8Decoder::Feed(unsigned char byte, bool& taken) {
  taken = true;
  if (_need == 0) {
    if (byte < 0x80) return byte;
    _low = 0x80, _high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall through to the
    // replacement branch below.
    if (byte >= 0xC2 && byte <= 0xDF) {
      _need = 1, _char = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      _need = 2, _char = byte & 0x0F;
      if (byte == 0xE0) _low = 0xA0;   // overlong forms
      if (byte == 0xED) _high = 0x9F;  // surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      _need = 3, _char = byte & 0x07;
      if (byte == 0xF0) _low = 0x90;   // overlong forms
      if (byte == 0xF4) _high = 0x8F;  // past U+10FFFF
    } else {
      return kReplacement;  // a continuation byte, or a lead byte no character has
    }
    return -1;
  }
  if (byte < _low || byte > _high) {
    // The sequence broke off: the byte that broke it starts the next character.
    _need = 0;
    taken = false;
    return kReplacement;
  }
  // The narrowed range applies only to the byte straight after the lead. Example: E0 A0 80 gives
  // _char 0, then 0x20, then 0x20 << 6 = 0x800, which is U+0800.
  _low = 0x80, _high = 0xBF;
  _char = (_char << 6) | (byte & 0x3F);
  return --_need == 0 ? _char : -1;
}

// Clears the open sequence so the same decoder can be fed again.
int32_t TUtf8Decoder::Finish() {
  if (_need == 0) return -1;
  _need = 0;
  return kReplacement;
}

// ---------------------------------------------------------------- streams

TTextStream::TTextStream(std::shared_ptr<TStream> stream, TTextEncoding encoding)
    : TStreamWrapper(std::move(stream)), _encoding(encoding) {}

// ---------------------------------------------------------------- bytes

bool TTextStream::Eof() { return _aheadCount == 0 && TStreamWrapper::Eof(); }

// The wrapped stream counts look-ahead bytes as already consumed. Example: 4 bytes read with 2
// pushed back reports 2. A negative error result passes through unchanged.
int64_t TTextStream::Pos() {
  const int64_t pos = TStreamWrapper::Pos();
  return pos < 0 ? pos : pos - _aheadCount;
}

int64_t TTextStream::Seek(int64_t pos) {
  // A stream that cannot seek (a connection) still owes the bytes read ahead.
  const int64_t now = TStreamWrapper::Seek(pos);
  // The look-ahead is dropped only when the seek succeeded; after a failed seek it is still read
  // first.
  if (now >= 0) _aheadCount = 0;
  return now;
}

int TTextStream::Close() {
  _aheadCount = 0;
  return TStreamWrapper::Close();
}

// While look-ahead is waiting, a read returns only those bytes even when count is larger. Example:
// count 5 with 2 waiting returns 2, and the next read goes to the wrapped stream.
int64_t TTextStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (_aheadCount == 0) return TStreamWrapper::Read(buffer, count);
  const int n = static_cast<int>(std::min<int64_t>(count, _aheadCount));
  std::memcpy(buffer, _ahead, static_cast<size_t>(n));
  // Shifts the remaining look-ahead to the front so that _ahead[0] is always the next byte.
  std::memmove(_ahead, _ahead + n, static_cast<size_t>(_aheadCount - n));
  _aheadCount -= n;
  return n;
}

// Seeking the wrapped stream to Pos() means the look-ahead bytes will be read again from the
// stream itself, so they can be dropped here. With no stream, an error position or a failed seek,
// they stay and false is returned.
bool TTextStream::Settle() {
  if (_aheadCount == 0) return true;
  if (!_stream) return false;
  const int64_t pos = Pos();
  if (pos < 0 || _stream->Seek(pos) != pos) return false;
  _aheadCount = 0;
  return true;
}

int64_t TTextStream::Write(const void* buffer, int64_t count) {
  // A write on a seekable stream belongs where the reader has got to; on a
  // connection the bytes read ahead simply wait for the next read.
  Settle();
  return TStreamWrapper::Write(buffer, count);
}

// The wrapped stream's own reads (its byte order) when the bytes read ahead
// can be handed back; otherwise the plain ones, which take those bytes first.
// Writes go on at the reader's place where the stream can seek, and on a
// connection they do not meet the bytes read ahead at all.
#define TEXT_STREAM_READ(type, name, params, args)                    \
  type TTextStream::name params {                                     \
    return Settle() ? TStreamWrapper::name args : TStream::name args; \
  }
#define TEXT_STREAM_WRITE(name, params, args) \
  void TTextStream::name params {             \
    Settle();                                 \
    TStreamWrapper::name args;                \
  }
TEXT_STREAM_READ(void, ReadBytes, (void* buffer, int64_t count), (buffer, count))
TEXT_STREAM_READ(void, SkipBytes, (int64_t count), (count))
TEXT_STREAM_READ(int, ReadByte, (), ())
TEXT_STREAM_READ(int, ReadShort, (), ())
TEXT_STREAM_READ(int32_t, ReadInt, (), ())
TEXT_STREAM_READ(int64_t, ReadLong, (), ())
TEXT_STREAM_READ(float, ReadFloat, (), ())
TEXT_STREAM_READ(double, ReadDouble, (), ())
TEXT_STREAM_WRITE(WriteBytes, (const void* buffer, int64_t count), (buffer, count))
TEXT_STREAM_WRITE(WriteByte, (int value), (value))
TEXT_STREAM_WRITE(WriteShort, (int value), (value))
TEXT_STREAM_WRITE(WriteInt, (int32_t value), (value))
TEXT_STREAM_WRITE(WriteLong, (int64_t value), (value))
TEXT_STREAM_WRITE(WriteFloat, (float value), (value))
TEXT_STREAM_WRITE(WriteDouble, (double value), (value))
#undef TEXT_STREAM_READ
#undef TEXT_STREAM_WRITE

// ---------------------------------------------------------------- decoding

int TTextStream::NextByte() {
  // Goes through Read, so bytes pushed back are consumed before new ones.
  unsigned char b = 0;
  try {
    return Read(&b, 1) == 1 ? b : -1;
  } catch (...) {
    return -1;  // an unreadable stream has simply ended
  }
}

// The bytes given were read after any that are still waiting were taken, so they go in front of
// those to keep stream order.
void TTextStream::Unread(const unsigned char* bytes, int count) {
  std::memmove(_ahead + count, _ahead, static_cast<size_t>(_aheadCount));
  std::memcpy(_ahead, bytes, static_cast<size_t>(count));
  _aheadCount += count;
}

int32_t TTextStream::ReadChar() {
  const int first = NextByte();
  if (first < 0) return -1;
  switch (_encoding) {
    case TEXT_LATIN1:
      return first;
    case TEXT_UTF16BE:
    case TEXT_UTF16LE: {
      // Joins two bytes in the stream's order. Example: 0xD8 then 0x3D gives 0xD83D in big-endian
      // and 0x3DD8 in little-endian.
      auto unit = [this](int a, int b) -> uint32_t {
        return _encoding == TEXT_UTF16BE ? static_cast<uint32_t>(a << 8 | b)
                                         : static_cast<uint32_t>(b << 8 | a);
      };
      const int second = NextByte();
      if (second < 0) return kReplacement;  // a last odd byte
      const uint32_t u = unit(first, second);
      // A low surrogate with no high one before it.
      if (IsLow(u)) return kReplacement;
      if (!IsHigh(u)) return static_cast<int32_t>(u);
      const int third = NextByte();
      if (third < 0) return kReplacement;
      const int fourth = NextByte();
      // The third byte is pushed back, so the next call starts with it and reads it as a last odd
      // byte, giving a second U+FFFD.
      if (fourth < 0) {
        const unsigned char back[1] = {static_cast<unsigned char>(third)};
        Unread(back, 1);
        return kReplacement;
      }
      const uint32_t v = unit(third, fourth);
      if (!IsLow(v)) {
        // A lone high surrogate; what follows is the next character.
        const unsigned char back[2] = {static_cast<unsigned char>(third),
                                       static_cast<unsigned char>(fourth)};
        Unread(back, 2);
        return kReplacement;
      }
      // Example: 0xD83D and 0xDE00 give (0x3D << 10) + 0x200 = 0xF600, plus 0x10000 = U+1F600.
      return static_cast<int32_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
    }
    case TEXT_UTF8:
    default: {
      // A fresh decoder on each call: nothing carries over between characters except the bytes
      // pushed back into the look-ahead.
      TUtf8Decoder decoder;
      for (int b = first;; b = NextByte()) {
        if (b < 0) return decoder.Finish();  // cut short at the end
        bool taken = true;
        const int32_t c = decoder.Feed(static_cast<unsigned char>(b), taken);
        // The byte that broke the sequence is pushed back, so the next call starts with it.
        // Example: C3 28 gives U+FFFD, then the 28 is read again as '('.
        if (!taken) {
          const unsigned char back[1] = {static_cast<unsigned char>(b)};
          Unread(back, 1);
        }
        if (c >= 0) return c;
      }
    }
  }
}

std::u16string TTextStream::ReadLine() {
  std::u16string line;
  for (;;) {
    const int32_t c = ReadChar();
    // A line ends at LF, NUL or the end of the stream. CR is dropped wherever it appears, so
    // "one\rtwo" reads as the single line "onetwo".
    if (c < 0 || c == 10 || c == 0) break;
    if (c == 13) continue;
    AppendUtf16(line, c);
  }
  return line;
}

// Counts characters, not UTF-16 units: a character above U+FFFF adds two units. A negative length,
// or an end before length characters, throws.
std::u16string TTextStream::ReadString(int64_t length) {
  if (length < 0) throw TStreamReadException();
  std::u16string text;
  for (int64_t i = 0; i < length; ++i) {
    const int32_t c = ReadChar();
    if (c < 0) throw TStreamReadException();
    AppendUtf16(text, c);
  }
  return text;
}

// ---------------------------------------------------------------- encoding

std::string TTextStream::Encode(const std::u16string& text) const {
  std::string out;
  // Only a size guess: a UTF-16 character above U+FFFF takes four bytes.
  out.reserve(text.size() * (_encoding == TEXT_LATIN1 ? 1 : 3));
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A valid surrogate pair is joined into one code point before encoding; a lone half of a pair
    // is written as U+FFFD.
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      c = kReplacement;
    }
    switch (_encoding) {
      case TEXT_LATIN1:
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
        break;
      case TEXT_UTF16BE:
      case TEXT_UTF16LE: {
        char16_t units[2];
        int n = 1;
        if (c >= 0x10000) {
          units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
          units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
          n = 2;
        } else {
          units[0] = static_cast<char16_t>(c);
        }
        for (int k = 0; k < n; ++k) {
          // Each UTF-16 unit is split into high and low bytes, written in the stream's byte order.
          const char hi = static_cast<char>(units[k] >> 8), lo = static_cast<char>(units[k] & 0xFF);
          if (_encoding == TEXT_UTF16BE) {
            out.push_back(hi), out.push_back(lo);
          } else {
            out.push_back(lo), out.push_back(hi);
          }
        }
        break;
      }
      case TEXT_UTF8:
      default:
        // Example: U+20AC is E2 82 AC, since 0x20AC >> 12 is 2, (0x20AC >> 6) & 0x3F is 2, and
        // 0x20AC & 0x3F is 0x2C.
        if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
          out.push_back(static_cast<char>(0xC0 | (c >> 6)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
          out.push_back(static_cast<char>(0xE0 | (c >> 12)));
          out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
          out.push_back(static_cast<char>(0xF0 | (c >> 18)));
          out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        break;
    }
  }
  return out;
}

int TTextStream::WriteLine(const std::u16string& text) {
  try {
    // CRLF is added before encoding, so it takes the stream's encoding too: four bytes in UTF-16.
    // A short write or any exception returns 0; only a complete write returns 1.
    const std::string bytes = Encode(text + u"\r\n");
    return stream_bytes::WriteAll(*this, bytes.data(), static_cast<int64_t>(bytes.size())) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void TTextStream::WriteString(const std::u16string& text) {
  // Unlike WriteLine, exceptions from encoding or writing are not caught here.
  const std::string bytes = Encode(text);
  TStream::WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---------------------------------------------------------------- byte order

using stream_bytes::ReadOrdered;
using stream_bytes::WriteOrdered;

// Through this stream's ReadBytes / WriteBytes, which reach the wrapped stream.
int TEndianStream::ReadShort() { return static_cast<int>(ReadOrdered<2>(*this, _bigEndian)); }
void TEndianStream::WriteShort(int value) {
  WriteOrdered<2>(*this, static_cast<uint32_t>(value), _bigEndian);
}
// Keeps the 32-bit pattern so that values with the top bit set come back negative.
int32_t TEndianStream::ReadInt() {
  return static_cast<int32_t>(static_cast<uint32_t>(ReadOrdered<4>(*this, _bigEndian)));
}
void TEndianStream::WriteInt(int32_t value) {
  WriteOrdered<4>(*this, static_cast<uint32_t>(value), _bigEndian);
}
int64_t TEndianStream::ReadLong() { return static_cast<int64_t>(ReadOrdered<8>(*this, _bigEndian)); }
void TEndianStream::WriteLong(int64_t value) {
  WriteOrdered<8>(*this, static_cast<uint64_t>(value), _bigEndian);
}
float TEndianStream::ReadFloat() {
  // bit_cast reinterprets the bits read in the chosen order as an IEEE float, with no numeric
  // conversion.
  return std::bit_cast<float>(static_cast<uint32_t>(ReadOrdered<4>(*this, _bigEndian)));
}
void TEndianStream::WriteFloat(float value) {
  WriteOrdered<4>(*this, std::bit_cast<uint32_t>(value), _bigEndian);
}
double TEndianStream::ReadDouble() { return std::bit_cast<double>(ReadOrdered<8>(*this, _bigEndian)); }
void TEndianStream::WriteDouble(double value) {
  WriteOrdered<8>(*this, std::bit_cast<uint64_t>(value), _bigEndian);
}
