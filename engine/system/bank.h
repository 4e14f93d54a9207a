// Memory banks: a block of bytes the program owns (resizable) or borrows
// (fixed, possibly read-only), and the stream over one.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/system/serialise.h"
#include "engine/system/stream.h"

// The largest bank the engine makes (64 GiB): a larger size, as a damaged
// length would give, is refused before the allocator is asked.
constexpr int64_t BANK_MAX_SIZE = int64_t{1} << 36;

class TBank : public TSerialisable {
 public:
  TBank(const TBank&) = delete;
  TBank& operator=(const TBank&) = delete;
  ~TBank() override;

  // size zero bytes of the bank's own memory; nullptr for a size outside
  // 0..BANK_MAX_SIZE or when the memory cannot be had.
  static std::shared_ptr<TBank> Create(int64_t size);
  // A bank over memory it does not own; the memory must outlive the bank.
  // nullptr for a null buffer with a size, or a negative size.
  static std::shared_ptr<TBank> CreateStatic(void* buffer, int64_t size);
  static std::shared_ptr<TBank> CreateReadOnly(const void* buffer, int64_t size);

  uint8_t* Buf() { return _readOnly ? nullptr : _buf; }  // nullptr when read-only
  const uint8_t* Data() const { return _buf; }
  int64_t Size() const { return _size; }
  int64_t Capacity() const { return _capacity; }  // -1 when borrowed
  bool ReadOnly() const { return _readOnly; }
  // Keeps the first bytes, zero-fills what is new; false for a borrowed bank
  // or when the memory cannot be had (the bank is then unchanged).
  bool Resize(int64_t size);

  std::string TypeName() const override { return "TBank"; }
  void WriteFields(TStream& stream) const override;

 private:
  TBank() = default;
  uint8_t* _buf = nullptr;
  int64_t _size = 0;
  int64_t _capacity = 0;
  bool _readOnly = false;
};

// Reads and writes the bank's bytes in place, never past its size: a write
// that reaches the end moves what fits. Seek stays within 0..Size().
class TBankStream : public TStream {
 public:
  // nullptr for a null bank, or for writing to a read-only one.
  static std::shared_ptr<TBankStream> Create(const std::shared_ptr<TBank>& bank, bool readable,
                                             bool writeable);
  int64_t Pos() override;
  int64_t Size() override { return _bank ? _bank->Size() : 0; }
  int64_t Seek(int64_t pos) override;
  int Close() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;

  std::shared_ptr<TBank> _bank;
  int64_t _pos = 0;  // never past the bank's end, even after the bank shrank
  bool _readable = false;
  bool _writeable = false;
};

// Global forms.
std::shared_ptr<TBank> CreateBank(int64_t size = 0);
std::shared_ptr<TBank> CreateStaticBank(void* buffer, int64_t size);
bool ResizeBank(const std::shared_ptr<TBank>& bank, int64_t size);
int64_t BankSize(const std::shared_ptr<TBank>& bank);  // 0 for nullptr
