// The document file as a user meets it, offscreen: the program opens a file from its command line,
// then File > Open (chosen from the menu with the keyboard) of a cut file shows the error box, OK
// closes it and the windows stay as they were; a good file opens with its tab; closing that modified
// window asks whether to save it, and Cancel keeps it while No closes it.

#include <gtest/gtest.h>

#include "tests/app/document/ProgramWindowFixture.h"

namespace {

using namespace handwritten;

class DocumentFileWindow : public ProgramWindowFixture {};

TEST_F(DocumentFileWindow, ACutFileIsRefusedWithABoxAndAGoodOneOpensAndAsksBeforeItCloses) {
  StartWith(Path("first.vm"));
  ASSERT_EQ(Windows().size(), 1);
  QMdiSubWindow* first = Windows().front();

  chooser_->QueueAnswer(Path("cut.vm"));
  BoxAnswer refusal{QMessageBox::Ok, {}};
  ChooseFromFileMenu('o', &refusal);
  EXPECT_TRUE(refusal.shown);
  EXPECT_EQ(refusal.text.rfind("Cannot open \"" + Path("cut.vm") + "\": ", 0), 0u) << refusal.text;
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "OK closed the box";
  EXPECT_EQ(Windows(), QList<QMdiSubWindow*>{first}) << "the windows are as they were";
  EXPECT_EQ(app_->DocTemplates().front()->GetDocuments().size(), 1u);

  chooser_->QueueAnswer(Path("second.vm"));
  ChooseFromFileMenu('o');
  ASSERT_EQ(Windows().size(), 2);
  QMdiSubWindow* second = app_->MainFrame()->MdiArea()->activeSubWindow();
  ASSERT_NE(second, first);
  auto* view = dynamic_cast<CVelmoraView*>(second->widget());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->TabCtrl().count(), 2);
  EXPECT_EQ(view->TabCtrl().tabText(1).toStdString(), StateTabView::kTitle);
  auto* tab = dynamic_cast<StateTabView*>(view->TabCtrl().GetView(1));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->state, (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(second->windowTitle().toStdString(), "second.vm");

  BoxAnswer cancel{QMessageBox::Cancel, {}};
  ChooseFromFileMenu('c', &cancel);
  EXPECT_TRUE(cancel.shown);
  EXPECT_EQ(cancel.text, "Save changes to " + Path("second.vm") + "?");
  EXPECT_EQ(Windows().size(), 2) << "Cancel keeps the window";

  BoxAnswer no{QMessageBox::No, {}};
  ChooseFromFileMenu('c', &no);
  EXPECT_TRUE(no.shown);
  EXPECT_EQ(Windows(), QList<QMdiSubWindow*>{first}) << "No closes it";
  EXPECT_EQ(ReadWholeFile(Path("second.vm")).size(), ReadWholeFile(Path("first.vm")).size()) << "nothing was saved";
}

// File names reach the boxes that name them as written: nothing in them is read as markup (a name
// with "<i>" keeps its characters) and no spot of the box is a link.
TEST_F(DocumentFileWindow, BoxesShowFileNamesAsWrittenWithoutLinks) {
  StartWith(Path("first.vm"));
  const std::string good = ReadWholeFile(Path("first.vm"));
  for (const std::string name : {"a<i>.vm", "&amp;.vm", "<a href=file:x>x.vm"}) {
    SCOPED_TRACE(name);
    const std::string cut = "cut " + name;
    WriteWholeFile(Path(name.c_str()), good);
    WriteWholeFile(Path(cut.c_str()), good.substr(0, good.size() / 2));

    chooser_->QueueAnswer(Path(cut.c_str()));
    boxtext::ShownBox refusal;
    ChooseFromFileMenu('o', nullptr, &refusal, QMessageBox::Ok);
    ASSERT_TRUE(refusal.shown);
    EXPECT_EQ(refusal.text.rfind("Cannot open \"" + Path(cut.c_str()) + "\": ", 0), 0u) << refusal.text;
    EXPECT_TRUE(refusal.asWritten);
    EXPECT_EQ(refusal.links, std::vector<std::string>{});

    chooser_->QueueAnswer(Path(name.c_str()));
    ChooseFromFileMenu('o');
    ASSERT_EQ(Windows().size(), 2);
    boxtext::ShownBox save;
    ChooseFromFileMenu('c', nullptr, &save, QMessageBox::No);
    ASSERT_TRUE(save.shown);
    EXPECT_EQ(save.text, "Save changes to " + Path(name.c_str()) + "?");
    EXPECT_TRUE(save.asWritten);
    EXPECT_EQ(save.links, std::vector<std::string>{});
    EXPECT_EQ(Windows().size(), 1) << "No closed it";
  }
}

}  // namespace
