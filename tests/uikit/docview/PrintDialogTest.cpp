// The program's print dialog, driven as the user would: a file that is there is replaced only when
// the user says so, and the printer gets the name the user chose, never the one Qt's own checks were
// given. The names the writer refuses are met by each view's print test.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/registry/TempFolder.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "uikit/docview/PrintDialog.h"

namespace {

TEST(PrintDialog, AFileThereIsReplacedOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* what;
    int answer;
    bool accepted;
  };
  const Case cases[] = {{"the user says no", prompt::IDNO, false}, {"the user says yes", prompt::IDYES, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testmodal::PromptingApplication app;
    const TempFolder folder;
    const std::filesystem::path mine = folder.Path() / "mine.pdf";
    WriteWholeFile(mine, "kept");
    const QString before = QString::fromStdString((folder.Path() / "before.pdf").string());
    QPrinter printer;
    printer.setOutputFileName(before);
    CPrintDialog dialog(&printer, nullptr);
    if (auto* pPrinters = dialog.findChild<QComboBox*>(QStringLiteral("printers")))
      pPrinters->setCurrentIndex(pPrinters->findText(QStringLiteral("Print to File (PDF)")));
    dialog.show();
    auto* pName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* pButtons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(pName != nullptr && pButtons != nullptr);
    pName->setText(QString::fromStdString(mine.string()));
    app.Prompts().QueueAnswer(c.answer);
    QTest::mouseClick(pButtons->button(QDialogButtonBox::Ok), Qt::LeftButton);

    EXPECT_EQ(app.Texts(), std::vector<std::string>{mine.string() + " already exists.\nDo you want to replace it?"});
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(dialog.isVisible(), !c.accepted) << "a name not taken leaves the dialog open for another";
    EXPECT_EQ(pName->text().toStdString(), mine.string()) << "the field shows the name the user typed";
    EXPECT_EQ(printer.outputFileName().toStdString(), c.accepted ? mine.string() : before.toStdString());
    EXPECT_EQ(ReadWholeFile(mine), "kept") << "the dialog itself writes nothing";
  }
}

}  // namespace
