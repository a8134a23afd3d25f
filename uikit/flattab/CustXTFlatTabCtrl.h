#pragma once
// CCustXTFlatTabCtrl: a flat, sheet-style tab strip painted by the control itself. Trapezoid tabs
// lie along one edge; optional arrow buttons scroll tabs that do not fit, optional tooltips name the
// tab under the pointer, an optional horizontal scroll bar sits beside the tabs with a gripper that
// moves the boundary between the two, each tab may carry a child window shown while it is current,
// labels may be drawn by the owner, and single tabs may be disabled.
//
// The owner hears of a click that changes the current tab twice: TCN_SELCHANGING before (a non-zero
// answer keeps the current tab) and TCN_SELCHANGE after. Changes made by calls send nothing.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QScrollBar;

class CCustXTFlatTabCtrl : public QWidget {
 public:
  // Style bits given to Create.
  static constexpr unsigned kTabsAtBottom = 0x0001;
  static constexpr unsigned kArrowButtons = 0x0002;
  static constexpr unsigned kHomeEndButtons = 0x0004;  // implies kArrowButtons
  static constexpr unsigned kToolTips = 0x0008;
  static constexpr unsigned kScrollBar = 0x0010;
  static constexpr unsigned kOwnerDrawn = 0x2000;

  // Notification codes.
  static constexpr int TCN_SELCHANGE = -551;
  static constexpr int TCN_SELCHANGING = -552;

  // The buttons' command ids.
  static constexpr int kCommandLeft = 5513;
  static constexpr int kCommandRight = 5514;
  static constexpr int kCommandFirst = 5515;
  static constexpr int kCommandLast = 5516;

  // Owner drawing: the control type, the label box and the state bits of a label to draw.
  static constexpr int kOwnerDrawControlType = 101;
  static constexpr unsigned ODS_SELECTED = 1;
  static constexpr unsigned ODS_DISABLED = 4;
  static constexpr unsigned ODA_DRAWENTIRE = 1;
  struct DrawItem {
    int controlType = kOwnerDrawControlType;
    int controlId = 0;
    int item = 0;
    unsigned action = ODA_DRAWENTIRE;
    unsigned state = 0;
    QRect box;
  };

  // The owner's side: a notification answers its result (TCN_SELCHANGING: non-zero cancels); a
  // measurement answers the label's size, or an empty size to let the control measure the text.
  using NotifyHandler = std::function<int(CCustXTFlatTabCtrl& control, int code)>;
  using MeasureItemHandler = std::function<QSize(int item)>;
  using DrawItemHandler = std::function<void(QPainter& painter, const DrawItem& item)>;

  explicit CCustXTFlatTabCtrl(QWidget* parent = nullptr);
  ~CCustXTFlatTabCtrl() override;

  // Makes the control a visible child of parent over rect, with the style bits and control id.
  virtual bool Create(unsigned style, const QRect& rect, QWidget* parent, int id);

  // Inserts a tab before index (0 .. count); window, when given, becomes the control's child and is
  // shown while the tab is current. The new tab becomes current. Answers index, or -1.
  virtual int InsertItem(int index, const QString& label, QWidget* window = nullptr);
  // The same with a string resource id as label (an unknown id gives an empty label).
  virtual int InsertItem(int index, unsigned labelId, QWidget* window = nullptr);
  virtual bool DeleteItem(int index);
  virtual bool DeleteAllItems();
  virtual bool GetItemRect(int index, QRect& rect) const;
  // The tab under point, or -1.
  virtual int HitTest(const QPoint& point) const;
  virtual int GetCurSel() const { return m_nCurrent; }
  // Makes index current and scrolls it into view; answers the previous index, or -1 for a bad index.
  virtual int SetCurSel(int index);
  virtual int GetItemCount() const { return static_cast<int>(m_items.size()); }
  virtual void SetTipText(int index, const QString& text);
  virtual QString GetTipText(int index) const;
  virtual void ScrollToFirst();
  // The button under point (0 to 3), or -1.
  virtual int ButtonHitTest(const QPoint& point) const;
  // How far neighbouring tabs overlap.
  virtual int TabOverlap() const { return m_nTabHeight / 2 + 2; }

