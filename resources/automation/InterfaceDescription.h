#pragma once
// The description of the automation service's interfaces (D-Bus introspection XML), compiled into
// the program from resources/automation/com.korvane.Velmora.xml: the service introspects as it, and
// registration installs it in the user's dbus-1/interfaces folder.

#include <string_view>

// The whole file; it lives as long as the program.
std::string_view AutomationInterfaceDescription();
