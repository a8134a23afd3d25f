#pragma once
// What the column screens' tests stand on: a document of the real engine (its own engine manager
// with every column class, a scripted data source, the settings registry in a folder of the test's
// own) or of a recording engine, an application whose message boxes are read instead of shown, and
// the moves a user makes in the screens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/propertygrid/PropertyGrid.h"
#include "engine/manager/EngineManager.h"
#include "engine/persistence/ColumnInputs.h"
#include "platform/registry/Registry.h"
#include "platform/text/Strings.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"
#include "tests/support/ColumnsScope.h"
#include "tests/support/FakeDataVendor.h"

class ColumnScreensTest : public ::testing::Test {
 protected:
  void TearDown() override {
    m_pDoc.reset();
    if (m_pManager) {
      m_source.WaitIdle();
      m_pManager->UnregisterDataSource(&m_source);
      m_pManager.reset();
    }
    m_pApp.reset();
    m_pScope.reset();
  }

  // A document with an instance of the real engine.
  void OpenRealEngineDocument() {
    m_pScope = std::make_unique<CColumnsScope>();
    m_pApp = std::make_unique<DocumentTestApp>();
    m_pManager = std::make_unique<CEngineManager>();
    ASSERT_EQ(m_pManager->Initialize(), 1);
    ASSERT_EQ(m_pManager->RegisterDataSource(&m_source), 1);
    auto provider = std::make_shared<CManagerEngineProvider>([this] { return m_pManager.get(); },
                                                             [] { return std::u16string(u"TestFeed"); });
    m_pDoc = std::make_unique<CVelmoraDoc>(provider, std::make_unique<StillTimer>());
    ASSERT_TRUE(m_pDoc->CreateEngine());
  }

  // A document whose engine is a recording engine that answers from the script.
  void OpenRecordingDocument() {
    m_pScope = std::make_unique<CColumnsScope>();
    m_pApp = std::make_unique<DocumentTestApp>();
    m_pDoc = std::make_unique<CVelmoraDoc>(std::make_shared<RecordingEngineProvider>(m_script),
                                           std::make_unique<StillTimer>());
    ASSERT_TRUE(m_pDoc->CreateEngine());
  }

  CVelmoraDoc& Doc() { return *m_pDoc; }

  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const prompt::PromptRequest& request : m_pApp->prompt->Requests()) texts.push_back(request.text);
    return texts;
  }
  unsigned LastMessageIcon() const { return m_pApp->prompt->Requests().back().type & prompt::MB_ICONMASK; }

  // The log lines of one operation of the recording engine.
  std::vector<std::string> Calls(const std::string& operation) const {
    std::vector<std::string> lines;
    for (const std::string& line : m_script->log)
      if (line.rfind(operation + "(", 0) == 0) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<CColumnsScope> m_pScope;
  std::unique_ptr<DocumentTestApp> m_pApp;
  std::unique_ptr<CEngineManager> m_pManager;
  FakeDataVendor m_source{u"TestFeed"};
  std::shared_ptr<EngineScript> m_script = std::make_shared<EngineScript>();
  std::unique_ptr<CVelmoraDoc> m_pDoc;
};

namespace screens {

inline QPushButton* Button(QWidget& parent, const char* text) {
  for (QPushButton* pButton : parent.findChildren<QPushButton*>())
    if (pButton->text() == QString::fromLatin1(text) && pButton->isVisible()) return pButton;
  ADD_FAILURE() << "no button " << text;
  return nullptr;
}

inline void Click(QWidget& parent, const char* text) {
  if (QPushButton* pButton = Button(parent, text)) QTest::mouseClick(pButton, Qt::LeftButton);
}

// Types the text into the value of the grid's item of that caption, as a user does: a click on the
// value, the text over the selected old one, and (bEnter) Enter.
inline void TypeValue(CPropertyGrid& grid, const char* caption, const QString& text, bool bEnter = true) {
  QTreeWidgetItem* pItem = grid.FindItem(QString::fromLatin1(caption));
  ASSERT_NE(pItem, nullptr) << caption;
  QTest::mouseClick(grid.Tree()->viewport(), Qt::LeftButton, {}, grid.ValueRect(pItem).center());
  QWidget* pEditor = QApplication::focusWidget();
  if (auto* pCombo = qobject_cast<QComboBox*>(pEditor); pCombo != nullptr && pCombo->lineEdit() != nullptr)
    pEditor = pCombo->lineEdit();
  auto* pEdit = qobject_cast<QLineEdit*>(pEditor);
  ASSERT_NE(pEdit, nullptr) << caption << " opened no text editor";
  pEdit->selectAll();
  QTest::keyClick(pEdit, Qt::Key_Backspace);
  QTest::keyClicks(pEdit, text);
  if (!bEnter) return;
  QTest::keyClick(pEdit, Qt::Key_Return);
  QApplication::processEvents();
}

// Flips a true/false item with the keyboard in its drop-down.
inline void FlipBool(CPropertyGrid& grid, const char* caption) {
  QTreeWidgetItem* pItem = grid.FindItem(QString::fromLatin1(caption));
  ASSERT_NE(pItem, nullptr) << caption;
  const bool bWas = CPropertyGrid::ItemBool(pItem);
  QTest::mouseClick(grid.Tree()->viewport(), Qt::LeftButton, {}, grid.ValueRect(pItem).center());
  auto* pCombo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(pCombo, nullptr) << caption << " opened no drop-down";
  QTest::keyClick(pCombo, bWas ? Qt::Key_Down : Qt::Key_Up);
  QApplication::processEvents();
}

// The value a column's input has in the registry key where the engine keeps the column's inputs.
inline std::optional<std::vector<std::uint8_t>> StoredInput(const std::string& column, const std::string& input,
                                                            plat::DWORD expectedType) {
  const std::string path = plat::Utf16ToUtf8(COLUMN_INPUTS_REGISTRY_PATH) + "\\" + column;
  plat::HKEY hKey = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, path.c_str(), 0, plat::KEY_READ, &hKey) != plat::ERROR_SUCCESS)
    return std::nullopt;
  std::vector<std::uint8_t> bytes(64);
  plat::DWORD type = 0;
  plat::DWORD size = static_cast<plat::DWORD>(bytes.size());
  const bool bRead =
      plat::RegQueryValueEx(hKey, input.c_str(), nullptr, &type, bytes.data(), &size) == plat::ERROR_SUCCESS;
  plat::RegCloseKey(hKey);
  if (!bRead || type != expectedType) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

inline std::optional<std::uint32_t> StoredDword(const std::string& column, const std::string& input) {
  const auto bytes = StoredInput(column, input, plat::REG_DWORD);
  if (!bytes || bytes->size() != 4) return std::nullopt;
  return static_cast<std::uint32_t>((*bytes)[0] | (*bytes)[1] << 8 | (*bytes)[2] << 16 | (*bytes)[3] << 24);
}

// A double is kept as its 8 bytes, least significant first.
inline std::optional<double> StoredDouble(const std::string& column, const std::string& input) {
  const auto bytes = StoredInput(column, input, plat::REG_BINARY);
  if (!bytes || bytes->size() != 8) return std::nullopt;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | (*bytes)[static_cast<std::size_t>(i)];
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace screens
