#pragma once
// Enters the routines that run the document's dialogs and sheets, so that its Show members open
// them. Called once at start-up, before the first document is made.

void RegisterDocumentDialogs();
