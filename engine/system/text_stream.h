// Stream wrappers that change how text or numbers are stored in the stream
// under them; every other operation passes through.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/system/stream.h"

enum TTextEncoding {
  TEXT_LATIN1 = 1,   // one byte per character; what it cannot hold is written as "?"
  TEXT_UTF8 = 2,
  TEXT_UTF16BE = 3,
  TEXT_UTF16LE = 4,
};

// Decodes UTF-8 a byte at a time. Broken input gives one U+FFFD for each
// maximal subpart: the longest start of a well-formed sequence, or else one
// byte. Shared by every reader of UTF-8 text, so that they all agree.
class TUtf8Decoder {
 public:
  // Takes the next byte: a character once one is complete, -1 while the
  // sequence goes on. A byte that cannot go on with the sequence ends it as
  // U+FFFD and is not taken (taken false): it is to be given again.
  int32_t Feed(unsigned char byte, bool& taken);
  // At the end of the input: U+FFFD for a sequence left open, else -1.
  int32_t Finish();

 private:
  int32_t _char = 0;
  int _need = 0;                   // continuation bytes still to come
  unsigned char _low = 0x80, _high = 0xBF;  // the range of the next byte
};

// ReadLine, WriteLine, ReadString and WriteString move characters in the
// encoding. In memory text is UTF-16: characters above U+FFFF are surrogate
// pairs. Invalid input (a bad UTF-8 sequence, as TUtf8Decoder splits it, a
// lone surrogate, a last odd byte) reads as U+FFFD; a lone surrogate in the
// text is written as U+FFFD.
// ReadString(n) reads n characters, whatever their size in the stream.
class TTextStream : public TStreamWrapper {
 public:
  TTextStream(std::shared_ptr<TStream> stream, TTextEncoding encoding);

  bool Eof() override;
  int64_t Pos() override;
  int64_t Seek(int64_t pos) override;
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

  const TTextEncoding _encoding;

 private:
  // The next character, or -1 at the end of the stream.
  int32_t ReadChar();
  int NextByte();  // -1 at the end
  void Unread(const unsigned char* bytes, int count);
  std::string Encode(const std::u16string& text) const;
  // Hands bytes read ahead back to a seekable stream, so that its own
  // operations start where this reader has got to; false when they stay here.
  bool Settle();
  // Bytes read ahead while decoding that belong to the next character; they
  // are read again first (at most three).
  unsigned char _ahead[4] = {};
  int _aheadCount = 0;
};

// The number reads and writes in the given order; text passes through.
class TEndianStream : public TStreamWrapper {
 public:
  TEndianStream(std::shared_ptr<TStream> stream, bool bigEndian)
      : TStreamWrapper(std::move(stream)), _bigEndian(bigEndian) {}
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

  const bool _bigEndian;
};
