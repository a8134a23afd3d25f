#pragma once
// The program's command line: switches start with '-' or '/', ignore case, and are
//   Embedding, Automation   start hidden, as a server for another program
//   Regserver / Register    register the server and end
//   Unregserver / Unregister  remove the registration and end
//   p FILE                  print the file and end
//   pt FILE PRINTER DRIVER PORT  print the file to that printer and end
//   dde                     wait for shell requests
//   nologo                  no splash screen
// Any other argument names a document to open. An argument starting with '/' that is not one of
// these switches is an absolute file path, so a document path is never taken for a switch.

#include <string>
#include <vector>

class CCommandLineInfo {
 public:
  enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

  ShellCommand m_nShellCommand = FileNew;
  bool m_bRunEmbedded = false;
  bool m_bRunAutomated = false;
  bool m_bShowSplash = true;
  std::string m_strFileName;
  std::string m_strPrinterName;
  std::string m_strDriverName;
  std::string m_strPortName;

  // One argument: bFlag when it is a switch (param then without its '-' or '/'), bLast for the last one.
  void ParseParam(const std::string& param, bool bFlag, bool bLast);
  bool IsHiddenStart() const { return m_bRunEmbedded || m_bRunAutomated; }

 private:
  void ParseFlag(const std::string& flag);
  void ParseValue(const std::string& value);
  void ParseLast();
};

// Parses the arguments (without the program name).
CCommandLineInfo ParseCommandLine(const std::vector<std::string>& arguments);
// Whether an argument is a switch, and its name without the leading '-' or '/'.
bool IsSwitch(const std::string& argument, std::string& name);
