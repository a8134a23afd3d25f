// The automation service in this process, on the test's own session bus, over documents with a
// recording engine, driven by outside clients (gdbus, dbus-send): the property and method table
// against the document operations (empty strings as no string), refused settings, bad input, the
// events in order, the command group against a test tab view, a dialog that holds its reply until
// the user closes it, and Close.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/automation/AutomationServer.h"
#include "app/document/ManagerEngine.h"
#include "engine/manager/EngineManager.h"
#include "engine/positions/Trade.h"
#include "uikit/dialog/UpDownEdit.h"
#include "uikit/dialog/PropertySheet.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/MDIFrame.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/TabKindTable.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/ChildFrame.h"
#include "app/mainview/VelmoraView.h"
#include "tests/app/automation/BusClient.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingDocumentTemplate.h"
#include "tests/app/document/RecordingEngine.h"
#include "tests/support/TestTrades.h"

namespace {

// kDocument and kCommands end in a dot, so appending a member name gives the interface.member form
// that the client calls take, as in kDocument + "Close".
const QString kFactory = QStringLiteral("/com/korvane/Velmora");
const QString kDocument = QStringLiteral("com.korvane.Velmora.Document.");
const QString kCommands = QStringLiteral("com.korvane.Velmora.CommandTarget.");

// What the command test views ran.
struct CommandLog {
  int zoomIns = 0;
  int zoomResets = 0;
  int properties = 0;
  int assetSections = 0;
};
// This is global because the command handlers are capture-less lambdas; SetUp resets it so that
// counts never carry over from one test to the next.
CommandLog g_commands;

// A chart-like tab view: lists Zoom In (enabled), Zoom Out (its update handler disables it) and the
// Chart Data Window (checked); Zoom Reset has a handler but is not listed.
class CommandBaseView : public CView {
 public:
  // Listing a command with AddOleCommands is what lets the service see it; each OnCommand id is
  // the handler that Exec reaches and each OnUpdateCommand sets the state that QueryStatus
  // reports.
  CommandBaseView() {
    AddOleCommands({OLECMDID_VM_FORMAT_CHART_ZOOMIN, OLECMDID_VM_FORMAT_CHART_ZOOMOUT, OLECMDID_VM_VIEW_CHARTPOPUP});
    OnCommand(36771, [] { ++g_commands.zoomIns; });
    // This handler fails the test if it ever runs, so Exec on the disabled entry must be stopped
    // before dispatch and answered with Error.Disabled.
    OnCommand(36772, [] { FAIL() << "a disabled command ran"; });
    OnUpdateCommand(36772, [](CCmdUI& ui) { ui.Enable(false); });
    OnCommand(36822, [] {});
    OnUpdateCommand(36822, [](CCmdUI& ui) { ui.SetCheck(1); });
    // A handler is registered here but its command is not listed, so zoomResets staying at 0 shows
    // that Exec checks the list before any handler.
    OnCommand(36837, [] { ++g_commands.zoomResets; });
  }
  // Returning true with a title lets InsertChart build this view as a tab.
  bool OnTabViewInit(tagTABVIEWINIT& init) override {
    init.strTitle = "Commands";
    return true;
  }
};

// Its derived class adds Chart Properties; the base's entries stay.
class CommandTestView final : public CommandBaseView {
 public:
  // The base constructor has already run, so this list is added to the base's entries; the test
  // expects the base commands and this one to be active together.
  CommandTestView() {
    AddOleCommands({OLECMDID_VM_FORMAT_CHART_PROPERTIES});
    OnCommand(36807, [] { ++g_commands.properties; });
  }
};

// A view made of sections: commands go to its active section, which lists Asset Section.
class SectionedTestView final : public CView {
 public:
  class Section final : public CView {
   public:
    explicit Section(QWidget* parent) : CView(parent) {
      AddOleCommands({OLECMDID_VM_VIEW_ASSETSECION});
      OnCommand(36134, [] { ++g_commands.assetSections; });
    }
  };
  // The section is a Qt child of the view, so the view's widget tree deletes it; m_pSection is
  // only a pointer to it.
  SectionedTestView() : m_pSection(new Section(this)) {}
  // When the service routes commands, this override sends them to the section, so the section's
  // list and handlers answer for this tab.
  CView* GetActiveSectionView() const override { return m_pSection; }
  bool OnTabViewInit(tagTABVIEWINIT& init) override {
    init.strTitle = "Sections";
    return true;
  }

