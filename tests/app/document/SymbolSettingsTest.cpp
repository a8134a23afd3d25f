// Applying a symbol or compression change: which engine calls it makes and in which order, the
// events the driving programs get (recorded in the same log, so their order against the engine
// calls shows), the stored settings, the title, the file path and the modified flag; and the
// question before a symbol change drops positions that have trades.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/document/VelmoraDoc.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"

namespace {

using Log = std::vector<std::string>;

// Writes each event into the same log the recording engine writes to. The expected logs can then
// check where an event falls among the engine calls, such as OnSymbol coming after SetAsset and
// SetRefreshInterval.
class RecordingSink final : public IVelmoraEvents {
 public:
  explicit RecordingSink(Log& log) : m_log(log) {}
  void OnSymbol(const std::string& symbol) override { m_log.push_back("OnSymbol(" + symbol + ")"); }
  void OnCompression(std::uint8_t kind) override { m_log.push_back("OnCompression(" + std::to_string(kind) + ")"); }
  void OnMinuteBar(std::int32_t minutes) override { m_log.push_back("OnMinuteBar(" + std::to_string(minutes) + ")"); }

 private:
  Log& m_log;
};

// A sink whose every event fails: the others must still get theirs.
class FailingSink final : public IVelmoraEvents {
 public:
  // Each event throws. Because this sink is advised before the recording one, any event that shows
  // up in the log proves the throw did not stop the later sink from getting it.
  void OnSymbol(const std::string&) override { throw std::runtime_error("gone"); }
  void OnCompression(std::uint8_t) override { throw std::runtime_error("gone"); }
  void OnMinuteBar(std::int32_t) override { throw std::runtime_error("gone"); }
};

// A document whose save answers as the test says.
class SavingDoc final : public CVelmoraDoc {
 public:
  SavingDoc(std::shared_ptr<IEngineProvider> provider, Log& log)
      : CVelmoraDoc(std::move(provider), std::make_unique<StillTimer>()), m_log(log) {}
  // Logs into the shared log, so a case can check whether the save came before SetAsset. It
  // returns `saves`, which is false unless a case sets it, so by default the save fails.
  bool DoFileSave() override {
    m_log.push_back("DoFileSave");
    return saves;
  }
  bool saves = false;

 private:
  Log& m_log;
};

class SymbolSettings : public ::testing::Test {
 protected:
  // The table-driven tests call this again at the start of each case, which builds a new document
  // each time. script_ is not renewed, so its names, positions and results carry over, and only
  // its log is emptied.
  void SetUp() override {
    doc_ = std::make_unique<SavingDoc>(std::make_shared<RecordingEngineProvider>(script_), script_->log);
    ASSERT_TRUE(doc_->CreateEngine());
    doc_->EventsConnectionPoint().Advise(std::make_shared<FailingSink>());
    doc_->EventsConnectionPoint().Advise(std::make_shared<RecordingSink>(script_->log));
    // The symbol passed to SetSymbolSettings is compared with this text. "IBM" with no change of
    // kind leads to no SetAsset, while "MSFT" leads to SetAsset and OnSymbol.
    script_->text = u"IBM";  // the engine's asset
    doc_->SetPathName("/tmp/ibm.vm");
    doc_->SetTitle("ibm.vm");
    // Emptied last, so CreateEngine and the setup calls above never show up in a case's expected
    // log.
    script_->log.clear();
  }
  // Positions whose symbols have trades.
  void GiveTrades() {
    // Pos1 is given trades on IBM, the engine's current asset, so changing to another symbol would
    // drop them.
    script_->names = {u"Pos1"};
    script_->symbolsByPosition[u"Pos1"] = {u"IBM"};
  }
  // rfind(prefix, 0) == 0 is a prefix test. Every line that starts with either listing call is
  // dropped, whatever its arguments.
  Log EngineAndEvents() const {
    Log log;
    // Listing positions is how the document learns whether they have trades; not the subject here.
    for (const std::string& line : script_->log)
      if (line.rfind("GetSymbolList", 0) != 0 && line.rfind("GetPositionSymbols", 0) != 0) log.push_back(line);
    return log;
  }

