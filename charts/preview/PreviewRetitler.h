#pragma once
// CPreviewRetitler: gives the next print preview dialog that opens the program's title "Velmora
// Preview" and its icon. A chart view makes one just before asking its chart control for a preview.
// It watches the application's windows being shown, leaves every other window alone, and ends with
// the preview it caught, or with its owner (the view) if none comes.

#include <QObject>
#include <QPointer>

class QDialog;

class CPreviewRetitler final : public QObject {
 public:
  static constexpr const char* kTitle = "Velmora Preview";

  // Owned by pOwner until it catches a preview, then by the preview.
  explicit CPreviewRetitler(QObject* pOwner);
  ~CPreviewRetitler() override;

  QDialog* Preview() const { return m_pPreview; }

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void Retitle(QDialog* pPreview);

  QPointer<QDialog> m_pPreview;
  bool m_bWatching = false;
};
