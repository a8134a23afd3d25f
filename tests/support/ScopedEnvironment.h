#pragma once
// Environment variables set, unset or only kept for a scope: at its end each is put back as it was
// before, also when the test changed it meanwhile.

#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnvironment {
 public:
  // Each name set to its value, or unset where the value is null.
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      Keep(name);
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
  }
  ScopedEnvironment(const char* name, const std::string& value) : ScopedEnvironment({{name, value.c_str()}}) {}
  // The names left as they are now, to be put back at the end of the scope.
  static ScopedEnvironment Keeping(std::initializer_list<const char*> names) {
    ScopedEnvironment scope;
    for (const char* name : names) scope.Keep(name);
    return scope;
  }
  ~ScopedEnvironment() {
    // Backwards, so that a name given twice ends as it was before the first.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }
  ScopedEnvironment(ScopedEnvironment&& other) noexcept : saved_(std::exchange(other.saved_, {})) {}
  ScopedEnvironment& operator=(ScopedEnvironment&&) = delete;

 private:
  ScopedEnvironment() = default;
  void Keep(const char* name) {
    const char* before = ::getenv(name);
    saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