  DocumentTestApp app_;
  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  std::unique_ptr<SavingDoc> doc_;
};

// `expected` is the log after filtering. When fullPath is false, the compression, title and path
// must stay as SetUp left them.
struct SymbolCase {
  const char* name;
  const char* symbol;
  CCompressionSettings compression;
  double pointValue;
  Log expected;
  bool fullPath;  // title, path and modified as after a change of settings
};

TEST_F(SymbolSettings, EachChangeReachesTheEngineAndTheEventsInOrder) {
  // The stored settings are {1, 1, 1, 15}. The expected calls show the mapping the test holds:
  // kind 0 gives resolution 2, kind 1 gives 3, kind 2 gives 4 and the unknown kind 7 gives 0. The
  // second field is the interval. SetRefreshInterval gets the fourth field only when the third is
  // 0: for example {2, 1, 0, 30} gives 30, while {1, 1, 1, 15} gives 0. OnCompression fires only
  // when the kind differs from 1, and OnMinuteBar only when the interval differs from 1.
  const SymbolCase cases[] = {
      {"point value only", "IBM", {1, 1, 1, 15}, 1.5, {"GetAssetName()", "SetPointValue(1.5)"}, false},
      {"point value within 0.01",
       "IBM",
       {1, 1, 1, 15},
       1.005,
       {"GetAssetName()", "SetPointValue(1.005)", "SetRefreshInterval(0)"},
       true},
      {"new symbol, intraday",
       "MSFT",
       {0, 5, 1, 15},
       1.0,
       {"GetAssetName()", "SetAsset(MSFT, resolution 2, interval 5, point value 1)", "SetRefreshInterval(0)",
        "OnSymbol(MSFT)", "OnCompression(0)", "OnMinuteBar(5)"},
       true},
      {"new symbol, daily",
       "MSFT",
       {1, 1, 1, 15},
       2.0,
       {"GetAssetName()", "SetAsset(MSFT, resolution 3, interval 1, point value 2)", "SetRefreshInterval(0)",
        "OnSymbol(MSFT)"},
       true},
      {"new symbol, weekly, every 30 seconds",
       "MSFT",
       {2, 1, 0, 30},
       1.0,
       {"GetAssetName()", "SetAsset(MSFT, resolution 4, interval 1, point value 1)", "SetRefreshInterval(30)",
        "OnSymbol(MSFT)", "OnCompression(2)"},
       true},
      {"unknown compression kind",
       "MSFT",
       {7, 1, 1, 15},
       1.0,
       {"GetAssetName()", "SetAsset(MSFT, resolution 0, interval 1, point value 1)", "SetRefreshInterval(0)",
        "OnSymbol(MSFT)", "OnCompression(7)"},
       true},
      {"daily with other minutes",
       "IBM",
       {1, 5, 1, 15},
       1.0,
       {"GetAssetName()", "SetRefreshInterval(0)", "OnMinuteBar(5)"},
       true},
      {"intraday from daily, same symbol",
       "IBM",
       {0, 1, 1, 15},
       1.0,
       {"GetAssetName()", "SetAsset(IBM, resolution 2, interval 1, point value 1)", "SetRefreshInterval(0)",
        "OnCompression(0)"},
       true},
  };
  for (const SymbolCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The document is rebuilt here, so each case starts from IBM with the stored settings {1, 1,
    // 1, 15} and is not modified.
    SetUp();
    EXPECT_TRUE(doc_->SetSymbolSettings(c.symbol, c.compression, 0, 0, 1, c.pointValue));
    EXPECT_EQ(EngineAndEvents(), c.expected);
    EXPECT_EQ(doc_->GetPointValue(), c.pointValue);
    EXPECT_TRUE(doc_->IsModified());
    if (c.fullPath) {
      EXPECT_EQ(doc_->GetCompressionSettings(), c.compression);
      EXPECT_EQ(doc_->GetTitle(), c.symbol);
      // In a full-path change the path is cleared and the title becomes the new symbol.
      EXPECT_EQ(doc_->GetPathName(), "") << "the next save asks for a name";
    } else {
      EXPECT_EQ(doc_->GetCompressionSettings(), (CCompressionSettings{1, 1, 1, 15}));
      EXPECT_EQ(doc_->GetTitle(), "ibm.vm");
      EXPECT_EQ(doc_->GetPathName(), "/tmp/ibm.vm");
    }
  }
}

// The option-list values 2, 4 and 7 are stored. With the same symbol and compression, only
// GetAssetName and SetRefreshInterval(0) reach the engine, and no event fires.
TEST_F(SymbolSettings, TheOptionListSettingsAreStoredWithTheSymbol) {
  EXPECT_TRUE(doc_->SetSymbolSettings("IBM", {1, 1, 1, 15}, 2, 4, 7, 1.0));
  EXPECT_EQ(doc_->GetShowOptions(), 2);
  EXPECT_EQ(doc_->GetSortOptions(), 4);
  EXPECT_EQ(doc_->GetStrike(), 7);
  EXPECT_EQ(EngineAndEvents(), (Log{"GetAssetName()", "SetRefreshInterval(0)"}));

  // A point value change alongside a display change takes the full path, and still reaches the engine.
  script_->log.clear();
  EXPECT_TRUE(doc_->SetSymbolSettings("IBM", {1, 1, 1, 15}, 0, 0, 1, 3.0));
  EXPECT_EQ(EngineAndEvents(), (Log{"GetAssetName()", "SetPointValue(3)", "SetRefreshInterval(0)"}));
}

TEST_F(SymbolSettings, AFirstSymbolAlwaysCountsAsChanged) {
  // A result of 0 makes the engine report no asset. So "IBM" counts as a new symbol even though
  // Pos1 has trades on IBM, and no question is asked.
  script_->results["GetAssetName"] = 0;  // a new engine has no asset
  GiveTrades();
  EXPECT_TRUE(doc_->SetSymbolSettings("IBM", {1, 1, 1, 15}, 0, 0, 1, 1.0));
  EXPECT_EQ(EngineAndEvents(), (Log{"GetAssetName()", "SetAsset(IBM, resolution 3, interval 1, point value 1)",
                                    "SetRefreshInterval(0)", "OnSymbol(IBM)"}));
  EXPECT_TRUE(app_.prompt->Requests().empty()) << "nothing to lose: no question";
}

TEST_F(SymbolSettings, NoEngineOrNoSymbolChangesNothing) {
  // A null symbol and a document built with no provider both return false. The empty log shows
  // that neither one touched the engine.
  EXPECT_FALSE(doc_->SetSymbolSettings(nullptr, {0, 5, 0, 30}, 1, 1, 3, 2.0));
  SavingDoc engineless(nullptr, script_->log);
  EXPECT_FALSE(engineless.SetSymbolSettings("MSFT", {0, 5, 0, 30}, 1, 1, 3, 2.0));
  EXPECT_TRUE(script_->log.empty());
  EXPECT_EQ(doc_->GetCompressionSettings(), (CCompressionSettings{1, 1, 1, 15}));
  EXPECT_EQ(doc_->GetPointValue(), 1.0);
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_FALSE(engineless.IsModified());
}

// `answer` is queued for the prompt, `saves` is what DoFileSave returns, and `applied` is the
// return value SetSymbolSettings must give.
struct QuestionCase {
  const char* name;
  int answer;
  bool saves;
  bool applied;
  Log expected;
};

TEST_F(SymbolSettings, ASymbolChangeOverTradedPositionsAsksToSaveFirst) {
  // Cancel stops right after GetAssetName. Yes with a failing save stops after DoFileSave. Yes
  // with a working save puts DoFileSave before SetAsset. No applies the change without saving.
  const QuestionCase cases[] = {
      {"cancel", prompt::IDCANCEL, false, false, {"GetAssetName()"}},
      {"yes, the save fails", prompt::IDYES, false, false, {"GetAssetName()", "DoFileSave"}},
      {"yes, saved",
       prompt::IDYES,
       true,
       true,
       {"GetAssetName()", "DoFileSave", "SetAsset(MSFT, resolution 3, interval 1, point value 1)",
        "SetRefreshInterval(0)", "OnSymbol(MSFT)"}},
      {"no",
       prompt::IDNO,
       false,
       true,
       {"GetAssetName()", "SetAsset(MSFT, resolution 3, interval 1, point value 1)", "SetRefreshInterval(0)",
        "OnSymbol(MSFT)"}},
  };
  for (const QuestionCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GiveTrades();
    doc_->saves = c.saves;
    app_.prompt->QueueAnswer(c.answer);
    // app_ is not rebuilt by SetUp, so prompt requests pile up across cases. The count taken here
    // lets the check below require exactly one new question.
    const std::size_t asked = app_.prompt->Requests().size();

    EXPECT_EQ(doc_->SetSymbolSettings("MSFT", {1, 1, 1, 15}, 0, 0, 1, 1.0), c.applied);
    ASSERT_EQ(app_.prompt->Requests().size(), asked + 1);
    const prompt::PromptRequest& request = app_.prompt->Requests().back();
    EXPECT_EQ(request.text,
              "Changing the underlying symbol name will cause all positions to be removed.\n"
              "Do you want to save current document?");
    EXPECT_EQ(request.type, prompt::MB_YESNOCANCEL | prompt::MB_ICONQUESTION);
    EXPECT_EQ(EngineAndEvents(), c.expected);
    // Both the modified flag and the title follow whether the change was applied.
    EXPECT_EQ(doc_->IsModified(), c.applied);
    EXPECT_EQ(doc_->GetTitle(), c.applied ? "MSFT" : "ibm.vm");
  }
}

TEST_F(SymbolSettings, NoQuestionWithoutTradesOrWithoutAChangeOfSymbol) {
  // Pos1 has no symbols listed, so the change from IBM to MSFT asks nothing.
  script_->names = {u"Pos1"};  // a position without trades
  EXPECT_TRUE(doc_->SetSymbolSettings("MSFT", {1, 1, 1, 15}, 0, 0, 1, 1.0));
  GiveTrades();
  // The engine now reports MSFT, so this call is not a symbol change. Only the compression
  // changes, and there is no question even though Pos1 has trades.
  script_->text = u"MSFT";
  EXPECT_TRUE(doc_->SetSymbolSettings("MSFT", {0, 5, 1, 15}, 0, 0, 1, 1.0));
  EXPECT_TRUE(app_.prompt->Requests().empty());
}

}  // namespace
