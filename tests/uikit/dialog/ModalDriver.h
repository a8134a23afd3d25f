#pragma once
// Drives a modal dialog from inside its own event loop: RunModal starts the dialog (run), and once it
// is the active modal widget and active, calls drive with it. Whatever drive leaves open is
// cancelled afterwards, so a failed expectation never hangs a test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "uikit/docview/Application.h"
#include "uikit/prompt/ScriptedPrompt.h"

namespace testmodal {

// An application object whose message boxes a test reads instead of seeing them, with a profile of
// its own (empty at first).
class PromptingApplication final : public CApplication {
 public:
  PromptingApplication() : CApplication("Velmora") {
    static int count = 0;
    SetRegistryKey("KorvaneTest" + std::to_string(++count));
    auto pPrompt = std::make_unique<prompt::ScriptedPrompt>();
    m_pPrompt = pPrompt.get();
    SetPrompt(std::move(pPrompt));
  }
  bool InitInstance() override { return true; }
  prompt::ScriptedPrompt& Prompts() { return *m_pPrompt; }
  // The texts of the boxes shown so far.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const prompt::PromptRequest& request : m_pPrompt->Requests()) texts.push_back(request.text);
    return texts;
  }

 private:
  prompt::ScriptedPrompt* m_pPrompt = nullptr;
};

template <typename Run>
auto RunModal(Run run, std::function<void(QDialog&)> drive) {
  QTimer::singleShot(0, [drive] {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no modal dialog is running";
      return;
    }
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    drive(*dialog);
    if (dialog != nullptr && dialog->isVisible()) QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
  });
  return run();
}

// Runs run, which is expected to open no modal dialog; one that comes up all the same is noted and
// cancelled. Answers the title of that dialog, or nothing when none came up.
template <typename Run>
std::string ModalTitleDuring(Run run) {
  std::string title;
  bool bOpened = false;
  QTimer watch;  // looks again on every turn of whichever event loop runs, until run returns
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || bOpened) return;
    bOpened = true;
    title = dialog->windowTitle().toStdString();
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
  });
  watch.start();
  run();
  QCoreApplication::processEvents();
  return bOpened ? (title.empty() ? std::string("(a dialog without a title)") : title) : std::string();
}

// Clicks the tab of that index, as a user would.
inline void ClickTab(QDialog& dialog, int nIndex) {
  auto* pTabs = dialog.findChild<QTabBar*>();
  ASSERT_NE(pTabs, nullptr);
  QTest::mouseClick(pTabs, Qt::LeftButton, {}, pTabs->tabRect(nIndex).center());
}

}  // namespace testmodal
