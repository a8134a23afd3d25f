#pragma once
// The "General" page of a position's description sheet: its name, status, ID and traded symbols.

#include "app/position/HtmlPage.h"

class CPositionDescPage : public CHtmlPage {
 public:
  CPositionDescPage(CVelmoraDoc* pDocument, std::string position);

 protected:
  std::string BuildHtml() override;
};
