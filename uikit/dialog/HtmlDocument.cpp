// Writing a page of our own into a browser's document.

#include "uikit/dialog/HtmlDocument.h"

browser::HRESULT WriteHtmlDocument(IHtmlDocument* pDocument, const char* pszText) {
  if (pDocument == nullptr) return browser::E_POINTER;
  pDocument->Write(pszText != nullptr ? QString::fromUtf8(pszText) : QString());
  pDocument->Close();
  return browser::S_OK;
}
