#pragma once
// The document's texts as its engine instance takes them: UTF-8 on the document's side, UTF-16 on
// the engine's. Used by the files of the document's engine facade only.

#include <string>

#include "app/document/VelmoraDoc.h"
#include "platform/text/Strings.h"

namespace doctext {

// A UTF-8 text of the user interface as the engine takes it; a null text stays null.
class EngineText {
 public:
  explicit EngineText(const char* pszText) : m_bNull(pszText == nullptr) {
    if (!m_bNull) m_text = plat::Utf8ToUtf16(pszText);
  }
  const char16_t* Get() const { return m_bNull ? nullptr : m_text.c_str(); }

 private:
  bool m_bNull;
  std::u16string m_text;
};

inline EngineNameList ToEngineNames(const StringArray& names) {
  EngineNameList list;
  list.reserve(names.size());
  for (const std::string& name : names) list.push_back(plat::Utf8ToUtf16(name));
  return list;
}

inline void AppendNames(const EngineNameList& list, StringArray& names) {
  for (const std::u16string& name : list) names.push_back(plat::Utf16ToUtf8(name));
}

}  // namespace doctext
