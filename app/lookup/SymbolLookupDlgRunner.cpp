// The runner the program enters for the "Symbol" page's "Lookup" button: the dialog shown modally.

#include "app/lookup/SymbolLookupDlgRunner.h"

#include "app/lookup/SymbolLookupDlg.h"
#include "uikit/prompt/Prompt.h"

SymbolLookupOutcome CSymbolLookupDlgRunner::RunLookup(IDataVendor* pSource, QWidget* pParent) {
  CSymbolLookupDlg dialog(pSource, pParent);
  SymbolLookupOutcome outcome;
  outcome.bOk = dialog.DoModal() == prompt::IDOK;
  if (outcome.bOk) {
    outcome.strChosen = dialog.ChosenSymbol();
    outcome.vFound = dialog.FoundSymbols();
  }
  return outcome;
}
