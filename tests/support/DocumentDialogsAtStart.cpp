// Linked into a test program whose documents open their dialogs and sheets, as the program's do:
// enters the document's dialog routines before main runs.

#include "program/dialogs/DocumentDialogRoutines.h"

namespace {

[[maybe_unused]] const bool g_dialogsEntered = (RegisterDocumentDialogs(), true);

}  // namespace
