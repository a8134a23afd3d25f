// The property grid: its category and value rows, their editors, and the description pane.

#include "uikit/propertygrid/PropertyGrid.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Data kept on column 0 of each value row: its kind as an int, its description and a choice's
// names. AddItem sets them; Kind, Description and Names read them back.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kDescriptionRole = Qt::UserRole + 2;
constexpr int kNamesRole = Qt::UserRole + 3;

// ItemBool compares the value text with kTrue exactly, so any other text, "true" included, reads
// as false.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// The tree of the grid: a click on a value starts editing it, and editing a row always edits its
// value, whichever cell is current.
class CPropertyTree final : public QTreeWidget {
 public:
  explicit CPropertyTree(QWidget* pParent) : QTreeWidget(pParent) {}

  // These expose the protected index/item mapping so the delegate and the grid can turn a model
  // index into its row and back.
  QTreeWidgetItem* ItemAt(const QModelIndex& index) const { return itemFromIndex(index); }
  QModelIndex IndexOf(const QTreeWidgetItem* pItem, int nColumn) const { return indexFromItem(pItem, nColumn); }

  // The captions take half the width, or more where the longest caption needs it (with a character's
  // room before the values): a caption is never cut short, the value column gives way.
  void FitCaptionColumn() {
    // For example, with a viewport 400 wide, a widest caption hint of 230 and an average character
    // of 7: max(200, 237) gives the caption column 237, and the stretched last section takes the
    // rest.
    const int nWidest = sizeHintForColumn(0) + fontMetrics().averageCharWidth();
    header()->resizeSection(0, std::max(viewport()->width() / 2, nWidest));
  }

 protected:
  // Any edit request is redirected to column 1 of the same row, so typing with the caption cell
  // current edits the value; top-level rows (categories) never open an editor.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* pEvent) override {
    const QTreeWidgetItem* pItem = itemFromIndex(index);
    if (pItem == nullptr || CPropertyGrid::IsCategory(pItem)) return false;
    return QTreeWidget::edit(index.siblingAtColumn(1), trigger, pEvent);
  }

  // Clicks are not among the view's edit triggers, so a left release on a value cell starts
  // editing here, passing AllEditTriggers so the base accepts it; it is skipped while an editor is
  // already open. The base still refuses a row without ItemIsEditable, which categories lack.
  void mouseReleaseEvent(QMouseEvent* pEvent) override {
    QTreeWidget::mouseReleaseEvent(pEvent);
    const QModelIndex index = indexAt(pEvent->position().toPoint());
    if (pEvent->button() == Qt::LeftButton && index.isValid() && index.column() == 1 &&
        state() != QAbstractItemView::EditingState)
      QTreeWidget::edit(index, QAbstractItemView::AllEditTriggers, pEvent);
  }

  // After each resize the caption column is refitted to half the new width, or to the widest
  // caption.
  void resizeEvent(QResizeEvent* pEvent) override {
    QTreeWidget::resizeEvent(pEvent);
    FitCaptionColumn();
  }
};

// Editors by item kind, the category rows' look and the lines between the cells.
class CPropertyDelegate final : public QStyledItemDelegate {
 public:
  // The tree owns the delegate as its parent; the grid is held only as a pointer that DetachGrid
  // clears.
  CPropertyDelegate(CPropertyGrid* pGrid, CPropertyTree* pTree) : QStyledItemDelegate(pTree), m_pGrid(pGrid), m_pTree(pTree) {}

  QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QTreeWidgetItem* pItem = m_pTree->ItemAt(index);
    // Categories and caption cells get no editor at all.
    if (index.column() != 1 || pItem == nullptr || CPropertyGrid::IsCategory(pItem)) return nullptr;
    switch (CPropertyGrid::Kind(pItem)) {
      case CPropertyGrid::ItemKind::kChoice: {
        auto* pCombo = new QComboBox(pParent);
        // Editable, so a value outside the names can be typed; NoInsert keeps typed text out of
        // the list, and without a completer typing is not filled out to a name.
        pCombo->setEditable(true);
        pCombo->setInsertPolicy(QComboBox::NoInsert);
        pCombo->setCompleter(nullptr);
        pCombo->addItems(CPropertyGrid::Names(pItem));
        CommitWhenPicked(pCombo);
        return pCombo;
      }
      case CPropertyGrid::ItemKind::kBool: {
        auto* pCombo = new QComboBox(pParent);
        // True sits at index 0 and False at 1, the order setEditorData relies on.
        pCombo->addItems({kTrue, kFalse});
        CommitWhenPicked(pCombo);
        return pCombo;
      }
      default: {
        auto* pEdit = new QLineEdit(pParent);
        pEdit->setFrame(false);
        return pEdit;
      }
    }
  }

  void setEditorData(QWidget* pEditor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* pCombo = qobject_cast<QComboBox*>(pEditor)) {
      // Only the choice editor is editable, which is how choice is told from true/false here.
      if (pCombo->isEditable()) {
        // An exact, case-sensitive match selects that name; setEditText then shows the stored text
        // either way, so a value not among the names still shows as it was.
        const int nFound = pCombo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (nFound >= 0) pCombo->setCurrentIndex(nFound);
        pCombo->setEditText(text);
        pCombo->lineEdit()->selectAll();
      } else {
        // Any text other than "True" opens on False.
        pCombo->setCurrentIndex(text == kTrue ? 0 : 1);
      }
    } else if (auto* pEdit = qobject_cast<QLineEdit*>(pEditor)) {
      pEdit->setText(text);
      pEdit->selectAll();
    }
  }

  // Whichever editor it is, its current text goes into column 1, the only column edit() ever
  // opens. The grid is told even when the text did not change, and not at all once it has been
  // detached.
  void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& index) const override {
    QString text;
    if (auto* pCombo = qobject_cast<QComboBox*>(pEditor)) {
      text = pCombo->currentText();
    } else if (auto* pEdit = qobject_cast<QLineEdit*>(pEditor)) {
      text = pEdit->text();
    }
    pModel->setData(index, text, Qt::EditRole);
    if (m_pGrid != nullptr) m_pGrid->NotifyCommitted(m_pTree->ItemAt(index));
  }

  // The grid is going: an editor still open commits its text into the tree alone.
  void DetachGrid() { m_pGrid = nullptr; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 4 pixels taller than the style asks and at least a line plus 8: with a
    // style hint of 18 and a font height of 15, max(22, 23) gives 23.
    size.setHeight(std::max(size.height() + 4, option.fontMetrics.height() + 8));
    return size;
  }

  void paint(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem look(option);
    const QTreeWidgetItem* pItem = m_pTree->ItemAt(index);
    const bool bCategory = pItem != nullptr && CPropertyGrid::IsCategory(pItem);
    // Category rows are drawn bold on the window colour, so they read as headings whatever font
    // the item holds.
    if (bCategory) {
      look.font.setBold(true);
      pPainter->fillRect(option.rect, option.palette.color(QPalette::Window));
    }
    QStyledItemDelegate::paint(pPainter, look, index);
    // Every cell gets a rule along its bottom, and a value row's caption cell one along its right,
    // drawing the grid's lines; category rows get no vertical rule.
    const QColor line = option.palette.color(QPalette::Mid).lighter(130);
    pPainter->save();
    pPainter->setPen(line);
    pPainter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (!bCategory && index.column() == 0) pPainter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    pPainter->restore();
  }

 private:
  // A pick from the drop-down is a decision: it is committed at once.
  void CommitWhenPicked(QComboBox* pCombo) const {
    // createEditor is const, but the signals need a non-const sender. activated comes only from
    // the user's own pick, not from setCurrentIndex in setEditorData, so filling the editor
    // commits nothing.
    auto* pSelf = const_cast<CPropertyDelegate*>(this);
    QObject::connect(pCombo, &QComboBox::activated, pSelf, [pSelf, pCombo] {
      emit pSelf->commitData(pCombo);
      emit pSelf->closeEditor(pCombo, QAbstractItemDelegate::NoHint);
    });
  }

  CPropertyGrid* m_pGrid;
  CPropertyTree* m_pTree;
};

}  // namespace

