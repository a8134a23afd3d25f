#pragma once
// A property grid: rows of captioned values in two columns (caption, value) under bold category
// rows, and under them a pane with the selected row's caption and description. A value is edited in
// place: a click on it, F2 or typing starts editing; Enter or leaving the editor commits, Esc puts
// the value back as it was.
//
// Item kinds:
// - number: the text as typed (whoever reads it decides how it counts as a number);
// - text: any text;
// - choice: an editable text with a drop-down of names;
// - true/false: "True" or "False", picked from a drop-down.

#include <QStringList>
#include <functional>
#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class CPropertyGrid : public QWidget {
 public:
  enum class ItemKind { kNumber, kText, kChoice, kBool };

  explicit CPropertyGrid(QWidget* pParent = nullptr);
  ~CPropertyGrid() override;

  // Removes every category and item.
  void ResetContent();
  // A new bold category row at the end.
  QTreeWidgetItem* AddCategory(const QString& caption);
  // A new item at the end of the category; names are the choice item's drop-down list.
  QTreeWidgetItem* AddItem(QTreeWidgetItem* pCategory, ItemKind kind, const QString& caption, const QString& value,
                           const QString& description, const QStringList& names = {});
  QTreeWidgetItem* AddBoolItem(QTreeWidgetItem* pCategory, const QString& caption, bool bValue,
                               const QString& description);
  void ExpandCategory(QTreeWidgetItem* pCategory);

  // The first item (not a category) of that caption, or null.
  QTreeWidgetItem* FindItem(const QString& caption) const;
  static ItemKind Kind(const QTreeWidgetItem* pItem);
  static QString Caption(const QTreeWidgetItem* pItem);
  static QString Description(const QTreeWidgetItem* pItem);
  static QStringList Names(const QTreeWidgetItem* pItem);
  static QString ItemText(const QTreeWidgetItem* pItem);
  static void SetItemText(QTreeWidgetItem* pItem, const QString& text);
  static bool ItemBool(const QTreeWidgetItem* pItem);
  static void SetItemBool(QTreeWidgetItem* pItem, bool bValue);
  static bool IsCategory(const QTreeWidgetItem* pItem);

  // Selects the item and shows it; its description comes up in the pane.
  void SelectItem(QTreeWidgetItem* pItem);
  QTreeWidgetItem* SelectedItem() const;
  // The rectangle of the item's value cell, in the tree's viewport.
  QRect ValueRect(const QTreeWidgetItem* pItem) const;

  QTreeWidget* Tree() const { return m_pTree; }
  // The description pane's two texts.
  QString DescriptionCaption() const;
  QString DescriptionText() const;

  // Called after the user committed an item's value (changed or not).
  void SetCommitHandler(std::function<void(QTreeWidgetItem*)> handler) { m_onCommit = std::move(handler); }
  void NotifyCommitted(QTreeWidgetItem* pItem);

 private:
  void ShowDescription(QTreeWidgetItem* pItem);

  QTreeWidget* m_pTree = nullptr;
  QLabel* m_pDescriptionCaption = nullptr;
  QLabel* m_pDescriptionText = nullptr;
  std::function<void(QTreeWidgetItem*)> m_onCommit;
  std::function<void()> m_detachDelegate;
};
