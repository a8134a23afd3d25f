// The "History" page of a position's description sheet.

#include "app/position/PositionHistPage.h"

#include "app/position/PositionHtml.h"

CPositionHistPage::CPositionHistPage(CVelmoraDoc* pDocument, std::string position)
    : CHtmlPage(QStringLiteral("History"), pDocument, std::move(position)) {}

std::string CPositionHistPage::BuildHtml() { return BuildPositionHistoryHtml(*m_pDocument, m_strPosition); }
