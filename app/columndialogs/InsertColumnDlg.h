#pragma once
// The "Insert Column" dialog: for each group of the Chainscope window (asset, options, positions),
// one tab with the columns the engine offers that the document does not show ("Available") and the
// columns it shows, in order ("Selected"). Columns move between the lists with Add and Remove,
// double clicks or drag and drop, are ordered with Move Up and Move Down, and a selected column's
// inputs are a button away. Each tab keeps its edits and highlights across tab switches; OK hands the
// three lists to the document, Cancel changes nothing.
//
// Only drags that this dialog's own "Available" list began are taken: a drop carries a token that
// only this dialog knows.

#include <QByteArray>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "uikit/dialog/Dialog.h"

class CColumnList;
class CSelectedColumnList;
class CVelmoraDoc;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

using StringArray = std::vector<std::string>;

class CInsertColumnDlg : public CDialog {
 public:
  // The format of the data a drag from "Available" carries.
  static constexpr const char* kDragFormat = "application/x-velmora-insert-column";
  static constexpr const char* kTipTitle = "Indicator Description";
  static constexpr int kTipShowMs = 65535;

  // nFirstKind: the tab shown first (1 asset, 2 options, 3 positions).
  CInsertColumnDlg(int nFirstKind, CVelmoraDoc* pDoc, QWidget* pParent = nullptr);
  ~CInsertColumnDlg() override;

  // The data a drag begun in "Available" carries (the caller owns it).
  QMimeData* MakeDragData() const;

  int CurrentKind() const { return m_nKind; }
  QTabBar* Tabs() const { return m_pTabs; }
  CColumnList* AvailableList() const { return m_pAvailable; }
  CSelectedColumnList* SelectedList() const { return m_pSelected; }
  QPushButton* AddButton() const { return m_pAdd; }
  QPushButton* RemoveButton() const { return m_pRemove; }
  QPushButton* MoveUpButton() const { return m_pMoveUp; }
  QPushButton* MoveDownButton() const { return m_pMoveDown; }
  QPushButton* InputsButton() const { return m_pInputs; }
  QPlainTextEdit* DescriptionBox() const { return m_pDescription; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void CreateControls();
  void ShowTab(int nKind);
  void StoreTab(int nKind);
  void OnTabChanged(int nIndex);
  void OnAdd();
  void OnRemove();
  void OnMove(int nDelta);
  void OnInputs();
  void UpdateButtonsAndDescription();
  void BeginDrag();
  bool IsOwnDrag(const QMimeData* pData) const;
  // Puts the insertion mark where the dialog point lies over "Selected"; false when it lies elsewhere.
  bool TrackInsertMark(const QPoint& point);
  bool ShowTip(CColumnList* pList, QEvent* pEvent);

  static std::size_t Slot(int nKind) { return static_cast<std::size_t>(nKind - 1); }

  std::array<StringArray, 3> m_all;
  std::array<StringArray, 3> m_selected;
  std::array<StringArray, 3> m_availableHighlights;
  std::array<StringArray, 3> m_selectedHighlights;
  CVelmoraDoc* m_pDoc;
  int m_nKind;
  QByteArray m_dragToken;

  QTabBar* m_pTabs = nullptr;
  CColumnList* m_pAvailable = nullptr;
  CSelectedColumnList* m_pSelected = nullptr;
  QPushButton* m_pAdd = nullptr;
  QPushButton* m_pRemove = nullptr;
  QPushButton* m_pMoveUp = nullptr;
  QPushButton* m_pMoveDown = nullptr;
  QPushButton* m_pInputs = nullptr;
  QPlainTextEdit* m_pDescription = nullptr;
  // The list that last had the focus: the one whose highlighted entry the box describes.
  CColumnList* m_pUsedList = nullptr;
};
