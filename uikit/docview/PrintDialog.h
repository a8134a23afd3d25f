#pragma once
// The print dialog and the print preview of every print of the program: Qt's own, except that a file
// name the user chose is judged by the program before anything opens it.
//
// On Print, Qt's dialog opens the typed name for appending to see whether it can be written, before
// any code of the program runs: a FIFO another user left there would hold the interface thread in the
// kernel until someone read it, and another user's dangling link would have this user create an empty
// file wherever it leads. Here Print first judges the name as the print's writer will
// (CPrintToFile::RefusesName): what it would refuse (a folder this user may not write and no name at
// all among it) is said at once in the program's box and the dialog stays open for another name, a
// preview behind it open too; a name that stands asks whether to replace the file. Qt's own
// checks (of a printer's options, too) then run on a name of the program's own, new in the private
// runtime folder, and the printer is given the user's name afterwards. The name field completes
// names without reading any file (uikit/prompt/NameOnlyIcons.h), and so does its browse button's
// file dialog.

#include <QPrintDialog>
#include <QPrintPreviewDialog>

class QLineEdit;

class CPrintDialog final : public QPrintDialog {
 public:
  CPrintDialog(QPrinter* pPrinter, QWidget* pParent);

  void accept() override;

 private:
  void TakeOverPrintButton();
  void TakeOverBrowseButton();
  void OnPrint();
  bool ConfirmsName(const QString& chosen);

  QLineEdit* m_pName = nullptr;  // Qt's output file name field
  QString m_chosen;              // the name to give the printer once Qt's checks passed; empty: none
};

// Qt's print preview whose print button asks through CPrintDialog.
class CPrintPreviewDialog final : public QPrintPreviewDialog {
 public:
  CPrintPreviewDialog(QPrinter* pPrinter, QWidget* pParent);

 private:
  void OnPrint();
};