// The tree takes all spare height and the description pane keeps a fixed one below it.
CPropertyGrid::CPropertyGrid(QWidget* pParent) : QWidget(pParent) {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->setSpacing(3);

  auto* pTree = new CPropertyTree(this);
  m_pTree = pTree;
  m_pTree->setColumnCount(2);
  m_pTree->setHeaderHidden(true);
  m_pTree->setRootIsDecorated(true);
  m_pTree->setIndentation(14);
  m_pTree->setUniformRowHeights(true);
  m_pTree->setAllColumnsShowFocus(true);
  m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Clicks are left out here because CPropertyTree::mouseReleaseEvent starts editing on a value
  // click itself.
  m_pTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  m_pTree->header()->setStretchLastSection(true);
  auto* pDelegate = new CPropertyDelegate(this, pTree);
  m_pTree->setItemDelegate(pDelegate);
  // Captured so the destructor can cut the delegate off from the grid before the tree, its owner,
  // is deleted.
  m_detachDelegate = [pDelegate] { pDelegate->DetachGrid(); };
  pLayout->addWidget(m_pTree, 1);

  auto* pPane = new QFrame(this);
  pPane->setFrameShape(QFrame::StyledPanel);
  pPane->setObjectName(QStringLiteral("DescriptionPane"));
  auto* pPaneLayout = new QVBoxLayout(pPane);
  pPaneLayout->setContentsMargins(6, 4, 6, 4);
  pPaneLayout->setSpacing(2);
  m_pDescriptionCaption = new QLabel(pPane);
  QFont bold = m_pDescriptionCaption->font();
  bold.setBold(true);
  m_pDescriptionCaption->setFont(bold);
  m_pDescriptionCaption->setTextFormat(Qt::PlainText);
  m_pDescriptionText = new QLabel(pPane);
  m_pDescriptionText->setTextFormat(Qt::PlainText);
  m_pDescriptionText->setWordWrap(true);
  m_pDescriptionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pPaneLayout->addWidget(m_pDescriptionCaption);
  pPaneLayout->addWidget(m_pDescriptionText, 1);
  // Four lines of text plus 12 for the pane's margins: a font height of 15 gives 72 pixels.
  pPane->setFixedHeight(fontMetrics().height() * 4 + 12);
  pLayout->addWidget(pPane);

  // Captions shown by an expanded category, or added to one, may need a wider caption column.
  connect(m_pTree, &QTreeView::expanded, this, [pTree] { pTree->FitCaptionColumn(); });
  connect(m_pTree->model(), &QAbstractItemModel::rowsInserted, this, [pTree] { pTree->FitCaptionColumn(); });
  // The current row drives the pane, so SelectItem and keyboard moves both update the description.
  connect(m_pTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* pCurrent, QTreeWidgetItem*) { ShowDescription(pCurrent); });
}

CPropertyGrid::~CPropertyGrid() {
  // The tree and its delegate outlive this part of the grid: an open editor that commits while the
  // widgets go must not call back into it.
  m_detachDelegate();
}

// The pane is emptied too, so it never keeps the caption of a deleted row.
void CPropertyGrid::ResetContent() {
  m_pTree->clear();
  ShowDescription(nullptr);
}

QTreeWidgetItem* CPropertyGrid::AddCategory(const QString& caption) {
  auto* pCategory = new QTreeWidgetItem(m_pTree, {caption});
  // Spanning both columns and lacking ItemIsEditable, a category shows only its caption and can
  // never be edited.
  pCategory->setFirstColumnSpanned(true);
  pCategory->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  QFont bold = m_pTree->font();
  bold.setBold(true);
  pCategory->setFont(0, bold);
  return pCategory;
}

QTreeWidgetItem* CPropertyGrid::AddItem(QTreeWidgetItem* pCategory, ItemKind kind, const QString& caption,
                                        const QString& value, const QString& description, const QStringList& names) {
  // The value goes in column 1 and the caption in column 0, where the kind, description and names
  // are kept too.
  auto* pItem = new QTreeWidgetItem(pCategory, {caption, value});
  pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  pItem->setData(0, kKindRole, static_cast<int>(kind));
  pItem->setData(0, kDescriptionRole, description);
  pItem->setData(0, kNamesRole, names);
  return pItem;
}

