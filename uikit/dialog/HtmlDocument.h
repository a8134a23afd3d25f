#pragma once
// What a browser offers for writing a page of our own: the document of the page it shows, into
// which text is written and which is then closed, after which the browser shows what was written.
// WriteHtmlDocument writes one whole text that way.

#include <QString>

class IHtmlDocument {
 public:
  virtual ~IHtmlDocument() = default;
  // Appends text to the document being written.
  virtual void Write(const QString& text) = 0;
  // Ends the writing: the browser shows the document.
  virtual void Close() = 0;
};

// Results, in the browser's terms.
namespace browser {
using HRESULT = long;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003L);
}  // namespace browser

// Writes the UTF-8 text (null: an empty text) into the document and closes it. E_POINTER, with
// nothing written, without a document.
browser::HRESULT WriteHtmlDocument(IHtmlDocument* pDocument, const char* pszText);
