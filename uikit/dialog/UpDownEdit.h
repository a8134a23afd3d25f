#pragma once
// An edit with its up-down buddy as one small widget. The edit takes any text (the dialog's exchange
// checks it); the arrows, the Up and Down keys and the mouse wheel step the integer the text holds
// within the range and write it back in decimal. A text that holds no integer steps from the last
// position.

#include <QAbstractSpinBox>

class CUpDownEdit : public QAbstractSpinBox {
 public:
  explicit CUpDownEdit(QWidget* pParent = nullptr);

  void SetRange(int nLower, int nUpper);
  int Lower() const { return m_nLower; }
  int Upper() const { return m_nUpper; }
  // The integer the text holds, clamped to the range; the last position when it holds none.
  int Pos() const;
  void SetPos(int nPos);

  QString Text() const { return text(); }
  void SetText(const QString& text);
  void SelectAllText();

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nPos = 0;
};
