// The "General" page of a position's description sheet.

#include "app/position/PositionDescPage.h"

#include "app/position/PositionHtml.h"

CPositionDescPage::CPositionDescPage(CVelmoraDoc* pDocument, std::string position)
    : CHtmlPage(QStringLiteral("General"), pDocument, std::move(position)) {}

std::string CPositionDescPage::BuildHtml() { return BuildPositionDescriptionHtml(*m_pDocument, m_strPosition); }
