// The document's engine facade against a recording engine: each operation reaches the engine as one
// call with its texts converted and its arguments packed, edits that the engine takes mark the
// document modified, and without an engine every operation answers its failure value and changes
// nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document/VelmoraDoc.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/values/FieldValue.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"

namespace {

// A sink whose Begin and OnValue answer false and whose End does nothing; the cases hand one to
// CalculateContinuous so that a sink object is present.
class NullSink final : public ICalcContinuousSink {
 public:
  bool Begin(int) override { return false; }
  bool OnValue(int, CValueRecord*, bool) override { return false; }
  void End(int) override {}
};

// Each test gets a fresh script shared by the test and the engine provider: results set on script_
// steer the recording engine, and script_->log shows each call the document made on it.
class DocumentFacade : public ::testing::Test {
 protected:
  DocumentFacade()
      : script_(std::make_shared<EngineScript>()),
        doc_(std::make_shared<RecordingEngineProvider>(script_), std::make_unique<StillTimer>()) {}

  // A document with its engine; the log then holds only what the test does.
  void OpenEngine() {
    // A failing ASSERT here ends only this helper, not the test, so the caller would go on with an
    // engineless document; the log is cleared afterwards so the setup calls (instance, event sink,
    // data source) never appear in a test's expectations.
    ASSERT_TRUE(doc_.CreateEngine());
    script_->log.clear();
  }