 private:
  Section* m_pSection;
};

class AutomationService : public ::testing::Test {
 protected:
  // The main frame and the recording template have to exist before the server starts, because
  // CreateDocument over the bus builds the document through that template.
  void SetUp() override {
    g_commands = CommandLog{};
    app_.SetMainWnd(std::make_unique<CMDIFrame>());
    AddRecordingDocumentTemplate(app_, script_);
    std::string why;
    // Start reports failure through why, which is printed if the bus cannot be claimed, so a
    // broken session bus shows its cause.
    ASSERT_TRUE(server_.Start(QDBusConnection::sessionBus(), false, why)) << why;
    // The fixture's one document is made over the bus, as an outside client would make it, not by
    // calling the document directly.
    path_ = client_.CreateDocument();
    ASSERT_FALSE(path_.isEmpty());
    ASSERT_EQ(Documents().size(), 1u);
    doc_ = dynamic_cast<CVelmoraDoc*>(Documents().front());
    ASSERT_NE(doc_, nullptr);
    // The recording engine answers asset-name questions from script_->text, so this sets what Get
    // Symbol reads back.
    script_->text = u"IBM";  // the engine's asset
    // Clearing the log here means each test sees only the engine calls made by its own requests,
    // not those made while the document was being created.
    script_->log.clear();
  }

