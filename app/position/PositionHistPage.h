#pragma once
// The "History" page of a position's description sheet: the position's trades, oldest first.

#include "app/position/HtmlPage.h"

class CPositionHistPage : public CHtmlPage {
 public:
  CPositionHistPage(CVelmoraDoc* pDocument, std::string position);

 protected:
  std::string BuildHtml() override;
};