  // Declared before doc_ because members are initialised in declaration order, and doc_'s
  // initialiser reads script_ to build the recording provider.
  std::shared_ptr<EngineScript> script_;
  CVelmoraDoc doc_;
};

// One row of the table: the operation, the exact engine log it leaves, whether a successful call
// marks the document modified, and the value it answers when it fails.
struct FacadeCase {
  const char* name;
  // Answers int so that bool, count and int operations share one column; bool results go through
  // int(...), so true is 1 and false is 0.
  std::function<int(CVelmoraDoc&)> call;
  std::vector<std::string> expectedLog;
  bool modifies;
  // AddTrade is the only row whose failure is -1; every other row fails with 0.
  int failure;  // the answer without an engine
};

// Built anew on each call, so every test gets its own lambdas and its own out-objects. The
// expected strings use the engine's call names, which differ from the document's in places:
// AddPositionByName logs AddPosition, and GetModelChoices logs GetColumnChoices.
std::vector<FacadeCase> FacadeCases() {
  return {
      {"GetSymbolKind", [](CVelmoraDoc& d) { return d.GetSymbolKind("IBM"); }, {"GetSymbolKind(IBM)"}, false, 0},
      {"NotifyFormatMode", [](CVelmoraDoc& d) { return d.NotifyFormatMode(true); }, {"SetFormatMode(1)"}, false, 0},
      {"GetColumnInputs",
       [](CVelmoraDoc& d) {
         CFieldValueList inputs;
         return int(d.GetColumnInputs(2, "Delta", inputs));
       },
       {"GetColumnInputs(2, Delta)"}, false, 0},
      {"SetIndicatorInput",
       [](CVelmoraDoc& d) {
         CFieldValueList inputs;
         inputs.Add(MakeIntValue(u"Period", nullptr, 14));
         return d.SetIndicatorInput(1, "RSI", inputs);
       },
       {"SetIndicatorInput(1, RSI, 1 inputs)"}, false, 0},
      {"GetFieldValue",
       [](CVelmoraDoc& d) {
         CValueRecord record;
         return int(d.GetFieldValue(0, nullptr, "Last", record, 7, true));
       },
       {"GetFieldValue(0, null, Last, flag 1, key 7)"}, false, 0},
      {"SetFieldValue",
       [](CVelmoraDoc& d) { return d.SetFieldValue(2, nullptr, "Asset", CValueRecord(), 9); },
       {"SetFieldValue(2, null, Asset, key 9)"}, false, 0},
      {"AggregateColumn",
       [](CVelmoraDoc& d) {
         CValueRecord record;
         return int(d.AggregateColumn(3, "Gross P&L", record, 0));
       },
       {"AggregateColumn(3, Gross P&L, key 0)"}, false, 0},
      {"AddPositionByName", [](CVelmoraDoc& d) { return int(d.AddPositionByName(nullptr, 0)); },
       {"AddPosition(null, key 0)"}, true, 0},
      {"RemovePositionByName", [](CVelmoraDoc& d) { return int(d.RemovePositionByName("Pos1")); },
       {"RemovePosition(Pos1)"}, true, 0},
      {"ClosePositionByName", [](CVelmoraDoc& d) { return int(d.ClosePositionByName("Pos1")); },
       {"ClosePosition(Pos1)"}, true, 0},
      {"GetHolding",
       [](CVelmoraDoc& d) {
         CHolding holding;
         return int(d.GetHolding("Pos1", "IBM", holding));
       },
       {"GetHolding(Pos1, IBM)"}, false, 0},
      {"GetPositionTrades",
       [](CVelmoraDoc& d) {
         std::vector<tagTRADE> trades;
         return int(d.GetPositionTrades("Pos1", trades));
       },
       {"GetPositionTrades(Pos1)"}, false, 0},
      {"SetPositionTrades",
       [](CVelmoraDoc& d) { return int(d.SetPositionTrades("Pos1", std::vector<tagTRADE>(2))); },
       {"SetPositionTrades(Pos1, 2 trades)"}, true, 0},
      {"AddTrade",
       [](CVelmoraDoc& d) { return d.AddTrade("Pos1", "IBM", 3, 101.5, true, 1700000000); },
       {"AddTrade(Pos1, IBM, 3 units at 101.5, buy 1, time 1700000000)"}, true, -1},
      {"GetPositionSymbols",
       [](CVelmoraDoc& d) {
         StringArray symbols;
         return int(d.GetPositionSymbols("Pos1", symbols));
       },
       {"GetPositionSymbols(Pos1)"}, false, 0},
      {"GetSymbolList",
       [](CVelmoraDoc& d) {
         // The entry already in the array makes the answer true even when the engine adds no
         // names, because the answer reports whether the array holds names afterwards.
         StringArray names{"already"};
         // Kind 1 logs flags 0x0; the show and sort settings put bits into this word only for the
         // option kind, as the option-list test checks.
         return int(d.GetSymbolList(1, names, 4, "Last|Bid"));
       },
       {"GetSymbolList(1, flags 0x0, key 4, sort Last|Bid)"}, false, 0},
      {"GetColumnNames",
       [](CVelmoraDoc& d) {
         StringArray names{"already"};
         return int(d.GetColumnNames(3, names, true));
       },
       {"GetColumnNames(3, by id 1)"}, false, 0},
      {"GetColumnDescription",
       [](CVelmoraDoc& d) {
         std::string text;
         return int(d.GetColumnDescription(1, "Last", text));
       },
       {"GetColumnDescription(1, Last)"}, false, 0},
      {"GetModelChoices",
       [](CVelmoraDoc& d) {
         StringArray choices;
         std::string current;
         // Model number 1 is asked of the "Model Volatility" selector on column kind 2, and model
         // 2 of "Model Bid-Ask".
         return int(d.GetModelChoices(1, choices, current));
       },
       {"GetColumnChoices(2, Model Volatility)"}, false, 0},
      {"SetModels", [](CVelmoraDoc& d) { return d.SetModels("Black-Scholes", nullptr, "Spread"); },
       {"SelectColumnChoice(2, Model Price, Black-Scholes, recalculate 0)",
        "SelectColumnChoice(2, Model Bid-Ask, Spread, recalculate 1)"},
       false, 0},
      {"SetActiveSymbols", [](CVelmoraDoc& d) { return d.SetActiveSymbols(2, {"IBM C100", "IBM P100"}); },
       {"SetActiveSymbols(2, [IBM C100|IBM P100])"}, false, 0},
      {"SetActiveIndicators", [](CVelmoraDoc& d) { return d.SetActiveIndicators(1, {"Last", "Bid"}); },
       {"SetActiveIndicators(1, [Last|Bid])"}, false, 0},
      {"CalculateContinuous",
       [](CVelmoraDoc& d) { return d.CalculateContinuous(2, "IBM C100", "Delta", std::make_shared<NullSink>(), 42); },
       {"CalculateContinuous(2, IBM C100, Delta, key 42)"}, false, 0},
      {"RemoveOwnerKey", [](CVelmoraDoc& d) { return d.RemoveOwnerKey(42); }, {"RemoveOwnerKey(42)"}, false, 0},
      {"GetBarResolution",
       [](CVelmoraDoc& d) {
         // Both out-values start at 0; only the answer is compared.
         int resolution = 0, interval = 0;
         return int(d.GetBarResolution(&resolution, &interval));
       },
       {"GetBarResolution()"}, false, 0},
      {"GetAssetSymbol", [](CVelmoraDoc& d) { return int(!d.GetAssetSymbol().empty()); }, {"GetAssetName()"}, false,
       0},
      {"GetSeriesSelection",
       [](CVelmoraDoc& d) {
         std::vector<tagSERIESSELECTION> selection;
         return int(d.GetSeriesSelection(selection));
       },
       {"GetSeriesSelection()"}, false, 0},
      {"RequestOptionChain",
       [](CVelmoraDoc& d) {
         // RequestOptionChain answers nothing, so the lambda answers 1 to pass the success check;
         // for that reason the no-engine test cannot compare this row with its failure value.
         d.RequestOptionChain();
         return 1;
       },
       {"RequestOptionChain(1)"}, false, 0},
  };
}

// For every row, starting from a cleared log and a cleared mark, the test expects exactly the
// listed calls, an answer other than the failure value, and a modified document only for the five
// editing rows.
TEST_F(DocumentFacade, EachOperationReachesTheEngineAsOneCallAndEditsMarkTheDocumentModified) {
  OpenEngine();
  for (const FacadeCase& c : FacadeCases()) {
    SCOPED_TRACE(c.name);
    script_->log.clear();
    // Clearing the mark keeps a reading row that follows an editing row from inheriting its
    // modified state.
    doc_.SetModifiedFlag(false);
    const int result = c.call(doc_);
    EXPECT_EQ(script_->log, c.expectedLog);
    // Success is any answer other than the row's failure value, so the check holds whatever
    // success value the engine's defaults produce.
    EXPECT_NE(result, c.failure);
    EXPECT_EQ(doc_.IsModified(), c.modifies);
  }
}

// Gives the refusal value to each engine call behind the five editing rows; the reading rows are
// skipped.
TEST_F(DocumentFacade, AnEditTheEngineRefusesLeavesTheDocumentUnmodified) {
  OpenEngine();
  // The keys are engine call names as they appear in the log, not the document's method names.
  for (const char* operation : {"AddPosition", "RemovePosition", "ClosePosition", "SetPositionTrades"})
    script_->results[operation] = 0;
  script_->results["AddTrade"] = -1;
  for (const FacadeCase& c : FacadeCases()) {
    if (!c.modifies) continue;
    SCOPED_TRACE(c.name);
    // The mark is not cleared between rows, so each check also shows that no earlier refused edit
    // set it.
    EXPECT_EQ(c.call(doc_), c.failure);
    EXPECT_FALSE(doc_.IsModified());
  }
}

// No OpenEngine here: the document never has an engine, so every row must answer without reaching
// the script.
TEST_F(DocumentFacade, WithoutAnEngineEveryOperationAnswersItsFailureValueAndChangesNothing) {
  for (const FacadeCase& c : FacadeCases()) {
    SCOPED_TRACE(c.name);
    // This lambda always answers 1, so its row is only called; the empty log checked after the
    // loop is what shows it reached no engine.
    if (std::string(c.name) == "RequestOptionChain") {
      c.call(doc_);  // answers nothing; it must not reach an engine
    } else {
      EXPECT_EQ(c.call(doc_), c.failure);
    }
  }
  EXPECT_TRUE(script_->log.empty());
  EXPECT_FALSE(doc_.IsModified());
  // Out-objects keep what they held.
  StringArray names{"kept"};
  std::string text = "kept";
  EXPECT_FALSE(doc_.GetSymbolList(2, names, 0, nullptr));
  EXPECT_FALSE(doc_.GetModelChoices(0, names, text));
  EXPECT_EQ(names, StringArray{"kept"});
  EXPECT_EQ(text, "kept");
  // Without an engine the asset symbol is empty and HasPositionTrades answers false, both with no
  // engine call.
  EXPECT_EQ(doc_.GetAssetSymbol(), "");
  EXPECT_FALSE(doc_.HasPositionTrades());
  EXPECT_TRUE(script_->log.empty());
}

// Each show and sort setting pair must give its own fixed flags word on the option-kind symbol
// list; the key 0 and the null sort pass through unchanged.
TEST_F(DocumentFacade, TheOptionListIsAskedWithTheTypeFilterAndTheOrderOfTheDocumentsSettings) {
  OpenEngine();
  struct {
    int show, sort;
    const char* expected;
  } cases[] = {
      {2, 3, "GetSymbolList(2, flags 0x2000C, key 0, sort null)"},  // puts, order 4, ascending
      {0, 0, "GetSymbolList(2, flags 0x9, key 0, sort null)"},
      {1, 5, "GetSymbolList(2, flags 0x1000E, key 0, sort null)"},
  };
  for (const auto& c : cases) {
    // The expected log has exactly one line, which also shows that the two setters make no engine
    // call.
    script_->log.clear();
    doc_.SetShowOptions(c.show);
    doc_.SetSortOptions(c.sort);
    StringArray names;
    doc_.GetSymbolList(COLUMN_KIND_OPTION, names, 0, nullptr);
    EXPECT_EQ(script_->log, std::vector<std::string>{c.expected});
  }
}

// Name lists append to what the array holds and answer whether it is non-empty afterwards, not
// whether the engine added anything.
TEST_F(DocumentFacade, ListsAreAppendedAndAnswerWhetherTheArrayHoldsNamesAfterwards) {
  OpenEngine();
  StringArray names{"already"};
  EXPECT_TRUE(doc_.GetSymbolList(1, names, 0, nullptr)) << "the engine added none, the array holds one";
  // The array is dereferenced from a temporary unique_ptr that lives until the end of the full
  // expression; with no engine names it stays empty, so the answer is false.
  EXPECT_FALSE(doc_.GetColumnNames(1, *std::make_unique<StringArray>(), false)) << "nothing at all";

  // The UTF-16 capital delta must come back as its two UTF-8 bytes, CE 94.
  script_->names = {u"Delta", u"\u0394 Gamma"};
  EXPECT_TRUE(doc_.GetColumnNames(2, names, false));
  EXPECT_EQ(names, (StringArray{"already", "Delta", "\xCE\x94 Gamma"}));
}

// Model 2 is asked of the "Model Bid-Ask" selector on kind 2. The engine's choices are appended
// after "first", and current is replaced with the engine's text.
TEST_F(DocumentFacade, ModelChoicesComeFromTheSelectorOfTheModelNumberAndOtherNumbersFail) {
  OpenEngine();
  script_->names = {u"Black-Scholes", u"Binomial"};
  script_->text = u"Binomial";
  StringArray choices{"first"};
  std::string current = "before";
  EXPECT_TRUE(doc_.GetModelChoices(2, choices, current));
  EXPECT_EQ(script_->log, std::vector<std::string>{"GetColumnChoices(2, Model Bid-Ask)"});
  EXPECT_EQ(choices, (StringArray{"first", "Black-Scholes", "Binomial"}));
  EXPECT_EQ(current, "Binomial");

  script_->log.clear();
  // Models 3 and -1 answer false without any engine call.
  for (int model : {3, -1}) EXPECT_FALSE(doc_.GetModelChoices(model, choices, current));
  EXPECT_TRUE(script_->log.empty());
}

// HasPositionTrades reads each position's symbols; a position counts as traded when it has at
// least one symbol or when its symbol read fails (result 0).
TEST_F(DocumentFacade, PositionTradesAreSeenWhereSymbolsExistOrCannotBeRead) {
  OpenEngine();
  script_->names = {u"Pos1", u"Pos2"};
  script_->symbolsResultByPosition[u"Pos1"] = 1;
  script_->symbolsResultByPosition[u"Pos2"] = 1;
  // Both reads succeed and return no symbols, so neither position counts.
  EXPECT_FALSE(doc_.HasPositionTrades()) << "two positions without trades";

  script_->symbolsResultByPosition[u"Pos2"] = 0;
  EXPECT_TRUE(doc_.HasPositionTrades()) << "Pos2's symbols cannot be read";

  script_->symbolsResultByPosition[u"Pos2"] = 1;
  script_->symbolsByPosition[u"Pos1"] = {u"IBM"};
  script_->log.clear();
  EXPECT_TRUE(doc_.HasPositionTrades());
  // Pos1 now has a symbol, and the last logged call is Pos1's read, so Pos2 is never asked once
  // Pos1 decides.
  EXPECT_EQ(script_->log.back(), "GetPositionSymbols(Pos1)") << "the first position with trades decides";
}

// A null column or a null symbol answers 0 and makes no engine call.
TEST_F(DocumentFacade, AContinuousCalculationWithoutSymbolOrColumnIsNotPosted) {
  OpenEngine();
  EXPECT_EQ(doc_.CalculateContinuous(2, "IBM C100", nullptr, std::make_shared<NullSink>(), 1), 0);
  EXPECT_EQ(doc_.CalculateContinuous(2, nullptr, "Delta", std::make_shared<NullSink>(), 1), 0);
  EXPECT_TRUE(script_->log.empty());
}

// GetOutputDouble asks GetFieldValue, passing strict as the flag, and reads the named output only
// from a usable record. HAS_VALUE alone passes; HAS_VALUE with PENDING passes only when not
// strict; no flags or FAILED never pass; and an unknown name fails.
TEST_F(DocumentFacade, AnOutputIsReadByNameFromAUsableRecord) {
  OpenEngine();
  script_->record.Values().Add(MakeDoubleValue(u"Simple P&L", nullptr, 1.5));
  script_->record.Values().Add(MakeIntValue(u"Units", nullptr, -3));
  struct {
    unsigned flags;
    bool strict;
    const char* output;
    bool found;
  } cases[] = {
      {RECORD_FLAG_HAS_VALUE, true, "Simple P&L", true},
      {RECORD_FLAG_HAS_VALUE, false, "simple p&l", true},  // case ignored
      {RECORD_FLAG_HAS_VALUE | RECORD_FLAG_PENDING, true, "Simple P&L", false},
      {RECORD_FLAG_HAS_VALUE | RECORD_FLAG_PENDING, false, "Simple P&L", true},
      {0, false, "Simple P&L", false},
      {RECORD_FLAG_FAILED, false, "Simple P&L", false},
      {RECORD_FLAG_HAS_VALUE, false, "Complex P&L", false},  // no such output
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.output) + (c.strict ? " strict" : "") + " flags " + std::to_string(c.flags));
    script_->record.SetFlags(c.flags);
    script_->log.clear();
    // The -99 sentinel shows that a failed read leaves the out-value untouched.
    double value = -99.0;
    EXPECT_EQ(doc_.GetOutputDouble(3, "Pos1", "Theoretical P&L", c.output, &value, 0, c.strict), c.found);
    EXPECT_EQ(value, c.found ? 1.5 : -99.0);
    EXPECT_EQ(script_->log,
              std::vector<std::string>{std::string("GetFieldValue(3, Pos1, Theoretical P&L, flag ") +
                                       (c.strict ? "1" : "0") + ", key 0)"});
  }
  // Sets a usable record for the remaining reads, whatever the table's last row left.
  script_->record.SetFlags(RECORD_FLAG_HAS_VALUE);
  int units = 0;
  EXPECT_TRUE(doc_.GetOutputInt(1, "IBM", "Pos1", "Units", &units, 0, false));
  EXPECT_EQ(units, -3);
  // A string output added to the same record must come back to the caller as UTF-8.
  CFieldValue description(u"Position Description", nullptr, FIELD_TYPE_STRING, 0);
  description.SetString(u"Long \u0394");
  script_->record.Values().Add(description);
  std::string text;
  EXPECT_TRUE(doc_.GetOutputString(3, "Pos1", "Position Description", "Position Description", text, 0, false));
  EXPECT_EQ(text, "Long \xCE\x94");
}

