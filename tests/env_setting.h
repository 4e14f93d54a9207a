// An environment variable set for one scope (a test's per-user folders), put
// back as it was afterwards.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

class EnvSetting {
 public:
  // value nullptr unsets the variable.
  EnvSetting(const char* name, const char* value) : name_(name) {
    if (const char* v = getenv(name)) old_ = v;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvSetting() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};
