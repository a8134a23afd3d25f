#pragma once
// The modal loops of the program's event loop. A dialog, a message box, a file chooser, a print
// preview or a context menu runs a loop of its own nested in the program's, and its caller goes on
// with its document or view once that loop returns: a document, its window or a tab must not close
// while any such caller still waits. What would close them from inside a nested loop (the program's
// end, the main window's close, a document's or a tab's close asked for by a click or a key the loop
// took) waits here until every caller has returned.

#include <QObject>
#include <functional>

// True while a loop runs nested in the program's event loop (whose own loop is the outermost one).
bool InModalLoop();

// Ends every modal loop the user could end: menus closed, then modal dialogs closed innermost first,
// each as with its window's close button (a dialog cancelled, a message box answered with its
// escape button: Cancel where it offers one); a dialog that refuses to close is left open.
void CancelModalLoops();

// Runs work from the outermost event loop once no modal loop runs, at once when none runs now.
// While it waits, meanwhile (when given) runs now and then, from inside the nested loops. Nothing
// runs when context goes first.
void WhenNoModalLoop(QObject* context, std::function<void()> work, std::function<void()> meanwhile = {});

// Runs the close of target that the user asked for (a tab's view, a document window): at once when no
// modal loop runs; otherwise once every modal loop has returned, so that it then runs (and asks what
// it asks, whether to save say) as if asked then. Asked again while it waits, it still runs once.
// Nothing runs when target goes first.
void CloseWhenNoModalLoop(QObject* target, std::function<void()> close);
