/*
 * Runs ParseCommandLine over argument lists and checks the shell command, the embedded and
 * automated flags and the file name it yields. One parameterised test walks a table of cases, each
 * row naming the arguments and every expected field, and gtest names each run from the row's index
 * and arguments. Two plain tests cover what the table cannot hold: the printer, driver and port
 * after a print-to switch, and whether the splash shows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "program/startup/CommandLineInfo.h"

namespace {

// One row of the table; file stays "" where the arguments name no file.
struct CommandLineCase {
  std::vector<std::string> arguments;
  CCommandLineInfo::ShellCommand command;
  bool embedded;
  bool automated;
  std::string file;
};

// Lets gtest show a failing row by its arguments, e.g. "arguments: /p chain.vm", instead of the
// struct's raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
  *out << "arguments:";
  for (const std::string& argument : c.arguments) *out << ' ' << argument;
}

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, SwitchesAndFilesGiveTheShellCommand) {
  const CommandLineCase& c = GetParam();
  const CCommandLineInfo info = ParseCommandLine(c.arguments);
  EXPECT_EQ(info.m_nShellCommand, c.command);
  EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
  EXPECT_EQ(info.m_bRunAutomated, c.automated);
  EXPECT_EQ(info.m_strFileName, c.file);
}

using C = CCommandLineInfo;
// Switches match with either prefix and in any case, and a file after "/Embedding" turns
// FileNothing into FileOpen while the embedded flag stays set.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTable,
    ::testing::Values(CommandLineCase{{}, C::FileNew, false, false, ""},
                      CommandLineCase{{"/Embedding"}, C::FileNothing, true, false, ""},
                      CommandLineCase{{"-embedding"}, C::FileNothing, true, false, ""},
                      CommandLineCase{{"-Automation"}, C::FileNothing, false, true, ""},
                      CommandLineCase{{"/AUTOMATION"}, C::FileNothing, false, true, ""},
                      CommandLineCase{{"/Regserver"}, C::AppRegister, false, false, ""},
                      CommandLineCase{{"-Register"}, C::AppRegister, false, false, ""},
                      CommandLineCase{{"/Unregserver"}, C::AppUnregister, false, false, ""},
                      CommandLineCase{{"-unregister"}, C::AppUnregister, false, false, ""},
                      CommandLineCase{{"-dde"}, C::FileDDE, false, false, ""},
                      CommandLineCase{{"/p", "chain.vm"}, C::FilePrint, false, false, "chain.vm"},
                      CommandLineCase{{"chain.vm"}, C::FileOpen, false, false, "chain.vm"},
                      // An absolute path is a file, not an unknown '/' switch.
                      CommandLineCase{{"/home/me/chain.vm"}, C::FileOpen, false, false, "/home/me/chain.vm"},
                      CommandLineCase{{"/Embedding", "chain.vm"}, C::FileOpen, true, false, "chain.vm"},
                      // Unknown '-' switches are ignored.
                      CommandLineCase{{"-unknown"}, C::FileNew, false, false, ""}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
      // The index comes first so two rows whose arguments reduce to the same letters still get
      // distinct names; e.g. row 10, {"/p", "chain.vm"}, becomes "Case10pchainvm".
      std::string name = "Case" + std::to_string(info.index);
      for (const std::string& argument : info.param.arguments)
        for (char c : argument)
          if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      // Characters other than letters and digits are dropped because gtest names must be
      // identifiers.
      return name;
    });

// After "-pt" the file comes first, then printer, driver and port, in that order.
TEST(CommandLine, PrintToTakesFileThenPrinterDriverAndPort) {
  const CCommandLineInfo info = ParseCommandLine({"-pt", "a.vm", "Office", "driver", "lp0"});
  EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
  EXPECT_EQ(info.m_strFileName, "a.vm");
  EXPECT_EQ(info.m_strPrinterName, "Office");
  EXPECT_EQ(info.m_strDriverName, "driver");
  EXPECT_EQ(info.m_strPortName, "lp0");
}

// The splash shows by default; both "/nologo" and an embedded start hide it.
TEST(CommandLine, HiddenStartsAndNoLogoShowNoSplash) {
  EXPECT_TRUE(ParseCommandLine({}).m_bShowSplash);
  EXPECT_FALSE(ParseCommandLine({"/nologo"}).m_bShowSplash);
  EXPECT_FALSE(ParseCommandLine({"-Embedding"}).m_bShowSplash);
}

}  // namespace