QTreeWidgetItem* CPropertyGrid::AddBoolItem(QTreeWidgetItem* pCategory, const QString& caption, bool bValue,
                                            const QString& description) {
  return AddItem(pCategory, ItemKind::kBool, caption, bValue ? kTrue : kFalse, description);
}

void CPropertyGrid::ExpandCategory(QTreeWidgetItem* pCategory) { pCategory->setExpanded(true); }

// Only rows one level under each category are searched, in order, so with duplicate captions the
// earliest wins; category captions never match.
QTreeWidgetItem* CPropertyGrid::FindItem(const QString& caption) const {
  for (int nCategory = 0; nCategory < m_pTree->topLevelItemCount(); ++nCategory) {
    QTreeWidgetItem* pCategory = m_pTree->topLevelItem(nCategory);
    for (int nItem = 0; nItem < pCategory->childCount(); ++nItem) {
      if (pCategory->child(nItem)->text(0) == caption) return pCategory->child(nItem);
    }
  }
  return nullptr;
}

CPropertyGrid::ItemKind CPropertyGrid::Kind(const QTreeWidgetItem* pItem) {
  // A category carries no kind, so this reads 0, which is kNumber.
  return static_cast<ItemKind>(pItem->data(0, kKindRole).toInt());
}

QString CPropertyGrid::Caption(const QTreeWidgetItem* pItem) { return pItem->text(0); }

QString CPropertyGrid::Description(const QTreeWidgetItem* pItem) { return pItem->data(0, kDescriptionRole).toString(); }

QStringList CPropertyGrid::Names(const QTreeWidgetItem* pItem) { return pItem->data(0, kNamesRole).toStringList(); }

QString CPropertyGrid::ItemText(const QTreeWidgetItem* pItem) { return pItem->text(1); }

void CPropertyGrid::SetItemText(QTreeWidgetItem* pItem, const QString& text) { pItem->setText(1, text); }

bool CPropertyGrid::ItemBool(const QTreeWidgetItem* pItem) { return pItem->text(1) == kTrue; }

void CPropertyGrid::SetItemBool(QTreeWidgetItem* pItem, bool bValue) { pItem->setText(1, bValue ? kTrue : kFalse); }

// Any top-level row counts as a category; AddItem always places value rows one level below.
bool CPropertyGrid::IsCategory(const QTreeWidgetItem* pItem) { return pItem->parent() == nullptr; }

void CPropertyGrid::SelectItem(QTreeWidgetItem* pItem) {
  // Making the row current fires currentItemChanged, which fills the description pane.
  m_pTree->setCurrentItem(pItem, 0);
  m_pTree->scrollToItem(pItem);
}

QTreeWidgetItem* CPropertyGrid::SelectedItem() const { return m_pTree->currentItem(); }

QRect CPropertyGrid::ValueRect(const QTreeWidgetItem* pItem) const {
  // The cast holds because m_pTree is always the CPropertyTree made in the constructor.
  return m_pTree->visualRect(static_cast<CPropertyTree*>(m_pTree)->IndexOf(pItem, 1));
}

QString CPropertyGrid::DescriptionCaption() const { return m_pDescriptionCaption->text(); }

QString CPropertyGrid::DescriptionText() const { return m_pDescriptionText->text(); }

void CPropertyGrid::NotifyCommitted(QTreeWidgetItem* pItem) {
  // With no handler set, or no row, a commit goes unreported.
  if (m_onCommit && pItem != nullptr) m_onCommit(pItem);
}

void CPropertyGrid::ShowDescription(QTreeWidgetItem* pItem) {
  if (pItem == nullptr) {
    m_pDescriptionCaption->clear();
    m_pDescriptionText->clear();
    return;
  }
  m_pDescriptionCaption->setText(Caption(pItem));
  // A category shows its caption with an empty description.
  m_pDescriptionText->setText(IsCategory(pItem) ? QString() : Description(pItem));
}
