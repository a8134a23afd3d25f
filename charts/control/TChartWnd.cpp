// The window that hosts a chart control: the control made from the factory and the calls passed to it.

#include "charts/control/TChartWnd.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "charts/control/QtChartControl.h"

CTChartWnd::CTChartWnd(ChartControlFactory factory, QWidget* parent)
    : QWidget(parent), m_factory(factory ? std::move(factory) : ChartControlFactory(MakeQtChartControl)) {}

// The control's widget is a child of this window: it goes before Qt deletes the children.
CTChartWnd::~CTChartWnd() { m_pControl.reset(); }

bool CTChartWnd::Create(const QString& windowName, const QRect& rect, QWidget* parent, int nId) {
  if (m_pControl) return false;
  if (parent != nullptr) setParent(parent);
  m_pControl = m_factory(this);
  if (!m_pControl) return false;
  m_nId = nId;
  setObjectName(QStringLiteral("%1:%2").arg(QLatin1String(kClassName)).arg(nId));
  setWindowTitle(windowName);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(m_pControl->Widget());
  if (rect.isValid()) setGeometry(rect);
  OnControlCreated();
  return true;
}

void CTChartWnd::PrintOnPage(QPainter& painter, const QRect& page) {
  if (!m_pControl) return;
  const int nSide = std::min(page.width(), page.height());
  const QRect target(page.left() + (page.width() - nSide) / 2, page.top() + (page.height() - nSide) / 2, nSide,
                     nSide * 3 / 4);
  // The control keeps its square page square: the painter squeezes it to three quarters high.
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(1.0, 0.75);
  m_pControl->Draw(painter, QRect(0, 0, nSide, nSide));
  painter.restore();
}