  std::vector<CDocument*> Documents() const { return app_.DocTemplates().front()->GetDocuments(); }
  // Logged needs the whole line to match exactly, while LoggedStarting below matches only the
  // start, for calls whose arguments the test ignores.
  bool Logged(const std::string& line) const {
    return std::find(script_->log.begin(), script_->log.end(), line) != script_->log.end();
  }
  bool LoggedStarting(const std::string& prefix) const {
    return std::any_of(script_->log.begin(), script_->log.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  }

  DocumentTestApp app_;
  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  CAutomationServer server_;
  BusClient client_;
  QString path_;
  CVelmoraDoc* doc_ = nullptr;
};

TEST_F(AutomationService, ANewDocumentIsHiddenAndMadeAsForAContainer) {
  // Document paths are numbered from 1 under the factory path; CloseTakesTheDocument... expects
  // the next one to be 2.
  EXPECT_EQ(path_, QStringLiteral("/com/korvane/Velmora/Document/1"));
  EXPECT_TRUE(doc_->IsEmbedded()) << "no Format Symbol sheet, no save question";
  EXPECT_EQ(doc_->GetDecimalDigits(), 3);
  ASSERT_FALSE(doc_->GetViews().empty());
  EXPECT_FALSE(doc_->GetViews().front()->isVisible());
}

// Each case is one bus request together with what it must answer and which engine calls it must
// cause. The cases run in order on the same document, so later ones rely on earlier ones:
// "compression read" expects the 0x00 set just before, and "minutes read" expects 15.
struct CallCase {
  const char* name;
  QString method;  // a method of the Document interface, or "Set <property>" / "Get <property>"
  QStringList arguments;
  std::map<std::string, int> results;  // the engine's scripted answers
  QString reply;
  std::vector<std::string> engineCalls;  // each made by the call
  std::function<void(CVelmoraDoc&)> check = nullptr;
};

// Symbol reads come from the engine (script_->text, still IBM), not from the last value set, which
// is why Get Symbol answers IBM after MSFT was set.
TEST_F(AutomationService, PropertiesAndMethodsReachTheDocumentOperations) {
  const std::vector<CallCase> cases = {
      {"new symbol", "Set Symbol", {"<'MSFT'>"}, {}, "()",
       {"SetAsset(MSFT, resolution 3, interval 1, point value 1)", "RequestOptionChain(1)"},
       [](CVelmoraDoc& doc) { EXPECT_TRUE(doc.IsModified()); }},
      {"the same symbol asks for the chain again", "Set Symbol", {"<'IBM'>"}, {}, "()", {"RequestOptionChain(1)"},
       [](CVelmoraDoc& doc) { EXPECT_TRUE(doc.IsModified()); }},
      {"symbol read from the engine", "Get Symbol", {}, {}, "(<'IBM'>,)", {"GetAssetName()"}},
      {"intraday", "Set Compression", {"<byte 0>"}, {}, "()",
       {"SetAsset(IBM, resolution 2, interval 1, point value 1)", "RequestOptionChain(1)"},
       [](CVelmoraDoc& doc) { EXPECT_EQ(doc.GetCompression(), INTRA_DAY); }},
      {"compression read", "Get Compression", {}, {}, "(<byte 0x00>,)", {}},
      {"minutes", "Set MinuteBar", {"<15>"}, {}, "()", {"RequestOptionChain(1)"},
       [](CVelmoraDoc& doc) { EXPECT_EQ(doc.GetMinuteBar(), 15); }},
      {"minutes read", "Get MinuteBar", {}, {}, "(<15>,)", {}},
      {"owned options", "Set DisplayOwnedOptionsOnly", {"<true>"}, {}, "()", {},
       [](CVelmoraDoc& doc) { EXPECT_TRUE(doc.GetDisplayOwnedOptionsOnly()); }},
      {"position columns read", "Get DisplayPositionColumns", {}, {}, "(<true>,)", {}},
      {"position columns", "Set DisplayPositionColumns", {"<false>"}, {}, "()", {},
       [](CVelmoraDoc& doc) { EXPECT_FALSE(doc.GetDisplayPositionColumns()); }},
      {"an empty name lets the engine name it", "AddPosition", {""}, {}, "(true,)", {"AddPosition(null, key 0)"},
       [](CVelmoraDoc& doc) { EXPECT_TRUE(doc.IsModified()); }},
      {"a named position", "AddPosition", {"Hedge"}, {}, "(true,)", {"AddPosition(Hedge, key 0)"}},
      {"a refused position", "AddPosition", {"Hedge"}, {{"AddPosition", 0}}, "(false,)", {"AddPosition(Hedge, key 0)"},
       [](CVelmoraDoc& doc) { EXPECT_FALSE(doc.IsModified()); }},
      {"removed", "RemovePosition", {"Hedge"}, {}, "(true,)", {"RemovePosition(Hedge)"}},
      {"nothing to remove", "RemovePosition", {""}, {{"RemovePosition", 0}}, "(false,)", {"RemovePosition(null)"}},
      {"closed", "ClosePosition", {"Hedge"}, {}, "(true,)", {"ClosePosition(Hedge)"}},
      {"no position to describe", "DisplayPositionDescription", {""}, {}, "(2,)", {}},
      {"an unknown position", "DisplayPositionDescription", {"Nope"}, {{"GetSymbolKind", 0}}, "(2,)",
       {"GetSymbolKind(Nope)"}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    script_->log.clear();
    // Loading the scripted answers for each case lets a case such as "a refused position" make the
    // engine return 0 without touching the other cases.
    script_->results = c.results;
    // The flag is cleared before every request, so each case's check of IsModified reflects only
    // that request.
    doc_->SetModifiedFlag(false);
    ClientResult result;
    // "Set X" and "Get X" go through the standard Properties interface with the property name
    // after the four-character prefix; anything else is called as a Document method with its
    // arguments.
    if (c.method.startsWith(QLatin1String("Set ")))
      result = client_.SetProperty(path_, c.method.mid(4), c.arguments.front());
    else if (c.method.startsWith(QLatin1String("Get ")))
      result = client_.GetProperty(path_, c.method.mid(4));
    else
      result = client_.Call(path_, kDocument + c.method, c.arguments);
    EXPECT_EQ(result.out, c.reply) << result.err.toStdString();
    // Each listed engine call has to appear in the log, but other calls are allowed, so the list
    // is a lower bound rather than the full log.
    for (const std::string& call : c.engineCalls) EXPECT_TRUE(Logged(call)) << call;
    // For an empty name the reply must still be 2 without the engine ever being asked about a
    // symbol kind; the other DisplayPositionDescription case lists GetSymbolKind and is checked by
    // the loop above.
    if (c.engineCalls.empty() && c.method == QLatin1String("DisplayPositionDescription")) {
      EXPECT_FALSE(LoggedStarting("GetSymbolKind")) << "no position: the engine is not asked";
    }
    if (c.check) c.check(*doc_);
  }
}

// A refused symbol change is still not a no-op: the chain is requested again and the document is
// marked modified, as the checks below show for both kinds of refusal.
TEST_F(AutomationService, ARefusedSettingAnswersAnErrorButStillAsksForTheChainAndMarksTheDocument) {
  // An empty symbol is no symbol.
  ClientResult result = client_.SetProperty(path_, QStringLiteral("Symbol"), QStringLiteral("<''>"));
  EXPECT_NE(result.exitCode, 0);
  EXPECT_TRUE(result.err.contains(QLatin1String("com.korvane.Velmora.Error.Refused"))) << result.err.toStdString();
  EXPECT_FALSE(LoggedStarting("SetAsset"));
  EXPECT_TRUE(Logged("RequestOptionChain(1)"));
  EXPECT_TRUE(doc_->IsModified());

  // Positions with trades: the user is asked whether to save first, and cancels.
  script_->log.clear();
  doc_->SetModifiedFlag(false);
  // Giving the engine one position that holds a symbol makes a symbol change count as touching
  // trades, which brings up the save question that is answered with Cancel below.
  script_->names = {u"Pos1"};
  script_->symbolsByPosition[u"Pos1"] = {u"IBM 100 C"};
  app_.prompt->QueueAnswer(prompt::IDCANCEL);
  result = client_.SetProperty(path_, QStringLiteral("Symbol"), QStringLiteral("<'MSFT'>"));
  EXPECT_TRUE(result.err.contains(QLatin1String("com.korvane.Velmora.Error.Refused"))) << result.err.toStdString();
  ASSERT_EQ(app_.prompt->Requests().size(), 1u);
  EXPECT_EQ(app_.prompt->Requests().front().text, CVelmoraDoc::kSaveBeforeSymbolChange);
  EXPECT_FALSE(LoggedStarting("SetAsset"));
  EXPECT_TRUE(Logged("RequestOptionChain(1)"));
  EXPECT_TRUE(doc_->IsModified());
}

// A bad request can fail at three levels: dbus type checking (InvalidArgs), lookup of the object,
// method or property (Unknown...), or the service's own rules (NotSupported).
struct BadInput {
  const char* name;
  QString path;    // empty: the document's
  QString method;  // dbus-send's interface.member
  QStringList arguments;
  const char* error;
};

TEST_F(AutomationService, BadInputAnswersAnErrorAndChangesNothing) {
  // Raw dbus-send sends the Properties.Set call directly, so the variant's type can be chosen
  // freely, which is how wrong types and out-of-range values are tested.
  const QString set = QStringLiteral("org.freedesktop.DBus.Properties.Set");
  const QString iface = QStringLiteral("string:com.korvane.Velmora.Document");
  const char* invalid = "org.freedesktop.DBus.Error.InvalidArgs";
  const std::vector<BadInput> cases = {
      {"a number for the symbol", {}, set, {iface, "string:Symbol", "variant:int32:5"}, invalid},
      {"compression out of range", {}, set, {iface, "string:Compression", "variant:byte:3"}, invalid},
      {"compression as a number", {}, set, {iface, "string:Compression", "variant:int32:1"}, invalid},
      {"no minutes", {}, set, {iface, "string:MinuteBar", "variant:int32:0"}, invalid},
      {"a string for a flag", {}, set, {iface, "string:DisplayPositionColumns", "variant:string:yes"}, invalid},
      {"an unknown property", {}, set, {iface, "string:Colour", "variant:string:red"}, "org.freedesktop.DBus.Error.UnknownProperty"},
      {"a number for a position", {}, kDocument + "AddPosition", {"int32:4"}, invalid},
      {"two names where one goes", {}, kDocument + "RemovePosition", {"string:a", "string:b"}, invalid},
      {"a page as a string", {}, kDocument + "FormatSymbol", {"string:0"}, invalid},
      {"an unknown method", {}, kDocument + "Explode", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
      {"Close with an argument", {}, kDocument + "Close", {"string:now"}, invalid},
      {"command 0", {}, kCommands + "Exec", {"uint32:0"}, "com.korvane.Velmora.Error.NotSupported"},
      {"command 28", {}, kCommands + "QueryStatus", {"uint32:28"}, "com.korvane.Velmora.Error.NotSupported"},
      {"a command as a string", {}, kCommands + "Exec", {"string:1"}, invalid},
      {"a command the view does not list", {}, kCommands + "Exec", {"uint32:24"}, "com.korvane.Velmora.Error.NotSupported"},
      {"a document never made", "/com/korvane/Velmora/Document/77", kDocument + "AddPosition", {"string:x"},
       "org.freedesktop.DBus.Error.UnknownObject"},
      {"a number with a leading zero", "/com/korvane/Velmora/Document/01", kDocument + "AddPosition", {"string:x"},
       "org.freedesktop.DBus.Error.UnknownObject"},
      {"no number", "/com/korvane/Velmora/Document/x", kDocument + "AddPosition", {"string:x"},
       "org.freedesktop.DBus.Error.UnknownObject"},
      {"arguments for the factory", kFactory, "com.korvane.Velmora.Factory.CreateDocument", {"string:x"}, invalid},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    script_->log.clear();
    doc_->SetModifiedFlag(false);
    // An empty path in a case means the fixture's own document; the two Document/01 and Document/x
    // cases show that only the exact decimal path of a live document resolves, even though
    // document 1 exists.
    const ClientResult result = client_.Send(c.path.isEmpty() ? path_ : c.path, c.method, c.arguments);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.error))) << result.err.toStdString();
    // An empty log proves each bad request was rejected before it reached the engine.
    EXPECT_TRUE(script_->log.empty()) << script_->log.front();
    EXPECT_FALSE(doc_->IsModified());
  }
  // After every case the settings are still the defaults (daily, one minute), so no rejected value
  // was half-applied.
  EXPECT_EQ(doc_->GetCompression(), VMDAILY);
  EXPECT_EQ(doc_->GetMinuteBar(), 1);
  EXPECT_EQ(Documents().size(), 1u) << "the factory made nothing";
  // A plain read still working after all the errors shows that bad requests did not break the
  // object.
  EXPECT_EQ(client_.GetProperty(path_, QStringLiteral("Symbol")).out, QStringLiteral("(<'IBM'>,)")) << "still answers";
}

TEST_F(AutomationService, EventsArriveAsSignalsInOrderAndOnlyForWhatChanged) {
  // The monitor is started before anything changes, so it sees every signal from the very first
  // one.
  auto monitor = client_.StartMonitor();
  QString buffer;
  CCompressionSettings intraday = doc_->GetCompressionSettings();
  intraday.m_nCompression = INTRA_DAY;
  intraday.m_nMinutes = 5;
  // One call changes symbol, compression and minutes together, and exactly three signals are
  // expected, in the order symbol, compression, minutes.
  ASSERT_TRUE(doc_->SetSymbolSettings("AAPL", intraday, 0, 0, 1, 1.0));
  const QString prefix = path_ + QStringLiteral(": com.korvane.Velmora.Document.");
  const QStringList all = {prefix + "OnSymbol ('AAPL',)", prefix + "OnCompression (byte 0x00,)", prefix + "OnMinuteBar (5,)"};
  // Signals arrive asynchronously through the monitor process, so the wait polls until there are
  // enough lines (or ten seconds pass) before the exact comparison.
  EXPECT_TRUE(QTest::qWaitFor([&] { return BusClient::SignalLines(*monitor, buffer).size() >= 3; }, 10000));
  EXPECT_EQ(BusClient::SignalLines(*monitor, buffer), all);

  // The engine's asset name is set to the symbol that is already in force, so the compression
  // change below does not look like a symbol change, and only OnCompression may follow.
  script_->text = u"AAPL";
  ASSERT_EQ(client_.SetProperty(path_, QStringLiteral("Compression"), QStringLiteral("<byte 2>")).out, QStringLiteral("()"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return BusClient::SignalLines(*monitor, buffer).size() >= 4; }, 10000));
  // Minutes are unchanged by this setting, so no OnMinuteBar appears either; the list only grows
  // by the one compression line.
  EXPECT_EQ(BusClient::SignalLines(*monitor, buffer), all + QStringList{prefix + "OnCompression (byte 0x02,)"})
      << "weekly: no OnSymbol";
  monitor->kill();
  monitor->waitForFinished();
}

