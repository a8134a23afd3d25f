#pragma once
// The framework's help command, as a dialog's "Help" button sends it: to the main window's route.

void SendHelpCommand();
