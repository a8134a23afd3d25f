// The next print preview dialog given the program's title and icon.

#include "charts/preview/PreviewRetitler.h"

#include <QApplication>
#include <QEvent>
#include <QPrintPreviewDialog>

#include "uikit/images/ProgramImages.h"

CPreviewRetitler::CPreviewRetitler(QObject* pOwner) : QObject(pOwner) {
  qApp->installEventFilter(this);
  m_bWatching = true;
}

CPreviewRetitler::~CPreviewRetitler() {
  if (m_bWatching) qApp->removeEventFilter(this);
}

bool CPreviewRetitler::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (m_bWatching && pEvent->type() == QEvent::Show) {
    if (auto* pPreview = qobject_cast<QPrintPreviewDialog*>(pWatched)) Retitle(pPreview);
  }
  return false;
}

void CPreviewRetitler::Retitle(QDialog* pPreview) {
  qApp->removeEventFilter(this);
  m_bWatching = false;
  m_pPreview = pPreview;
  pPreview->setWindowTitle(QString::fromLatin1(kTitle));
  pPreview->setWindowIcon(ProgramIcon());
  // From now on the retitler goes with the preview.
  setParent(pPreview);
}