TEST_F(AutomationService, CommandsGoToTheActiveViewWhichListsThemAndDecides) {
  CTabKindRegistration kind(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<CommandTestView>("CommandTestView"));
  // Inserting the tab makes a CommandTestView the active view, which is the view QueryStatus and
  // Exec ask.
  ASSERT_NE(doc_->InsertChart(nullptr, TAB_KIND_OPTION_PERFORMANCE), nullptr);

  struct Status {
    unsigned value;
    const char* flags;
  };
  // Tracing the view: 24 (Exec reaches zoomIns) answers 3, 25 (its update handler disables it)
  // answers 1, 7 answers 7, 27 (the derived class's entry) answers 3, and 26 (a handler but not
  // listed) and 1 (not listed by this tab) both answer 0.
  for (const Status& s : {Status{24, "(uint32 3,)"}, Status{25, "(uint32 1,)"}, Status{7, "(uint32 7,)"},
                          Status{27, "(uint32 3,)"}, Status{26, "(uint32 0,)"}, Status{1, "(uint32 0,)"}}) {
    SCOPED_TRACE(s.value);
    EXPECT_EQ(client_.Call(path_, kCommands + "QueryStatus", {QString::number(s.value)}).out, QString::fromLatin1(s.flags));
  }
  EXPECT_EQ(client_.Call(path_, kCommands + "Exec", {"24"}).out, QStringLiteral("()"));
  EXPECT_EQ(g_commands.zoomIns, 1);
  EXPECT_EQ(client_.Call(path_, kCommands + "Exec", {"27"}).out, QStringLiteral("()"));
  EXPECT_EQ(g_commands.properties, 1) << "the derived class's own entry";
  EXPECT_TRUE(client_.Call(path_, kCommands + "Exec", {"25"}).err.contains(QLatin1String("Error.Disabled")));
  EXPECT_TRUE(client_.Call(path_, kCommands + "Exec", {"26"}).err.contains(QLatin1String("Error.NotSupported")));
  EXPECT_EQ(g_commands.zoomResets, 0) << "a handler the view does not list is not reached";

  // A second tab becomes the active view, so from here on the first tab's list no longer applies.
  CTabKindRegistration sections(TAB_KIND_OPTION_CHAIN, CRuntimeClass::Of<SectionedTestView>("SectionedTestView"));
  ASSERT_NE(doc_->InsertChart(nullptr, TAB_KIND_OPTION_CHAIN), nullptr);
  // Command 1 is listed only by the section, so its answer of 3 shows the service asking the
  // active section and not the tab view itself.
  EXPECT_EQ(client_.Call(path_, kCommands + "QueryStatus", {"1"}).out, QStringLiteral("(uint32 3,)"));
  EXPECT_EQ(client_.Call(path_, kCommands + "QueryStatus", {"24"}).out, QStringLiteral("(uint32 0,)"))
      << "the other tab's entries are not the active view's";
  EXPECT_EQ(client_.Call(path_, kCommands + "Exec", {"1"}).out, QStringLiteral("()"));
  EXPECT_EQ(g_commands.assetSections, 1);
}

