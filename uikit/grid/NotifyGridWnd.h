#pragma once
// CNotifyGridWnd: a grid inside a dialog or form. It reports the editing of its cells to its parent
// widget, which answers through IGridNotifyTarget; a parent that does not answer allows everything.
// For the events that ask, a nonzero answer refuses.

#include <cstdint>

#include "uikit/grid/GridWnd.h"

inline constexpr unsigned GRIDN_MODIFYCELL = 6401;
inline constexpr unsigned GRIDN_ENDEDITING = 6402;
inline constexpr unsigned GRIDN_STARTEDITING = 6403;
inline constexpr unsigned GRIDN_DELETECELL = 6404;
inline constexpr unsigned GRIDN_CANCELEDEDITING = 6405;
inline constexpr unsigned GRIDN_VALIDATECELL = 6406;
inline constexpr unsigned GRIDN_CANCELEDITING = 6407;
inline constexpr unsigned GRIDN_INITCURRENTCELL = 6408;
inline constexpr unsigned GRIDN_MOVEDCURRENTCELL = 6409;

// One notification; it lives for the duration of the call.
struct NMGRIDCELL {
  CGridWnd* hwndFrom;
  std::uint32_t idFrom;
  std::uint32_t code;
  std::uint32_t row;     // 0 is the first header row
  std::uint32_t column;  // 0 is the row-header column
};

class IGridNotifyTarget {
 public:
  virtual ~IGridNotifyTarget() = default;
  // id: the grid's control identifier. The answer of an event that asks: nonzero refuses.
  virtual long OnGridNotify(unsigned id, const NMGRIDCELL& notification) = 0;
};

class CNotifyGridWnd : public CGridWnd {
 public:
  explicit CNotifyGridWnd(QWidget* parent = nullptr) : CGridWnd(parent) {}

 protected:
  void OnModifyCell(int nRow, int nCol) override;
  bool OnEndEditing(int nRow, int nCol) override;
  bool OnStartEditing(int nRow, int nCol) override;
  bool OnDeleteCell(int nRow, int nCol) override;
  void OnCanceledEditing(int nRow, int nCol) override;
  bool OnValidateCell(int nRow, int nCol) override;
  bool OnCancelEditing(int nRow, int nCol) override;
  void OnInitCurrentCell(int nRow, int nCol) override;
  void OnMovedCurrentCell(int nRow, int nCol) override;

 private:
  // The parent's answer; 0 when the parent takes no notifications.
  long Notify(unsigned nCode, int nRow, int nCol);
};
