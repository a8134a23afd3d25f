#pragma once
// One environment variable set for a scope; what was there before is put back at its end.

#include <cstdlib>
#include <optional>
#include <string>

namespace lookuptest {

class ScopedVariable {
 public:
  ScopedVariable(const char* szName, const std::string& value) : m_name(szName) {
    if (const char* szOld = std::getenv(szName)) m_old = szOld;
    ::setenv(szName, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else ::unsetenv(m_name.c_str());
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace lookuptest