// This test makes the bus call from a child process and waits for it to finish, so the service's
// modal sheet has to keep serving other bus requests while it holds this reply.
TEST_F(AutomationService, ADialogHoldsItsReplyUntilTheUserClosesItAndMeanwhileTheDocumentStays) {
  // The sheet runs a loop of its own: the user's part is played from a timer inside that loop.
  bool bDriven = false;
  // The timer lambda reads describe, so describe has to be set before the sheet appears and the
  // lambda runs.
  std::unique_ptr<QProcess> describe;
  QTimer user;
  user.setInterval(20);
  // The timer fires inside the sheet's own event loop, and bDriven together with stop makes the
  // simulated user act only once, on the first modal widget found.
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (sheet == nullptr || bDriven) return;
    bDriven = true;
    user.stop();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Position Description for 'Pos1'"));
    // While the sheet is open, Close is refused with DialogOpen instead of deleting the document
    // out from under the dialog.
    const ClientResult close = client_.Call(path_, kDocument + "Close");
    EXPECT_TRUE(close.err.contains(QLatin1String("com.korvane.Velmora.Error.DialogOpen"))) << close.err.toStdString();
    EXPECT_EQ(client_.GetProperty(path_, QStringLiteral("Symbol")).out, QStringLiteral("(<'IBM'>,)")) << "served meanwhile";
    EXPECT_EQ(describe->state(), QProcess::Running) << "no reply while the sheet is open";
    // Escape closes the sheet as a cancel, which releases the held reply; 2 is the answer a cancel
    // gives.
    QTest::keyClick(sheet, Qt::Key_Escape);
  });
  user.start();
  describe = client_.StartCall(path_, kDocument + "DisplayPositionDescription", {"Pos1"});
  const ClientResult reply = BusClient::Finish(*describe);
  EXPECT_TRUE(bDriven) << "the sheet was shown";
  EXPECT_EQ(reply.out, QStringLiteral("(2,)")) << "Cancel: " << reply.err.toStdString();
  // Once the sheet is gone, the same Close that was refused above succeeds.
  EXPECT_EQ(client_.Call(path_, kDocument + "Close").out, QStringLiteral("()"));
}