// The UTF-8 column name is sent to the engine as UTF-16, as the log shows, and the engine's UTF-16
// description comes back as UTF-8.
TEST_F(DocumentFacade, TextsTravelAsUtf16AndBack) {
  OpenEngine();
  script_->text = u"\u00C9cart \u0394";
  std::string description;
  EXPECT_TRUE(doc_.GetColumnDescription(1, "\xC3\x89" "cart", description));
  EXPECT_EQ(script_->log, std::vector<std::string>{"GetColumnDescription(1, \xC3\x89" "cart)"});
  EXPECT_EQ(description, "\xC3\x89" "cart \xCE\x94");
}

// The vector starts with 5 entries and must end with exactly 2, so the document empties it before
// copying instead of appending.
TEST_F(DocumentFacade, TheSeriesSelectionIsCopiedInTheEnginesOrderIntoAnEmptiedVector) {
  OpenEngine();
  for (const char16_t* root : {u"IBM", u"IBQ"}) {
    tagSERIESSELECTION entry;
    entry.strName = root;
    script_->selection.emplace(root, entry);
  }
  std::vector<tagSERIESSELECTION> selection(5);
  ASSERT_TRUE(doc_.GetSeriesSelection(selection));
  ASSERT_EQ(selection.size(), 2u);
  EXPECT_EQ(selection[0].strName, u"IBM");
  EXPECT_EQ(selection[1].strName, u"IBQ");
}

