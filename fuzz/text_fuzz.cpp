// The text encodings and the object reader over arbitrary bytes. Every
// encoding reads the bytes to their end with each line moving on, gives text
// with no lone surrogate, and gives the same text again when that text is
// written back and read once more. ReadObject never raises, and a bank it
// returns writes back exactly the bytes it was read from.
#include <cstdint>
#include <string>

#include "engine/system/bank.h"
#include "engine/system/text_stream.h"
#include "fuzz/fuzz_common.h"

namespace {

std::u16string AllText(const std::string& bytes, TTextEncoding e) {
  TTextStream s(std::make_shared<TMemoryStream>(bytes), e);
  std::u16string text;
  while (!s.Eof()) {
    const int64_t before = s.Pos();
    text += s.ReadLine();
    text += u'\n';
    FUZZ_CHECK(s.Pos() > before);
  }
  return text;
}

bool NoLoneSurrogate(const std::u16string& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    const bool high = t[i] >= 0xD800 && t[i] <= 0xDBFF, low = t[i] >= 0xDC00 && t[i] <= 0xDFFF;
    if (low) return false;
    if (high) {
      if (i + 1 >= t.size() || t[i + 1] < 0xDC00 || t[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (TTextEncoding e : {TEXT_LATIN1, TEXT_UTF8, TEXT_UTF16BE, TEXT_UTF16LE}) {
    const std::u16string text = AllText(bytes, e);
    FUZZ_CHECK(NoLoneSurrogate(text));
    auto mem = std::make_shared<TMemoryStream>();
    TTextStream(mem, e).WriteString(text);
    FUZZ_CHECK(AllText(mem->Bytes(), e) == text);
  }

  TMemoryStream objects(bytes);
  if (auto bank = std::dynamic_pointer_cast<TBank>(objects.ReadObject())) {
    TMemoryStream again;
    again.WriteObject(bank);
    FUZZ_CHECK(again.Bytes() == bytes.substr(0, static_cast<size_t>(objects.Pos())));
  }
  return 0;
}