// In a visible start the documents made over the bus stay out of the user's sight: closing the
// user's window does not bring one forward, and the main frame's commands never reach one.
TEST_F(AutomationService, ADocumentMadeOverTheBusNeverBecomesTheUsersActiveWindow) {
  app_.GetMainWnd()->resize(900, 600);
  app_.GetMainWnd()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app_.GetMainWnd()));
  CMDIChildFrame* shown = doc_->GetViews().front()->GetParentFrame();
  // Activating the fixture's document gives the user a visible active window that a document made
  // over the bus must not take over.
  shown->ActivateFrame();  // the user's own window
  ASSERT_FALSE(client_.CreateDocument().isEmpty());
  CDocument* hidden = Documents().back();
  CMDIChildFrame* hiddenFrame = hidden->GetViews().front()->GetParentFrame();
  EXPECT_FALSE(hiddenFrame->isVisible());
  EXPECT_EQ(app_.GetMainWnd()->MDIGetActive(), shown);

  // With the user's window gone, the check is that the MDI frame does not activate or show the
  // hidden bus document in its place.
  shown->CloseWithoutAsking();
  QTest::qWait(50);
  EXPECT_FALSE(hiddenFrame->isVisible());
  EXPECT_NE(app_.GetMainWnd()->MDIGetActive(), hiddenFrame);
}