  bool EnableTab(int index, bool enable);
  bool IsTabEnabled(int index) const;
  bool SetItemText(int index, const QString& label);
  QString GetItemText(int index) const;
  QWidget* GetItemWindow(int index) const;
  // Puts the gripper at value pixels from the strip's left, or at value percent of the width.
  void SetGripperPosition(int value, bool percent);
  void SyncScrollBar();

  void SetNotifyHandler(NotifyHandler handler) { m_onNotify = std::move(handler); }
  void SetMeasureItemHandler(MeasureItemHandler handler) { m_onMeasureItem = std::move(handler); }
  void SetDrawItemHandler(DrawItemHandler handler) { m_onDrawItem = std::move(handler); }

  int ControlId() const { return m_nId; }
  unsigned Style() const { return m_style; }
  int ButtonWidth() const { return m_nButtonWidth; }
  // As tall as a horizontal scroll bar, or taller when the labels' font needs it.
  int TabHeight() const { return m_nTabHeight; }
  QRect StripRect() const { return m_rcStrip; }
  QRect WindowArea() const { return m_rcWindows; }
  QRect GripperRect() const { return m_rcGripper; }
  int GripperPosition() const { return m_nGripperPos; }
  int ScrollOffset() const { return m_nScrollOffset; }
  QScrollBar* ScrollBar() const { return m_pScrollBar; }
  int ButtonCount() const { return m_nButtons; }
  // The button with a command id: its rectangle, and whether it is enabled; false when absent.
  bool ButtonState(int command, QRect* rect, bool* enabled) const;
  // The text the tooltip shows now ("Tip Text" until the pointer was over a tab).
  QString ToolText() const { return m_toolText; }
  bool IsDraggingGripper() const { return m_bDraggingGripper; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Item {
    QPointer<QWidget> window;
    QString label;
    QString tooltip;
    int ordinal = 0;
    bool disabled = false;
  };
  struct Button {
    QRect rect;
    bool pressed = false;
    bool enabled = true;
    int command = 0;
    bool bar = false;
    bool pointsLeft = true;
  };

  void OnCreate();
  void LoadColours();
  // The label fonts, and the tab height that fits them.
  void LoadFonts();
  void Layout();
  void UpdateButtons();
  // After a resize: no more scroll than the tabs need at the new width, and never below 0.
  void KeepScrollWithinWidth();
  void ScrollIntoView(int index);
  void OnCommand(int command);
  void RemoveItem(int index);

  int TabWidth(int index) const;
  int TotalTabWidth() const;
  // A tab's left edge before scrolling, counted from the tab area's start.
  int UnscrolledLeft(int index) const;
  int ButtonsEnd() const { return m_nButtons * m_nButtonWidth; }
  int TabAreaEnd() const;
  int TabAreaWidth() const { return TabAreaEnd() - ButtonsEnd(); }
  Button* FindButton(int command);

  int Notify(int code);
  void StartGripperDrag(const QPoint& point);
  void EndGripperDrag();
  void ShowToolTip(const QPoint& point, const QPoint& globalPoint);

  void PaintButton(QPainter& painter, const Button& button) const;
  void PaintTab(QPainter& painter, int index, int x) const;
  void PaintGripper(QPainter& painter) const;

  bool m_bCreated = false;
  unsigned m_style = 0;
  int m_nId = 0;
  bool m_bHasWindows = false;
  int m_nButtonWidth;
  int m_nTabHeight;
  QRect m_rcStrip;
  QRect m_rcWindows;
  int m_nCurrent = -1;
  int m_nScrollOffset = 0;
  QFont m_font;
  QFont m_boldFont;
  QScrollBar* m_pScrollBar = nullptr;
  QRect m_rcScrollBar;
  QRect m_rcGripper;
  int m_nGripperPos = -1;
  int m_nGripperPercent = 60;
  QColor m_crShadow, m_crButtonText, m_crHighlight, m_crWindow, m_crFace, m_crWindowText;
  std::vector<Item> m_items;
  bool m_bDraggingGripper = false;
  int m_nDragOffset = 0;
  QPointer<QWidget> m_pFocusBeforeDrag;
  std::array<Button, 4> m_buttons;
  int m_nButtons = 0;
  QString m_toolText;
  NotifyHandler m_onNotify;
  MeasureItemHandler m_onMeasureItem;
  DrawItemHandler m_onDrawItem;
};
