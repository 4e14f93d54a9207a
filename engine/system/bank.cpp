/*
 * Keeps a block of bytes, owned and grown with realloc or borrowed from the caller, and a stream
 * that reads and writes it in place. A capacity of -1 marks a borrowed bank, and both Resize and
 * the destructor check it before touching the memory. Banks are saved as a length and the raw
 * bytes, and a reader registered at start-up rebuilds them.
 */
#include "engine/system/bank.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

TBank::~TBank() {
  // Only owned memory is freed: a borrowed bank has capacity -1, and a bank that never held bytes
  // has a null buffer.
  if (_capacity > 0) std::free(_buf);
}

std::shared_ptr<TBank> TBank::Create(int64_t size) {
  if (size < 0 || size > BANK_MAX_SIZE) return nullptr;
  std::shared_ptr<TBank> bank(new TBank());
  if (size > 0) {
    bank->_buf = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    if (!bank->_buf) return nullptr;
  }
  bank->_size = size;
  bank->_capacity = size;
  return bank;
}

std::shared_ptr<TBank> TBank::CreateStatic(void* buffer, int64_t size) {
  if (size < 0 || (!buffer && size > 0)) return nullptr;
  std::shared_ptr<TBank> bank(new TBank());
  bank->_buf = static_cast<uint8_t*>(buffer);
  bank->_size = size;
  bank->_capacity = -1;
  return bank;
}

std::shared_ptr<TBank> TBank::CreateReadOnly(const void* buffer, int64_t size) {
  auto bank = CreateStatic(const_cast<void*>(buffer), size);
  if (bank) bank->_readOnly = true;
  return bank;
}

bool TBank::Resize(int64_t size) {
  if (_capacity < 0 || size < 0 || size > BANK_MAX_SIZE) return false;
  if (size > _capacity) {
    // Grow by at least half again, so that a bank grown a little at a time
    // is not copied at every step.
    int64_t want = std::min(BANK_MAX_SIZE, std::max<int64_t>(size, _capacity + _capacity / 2));
    // With capacity 100, asking for 101 gives want = max(101, 150) = 150.
    auto* grown = static_cast<uint8_t*>(std::realloc(_buf, static_cast<size_t>(want)));
    if (!grown) {
      // If the larger block cannot be had, the exact size is tried; realloc leaves the old block
      // in place on failure, so returning false keeps the bank unchanged.
      want = size;
      grown = static_cast<uint8_t*>(std::realloc(_buf, static_cast<size_t>(want)));
      if (!grown) return false;
    }
    _buf = grown;
    _capacity = want;
  }
  // Shrinking keeps the capacity, so growing again must zero the bytes between the old and the new
  // size.
  if (size > _size) std::memset(_buf + _size, 0, static_cast<size_t>(size - _size));
  _size = size;
  return true;
}

void TBank::WriteFields(TStream& stream) const {
  stream.WriteLong(_size);
  stream.WriteBytes(_buf, _size);
}

namespace {

// A size taken from a damaged record must not make us allocate more than the
// stream really holds: the bank grows as its bytes arrive.
std::shared_ptr<TSerialisable> ReadBankFields(TStream& stream) {
  const int64_t size = stream.ReadLong();
  if (size < 0) return nullptr;
  auto bank = TBank::Create(0);
  if (!bank) return nullptr;
  constexpr int64_t kStep = int64_t{1} << 20;
  // A size of 2.5 MiB is read in steps of 1, 1 and 0.5 MiB; a size over BANK_MAX_SIZE fails at the
  // Resize that would pass it.
  for (int64_t done = 0; done < size;) {
    const int64_t step = std::min(kStep, size - done);
    if (!bank->Resize(done + step)) return nullptr;
    stream.ReadBytes(bank->Buf() + done, step);
    done += step;
  }
  return bank;
}

// Registers the reader during static initialisation of this file.
const bool registered = [] {
  RegisterObjectType("TBank", ReadBankFields);
  return true;
}();

}  // namespace

// ---------------------------------------------------------------- TBankStream

std::shared_ptr<TBankStream> TBankStream::Create(const std::shared_ptr<TBank>& bank,
                                                 bool readable, bool writeable) {
  if (!bank || (writeable && bank->ReadOnly())) return nullptr;
  auto s = std::make_shared<TBankStream>();
  s->_bank = bank;
  s->_readable = readable;
  s->_writeable = writeable;
  return s;
}

int64_t TBankStream::Pos() {
  if (!_bank) return -1;
  _pos = std::min(_pos, _bank->Size());
  return _pos;
}

int64_t TBankStream::Seek(int64_t pos) {
  if (!_bank || pos < 0) return -1;
  // Seek(25) on a 10-byte bank moves to 10 and returns 10.
  _pos = std::min(pos, _bank->Size());
  return _pos;
}

int TBankStream::Close() {
  // Drops this stream's share of the bank; afterwards Pos and Seek return -1, and Read and Write
  // return 0.
  _bank = nullptr;
  _pos = 0;
  return 0;
}

int64_t TBankStream::Read(void* buffer, int64_t count) {
  if (!_bank || !_readable || count <= 0 || Pos() >= _bank->Size()) return 0;
  const int64_t n = std::min(count, _bank->Size() - _pos);
  std::memcpy(buffer, _bank->Data() + _pos, static_cast<size_t>(n));
  _pos += n;
  return n;
}

int64_t TBankStream::Write(const void* buffer, int64_t count) {
  if (!_bank || !_writeable || count <= 0 || Pos() >= _bank->Size()) return 0;
  // Never grows the bank: writing 8 bytes at position 6 of a 10-byte bank writes 4 and returns 4.
  const int64_t n = std::min(count, _bank->Size() - _pos);
  std::memcpy(_bank->Buf() + _pos, buffer, static_cast<size_t>(n));
  _pos += n;
  return n;
}

// ---------------------------------------------------------------- global forms

std::shared_ptr<TBank> CreateBank(int64_t size) { return TBank::Create(size); }
std::shared_ptr<TBank> CreateStaticBank(void* buffer, int64_t size) {
  return TBank::CreateStatic(buffer, size);
}
bool ResizeBank(const std::shared_ptr<TBank>& bank, int64_t size) {
  return bank && bank->Resize(size);
}
int64_t BankSize(const std::shared_ptr<TBank>& bank) { return bank ? bank->Size() : 0; }
