#pragma once
// A dialog row of a label and the field it names.

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

// Adds to layout a row of a label (the field's buddy, so the label's mnemonic reaches the field)
// and the field, which takes the row's spare width.
inline void AddLabelledRow(QBoxLayout* pLayout, const QString& label, QWidget* pField) {
  auto* pRow = new QHBoxLayout;
  auto* pLabel = new QLabel(label, pField->parentWidget());
  pLabel->setBuddy(pField);
  pRow->addWidget(pLabel);
  pRow->addWidget(pField, 1);
  pLayout->addLayout(pRow);
}