// Creation makes the instance, points its events at the document's event proxy (logged as
// "queue"), then selects the data source by name; a second CreateEngine answers false and makes no
// calls.
TEST_F(DocumentFacade, TheEngineIsBoundToTheEventProxyAndTheDataSourceByNameAndMadeOnce) {
  ASSERT_TRUE(doc_.CreateEngine());
  EXPECT_EQ(script_->log, (std::vector<std::string>{"CreateInstance", "SetEventSink(queue)", "SelectDataSource(Korvane)"}));
  EXPECT_EQ(script_->sink, &doc_.EventProxy());
  script_->log.clear();
  EXPECT_FALSE(doc_.CreateEngine());
  EXPECT_TRUE(script_->log.empty());
}

// With CreateInstance refused, OnNewDocument fails and leaves no engine; once the override is
// removed, the same document succeeds, so a failed attempt does not block a later one.
TEST_F(DocumentFacade, ANewDocumentFailsWhenNoEngineInstanceCanBeMade) {
  doc_.SetEmbedded(true);  // made for another program: no "Format Symbol" sheet
  script_->results["CreateInstance"] = 0;
  EXPECT_FALSE(doc_.OnNewDocument());
  EXPECT_FALSE(doc_.HasEngine());
  script_->results.erase("CreateInstance");
  EXPECT_TRUE(doc_.OnNewDocument());
  EXPECT_TRUE(doc_.HasEngine());
}