// As a user would: the real "Format Symbol" sheet opens on the page asked for (another page: the
// Symbol page); the user presses Cancel, and only then does the reply, false, arrive.
TEST_F(AutomationService, FormatSymbolOpensTheRealSheetAndAnswersFalseOnlyOnceTheUserCancels) {
  struct PageCase {
    const char* page;
    int shown;
  };
  // Page "2" opens on FSP_DISPLAY, while page "7" is not one of the sheet's three pages and opens
  // on FSP_SYMBOL instead.
  for (const PageCase& c : {PageCase{"2", FSP_DISPLAY}, PageCase{"7", FSP_SYMBOL}}) {
    SCOPED_TRACE(c.page);
    bool bDriven = false;
    std::unique_ptr<QProcess> format;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
      // Only a CPropertySheet counts, so some other modal widget would not be driven as the Format
      // Symbol sheet.
      auto* sheet = dynamic_cast<CPropertySheet*>(QApplication::activeModalWidget());
      if (sheet == nullptr || bDriven) return;
      bDriven = true;
      user.stop();
      EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Format Symbol"));
      EXPECT_EQ(sheet->GetPageCount(), 3);
      EXPECT_EQ(sheet->GetActiveIndex(), c.shown);
      // Waiting inside the sheet's loop gives an early reply time to arrive, so a Running process
      // afterwards shows the reply really is held.
      QTest::qWait(200);
      EXPECT_EQ(format->state(), QProcess::Running) << "no reply while the sheet is open";
      QPushButton* cancel = nullptr;
      // The Cancel button is found by its text; if several matched, the last one found would be
      // clicked.
      for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Cancel")) cancel = button;
      ASSERT_NE(cancel, nullptr);
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    user.start();
    script_->log.clear();
    format = client_.StartCall(path_, kDocument + "FormatSymbol", {c.page});
    const ClientResult reply = BusClient::Finish(*format);
    EXPECT_TRUE(bDriven) << "the sheet was shown";
    EXPECT_EQ(reply.out, QStringLiteral("(false,)")) << reply.err.toStdString();
    // A cancelled sheet must not apply anything, so no SetAsset call may be logged.
    EXPECT_FALSE(LoggedStarting("SetAsset")) << "nothing applied";
  }
}

TEST_F(AutomationService, CloseTakesTheDocumentAndItsObjectAwayWithoutAQuestion) {
  // The document is marked modified on purpose, so that an empty prompt list shows Close discards
  // changes without asking.
  doc_->SetModifiedFlag();
  EXPECT_EQ(client_.Call(path_, kDocument + "Close").out, QStringLiteral("()"));
  EXPECT_TRUE(app_.prompt->Requests().empty());
  EXPECT_TRUE(Documents().empty());
  EXPECT_TRUE(Logged("Destroy")) << "the engine instance went with the document";
  // The bus object is removed after the document itself, so the count is polled for up to thirty
  // seconds instead of being checked at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return server_.DocumentCount() == 0; }, 30000));
  EXPECT_TRUE(client_.GetProperty(path_, QStringLiteral("Symbol")).err.contains(QLatin1String("UnknownObject")));
  // A freed number is not handed out again, so a later document cannot take over a closed one's
  // path.
  EXPECT_EQ(client_.CreateDocument(), QStringLiteral("/com/korvane/Velmora/Document/2")) << "numbers are not used again";
}

