// The about box's version text, over version information the test writes.

#include <gtest/gtest.h>

#include <string>

#include "program/startup/AboutDlg.h"
#include "tests/uikit/version/ScriptedVersionInfo.h"

namespace {

TEST(AboutBox, ShowsTheFixedFileVersionAndTheBuildTime) {
  ScriptedVersionInfo info(ResourceOf(0x00010002, 0x00030FA0));
  info.Init();
  const std::string text = CAboutDlg::VersionText(info).toStdString();
  EXPECT_EQ(text.rfind("Version 1.2.3.4000\nBuilt ", 0), 0u) << text;
  EXPECT_NE(text.find(info.GetCreationTime()), std::string::npos);
}

}  // namespace