// The teardown order is checked exactly; afterwards, operations answer their no-engine values, for
// example GetSymbolKind answers 0.
TEST_F(DocumentFacade, ClearingTheContentsStopsEventsFirstThenReleasesTheSourceAndDestroysTheInstance) {
  OpenEngine();
  doc_.DeleteContents();
  EXPECT_EQ(script_->log, (std::vector<std::string>{"SetEventSink(null)", "ReleaseDataSource()", "Destroy"}));
  EXPECT_FALSE(doc_.HasEngine());
  EXPECT_EQ(doc_.GetSymbolKind("IBM"), 0);
}

// The destructor makes the same three teardown calls as DeleteContents; the script is held outside
// the scope so the log can still be read once the document is gone.
TEST(DocumentLifetime, ADocumentGoingAwayTakesItsEngineInstanceDown) {
  auto script = std::make_shared<EngineScript>();
  {
    CVelmoraDoc doc(std::make_shared<RecordingEngineProvider>(script), std::make_unique<StillTimer>());
    ASSERT_TRUE(doc.CreateEngine());
    // Clears the setup calls so the log holds only the teardown.
    script->log.clear();
  }
  EXPECT_EQ(script->log, (std::vector<std::string>{"SetEventSink(null)", "ReleaseDataSource()", "Destroy"}));
}

// With a null provider, CreateEngine answers false and AddTrade answers its failure value, -1.
TEST(DocumentLifetime, ADocumentWithoutProviderHasNoEngine) {
  CVelmoraDoc doc(nullptr, std::make_unique<StillTimer>());
  EXPECT_FALSE(doc.CreateEngine());
  EXPECT_EQ(doc.AddTrade("Pos1", "IBM", 1, 1.0, true, 0), -1);
}

// GetItemName keeps the text before the first newline: the whole string when there is no newline,
// and "" when the string starts with one. GetItemNames applies this to each entry, and an empty
// entry stays empty.
TEST(DocumentItemNames, AnItemNameIsTheTextBeforeTheFirstNewline) {
  EXPECT_EQ(CVelmoraDoc::GetItemName("Pos1\nLong call"), "Pos1");
  EXPECT_EQ(CVelmoraDoc::GetItemName("Pos2"), "Pos2");
  EXPECT_EQ(CVelmoraDoc::GetItemName("\nsecond"), "");
  EXPECT_EQ(CVelmoraDoc::GetItemNames({"A\nx\ny", "B", ""}), (StringArray{"A", "B", ""}));
}

}  // namespace