// Documents made over the bus on the real engine (with no data source): what a script adds to a
// position there is what the engine holds.
class AutomationOnTheEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real manager must initialize (returning 1) before any document's engine provider asks it
    // for an instance.
    ASSERT_EQ(manager_.Initialize(), 1);
    app_.SetMainWnd(std::make_unique<CMDIFrame>());
    DocTemplateClasses classes;
    // Each document made over the bus gets a provider bound to this fixture's manager, with the
    // feed name the callback returns, and a StillTimer.
    classes.createDocument = [this] {
      auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                               [] { return std::u16string(u"NoFeed"); });
      return std::make_unique<CVelmoraDoc>(provider, std::make_unique<StillTimer>());
    };
    classes.createFrame = [] { return new CChildFrame; };
    classes.createView = [] { return new CVelmoraView; };
    app_.AddDocTemplate(std::make_unique<CMultiDocTemplate>(129, "\nVelmora\nVelmora", std::move(classes)));
    std::string why;
    ASSERT_TRUE(server_.Start(QDBusConnection::sessionBus(), false, why)) << why;
    path_ = client_.CreateDocument();
    ASSERT_FALSE(path_.isEmpty());
    // Only one document is made in SetUp, so the first document of the only template is the one at
    // path_.
    doc_ = dynamic_cast<CVelmoraDoc*>(app_.DocTemplates().front()->GetDocuments().front());
    ASSERT_NE(doc_, nullptr);
  }

  // Reads go straight to the engine through the document, so the results show what the engine
  // holds rather than what a dialog displayed.
  std::vector<tagTRADE> Trades(const char* pszPosition) {
    std::vector<tagTRADE> trades;
    doc_->GetPositionTrades(pszPosition, trades);
    return trades;
  }

  // Members are destroyed in reverse order, so app_ and its documents, which point at manager_
  // through their providers, go before manager_ does.
  CEngineManager manager_;
  DocumentTestApp app_;
  CAutomationServer server_;
  BusClient client_;
  QString path_;
  CVelmoraDoc* doc_ = nullptr;
};

// A script adds a position and opens its trade dialog. At 2147483647 units of IBM, the most a holding
// counts, a trade of 5 more is refused with its message, and the engine keeps its trades.
TEST_F(AutomationOnTheEngine, ATradePastTheLargestCountIsRefusedAndTheEngineKeepsItsTrades) {
  ASSERT_EQ(client_.Call(path_, kDocument + "AddPosition", {"Big"}).out, QStringLiteral("(true,)"));
  // 2147483647 is the largest 32-bit signed count, so the 5 more units that the dialog tries to
  // add would exceed what the holding can count.
  const std::vector<tagTRADE> kFull{Buy(u"IBM", 2147483647, 99.0, 1700000000)};
  ASSERT_TRUE(doc_->SetPositionTrades("Big", kFull));

  bool bDriven = false;
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || bDriven) return;
    bDriven = true;
    user.stop();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Insert Trade for Big"));
    auto* quantity = dialog->findChild<CUpDownEdit*>("quantity");
    auto* price = dialog->findChild<QLineEdit*>("price");
    ASSERT_NE(quantity, nullptr);
    ASSERT_NE(price, nullptr);
    // Each field is focused, selected with Ctrl+A, then typed into, so the typed text replaces the
    // old value; quantity comes last so that Return goes to it.
    for (const auto& [pField, text] : {std::pair<QWidget*, const char*>{price, "100"}, {quantity, "5"}}) {
      pField->setFocus();
      QTest::keyClick(pField, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(pField, text);
    }
    QTest::keyClick(quantity, Qt::Key_Return);  // Transmit
    // Transmitting the over-large trade brings up exactly one prompt, and the trades are compared
    // right afterwards to show that nothing was stored.
    ASSERT_EQ(app_.prompt->Requests().size(), 1u);
    EXPECT_EQ(app_.prompt->Requests().back().text,
              "A position can hold at most 2147483647 units of one symbol. Please enter fewer units.");
    EXPECT_EQ(Trades("Big"), kFull);
    // Closing with "ok" only ends the dialog; the reply of 1 and the unchanged trades below show
    // that the refused trade was not applied on close either.
    QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);  // Close
  });
  user.start();
  // FormatPosition runs the trade dialog modally, so this call returns only after the timer's
  // lambda has closed it.
  const ClientResult reply = client_.Call(path_, kDocument + "FormatPosition", {"Big", "IBM"});
  EXPECT_TRUE(bDriven) << "the trade dialog was shown";
  EXPECT_EQ(reply.out, QStringLiteral("(1,)")) << reply.err.toStdString();
  EXPECT_EQ(Trades("Big"), kFull);
  EXPECT_EQ(app_.prompt->Requests().size(), 1u);
}

}  // namespace
