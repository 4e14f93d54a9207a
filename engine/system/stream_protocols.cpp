/*
 * Defines the engine's own address protocols and makes them once. Each handler compares the
 * lower-cased protocol from OpenUrlStream with its own and returns nullptr for any other, so the
 * built-in handlers never compete for one address. The wrapping handlers open the rest of the
 * address through OpenUrlStream again and wrap the result, so the outermost protocol is handled
 * first. The built-ins are function-local statics made with BuiltinTag inside call_once, so they
 * stay linked until exit.
 */
#include "engine/system/stream_protocols.h"

#include <functional>
#include <mutex>

#include "engine/system/bank.h"
#include "engine/system/incbin.h"
#include "engine/system/net_stream.h"
#include "engine/system/text_stream.h"

namespace {

// "proto::address": the stream the address opens, wrapped.
class TWrappingFactory : public TStreamFactory {
 public:
  using Wrap = std::function<std::shared_ptr<TStream>(std::shared_ptr<TStream>)>;
  TWrappingFactory(std::string proto, Wrap wrap)
      : TStreamFactory(BuiltinTag{}), _proto(std::move(proto)), _wrap(std::move(wrap)) {}
  std::shared_ptr<TStream> CreateStream(const std::string&, const std::string& proto,
                                        const std::string& path, bool readable,
                                        bool writeable) override {
    if (proto != _proto) return nullptr;
    // For "utf8::bigendian::a.bin" this handler opens "bigendian::a.bin" and wraps it as UTF-8
    // text; an inner address that cannot be opened gives nullptr.
    auto inner = OpenUrlStream(path, readable, writeable);
    return inner ? _wrap(std::move(inner)) : nullptr;
  }

 private:
  const std::string _proto;
  const Wrap _wrap;
};

class TIncbinFactory : public TStreamFactory {
 public:
  TIncbinFactory() : TStreamFactory(BuiltinTag{}) {}
  std::shared_ptr<TStream> CreateStream(const std::string&, const std::string& proto,
                                        const std::string& path, bool readable,
                                        bool writeable) override {
    // A request to write gets nullptr, and the bank stream is always opened read-only.
    if (proto != "incbin" || writeable) return nullptr;
    return TBankStream::Create(IncbinBank(path), readable, false);
  }
};

// "tcp::host:port": a connection both ways, whatever the flags ask.
class TTcpFactory : public TStreamFactory {
 public:
  TTcpFactory() : TStreamFactory(BuiltinTag{}) {}
  std::shared_ptr<TStream> CreateStream(const std::string&, const std::string& proto,
                                        const std::string& path, bool, bool) override {
    if (proto != "tcp") return nullptr;
    return TSocketStream::Connect(path);
  }
};

// "http::host[:port]/path" and "https::host[:port]/path": the body of a GET,
// for reading only.
class THttpFactory : public TStreamFactory {
 public:
  THttpFactory() : TStreamFactory(BuiltinTag{}) {}
  std::shared_ptr<TStream> CreateStream(const std::string&, const std::string& proto,
                                        const std::string& path, bool,
                                        bool writeable) override {
    if ((proto != "http" && proto != "https") || writeable) return nullptr;
    return HttpGet(proto, path);
  }
};

TWrappingFactory::Wrap Text(TTextEncoding encoding) {
  return [encoding](std::shared_ptr<TStream> s) {
    return std::make_shared<TTextStream>(std::move(s), encoding);
  };
}

TWrappingFactory::Wrap Order(bool big) {
  return [big](std::shared_ptr<TStream> s) {
    return std::make_shared<TEndianStream>(std::move(s), big);
  };
}

}  // namespace

void MakeBuiltinStreamFactories() {
  static std::once_flag once;
  // call_once keeps a second call from linking the statics into the list again.
  std::call_once(once, [] {
    static TWrappingFactory latin1("latin1", Text(TEXT_LATIN1));
    static TWrappingFactory utf8("utf8", Text(TEXT_UTF8));
    static TWrappingFactory utf16be("utf16be", Text(TEXT_UTF16BE));
    static TWrappingFactory utf16le("utf16le", Text(TEXT_UTF16LE));
    static TWrappingFactory bigendian("bigendian", Order(true));
    static TWrappingFactory littleendian("littleendian", Order(false));
    static TIncbinFactory incbin;
    static TTcpFactory tcp;
    static THttpFactory http;
  });
}
