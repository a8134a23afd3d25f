#pragma once
// The look and contents of one grid cell, built from parts: the grid's standard style, the header
// styles, a column's style and the cell's own, each setting only what it names; a later part wins.
// CGridRange names a block of cells, whole rows or whole columns.

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>
#include <utility>

// What draws and edits a cell.
enum class EGridControl { Static, Edit };

class CGridStyle {
 public:
  bool HasText() const { return m_set & kText; }
  const QString& Text() const { return m_text; }
  CGridStyle& SetText(QString text);

  bool HasTextColor() const { return m_set & kTextColor; }
  QColor TextColor() const { return m_textColor; }
  CGridStyle& SetTextColor(QColor color);

  bool HasBackColor() const { return m_set & kBackColor; }
  QColor BackColor() const { return m_backColor; }
  CGridStyle& SetBackColor(QColor color);

  bool HasFont() const { return m_set & kFont; }
  const QFont& Font() const { return m_font; }
  CGridStyle& SetFont(QFont font);

  bool HasAlignment() const { return m_set & kAlignment; }
  Qt::Alignment Alignment() const { return m_alignment; }
  CGridStyle& SetAlignment(Qt::Alignment alignment);

  bool HasControl() const { return m_set & kControl; }
  EGridControl Control() const { return m_control; }
  CGridStyle& SetControl(EGridControl control);

  // A mark of the program's own (such as the trade mark): 0 when none.
  bool HasUserMark() const { return m_set & kUserMark; }
  int UserMark() const { return m_nUserMark; }
  CGridStyle& SetUserMark(int nMark);

  // Takes over every part that other sets.
  void Apply(const CGridStyle& other);
  bool IsEmpty() const { return m_set == 0; }

 private:
  // Stores one part's value and marks the part set.
  template <typename T>
  CGridStyle& Put(T& member, T value, unsigned nPart) {
    member = std::move(value);
    m_set |= nPart;
    return *this;
  }

  enum : unsigned {
    kText = 1,
    kTextColor = 2,
    kBackColor = 4,
    kFont = 8,
    kAlignment = 16,
    kControl = 32,
    kUserMark = 64,
  };
  unsigned m_set = 0;
  QString m_text;
  QColor m_textColor;
  QColor m_backColor;
  QFont m_font;
  Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
  EGridControl m_control = EGridControl::Static;
  int m_nUserMark = 0;
};

struct CGridRange {
  enum class EKind { Cells, Rows, Columns };
  EKind kind = EKind::Cells;
  int top = 0;
  int left = 0;
  int bottom = -1;
  int right = -1;

  static CGridRange Cells(int top, int left, int bottom, int right) { return {EKind::Cells, top, left, bottom, right}; }
  static CGridRange Rows(int top, int bottom) { return {EKind::Rows, top, 0, bottom, -1}; }
  static CGridRange Columns(int left, int right) { return {EKind::Columns, 0, left, -1, right}; }

  bool IsEmpty() const;
  bool ContainsRow(int row) const { return row >= top && row <= bottom; }
  bool ContainsColumn(int col) const { return col >= left && col <= right; }
  // Whole rows and whole columns reach every cell of their rows or columns.
  bool Contains(int row, int col) const;
  bool operator==(const CGridRange&) const = default;
};
