// The document's settings: what a new document object reads from the profile, what each setter
// stores, writes back and tells the views, the column lists of the three groups with their profile
// form, and the column widths. The profile is read back by its literal value names, so a misspelt
// name in the program shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/document/CompressionSettings.h"
#include "app/document/UpdateHint.h"
#include "app/document/VelmoraDoc.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"
#include "tests/app/document/RecordingView.h"

namespace {

using Updates = std::vector<std::pair<long, int>>;

// Each test gets a fresh application profile, because DocumentTestApp takes a new name on every
// construction. It also gets one engine script and one recording view, whose updates and settings
// vectors collect what the document tells its views.
class DocumentSettings : public ::testing::Test {
 protected:
  // The timer never ticks, so queued engine events cannot reach the view and add to the recorded
  // updates. The view is attached before the document is returned, so a setter's hint is recorded
  // from the very first call.
  std::unique_ptr<CVelmoraDoc> MakeDocument() {
    auto doc = std::make_unique<CVelmoraDoc>(std::make_shared<RecordingEngineProvider>(script_),
                                             std::make_unique<StillTimer>());
    view_.SetDocument(doc.get());
    return doc;
  }
  void WriteSetting(const char* entry, int value) { app_.Profile().WriteProfileInt("Settings", entry, value); }
  // -99 comes back for a value the profile lacks, which lets a test tell "never written" apart
  // from a written 0.
  int ReadSetting(const char* entry) { return app_.Profile().GetProfileInt("Settings", entry, -99); }
  std::string ReadColumns(int index) {
    return app_.Profile().GetProfileString("Doc Defaults", "Columns " + std::to_string(index), "<none>");
  }

  DocumentTestApp app_;
  // The engine provider shares this script, so the names and results set here are what the engine
  // returns, and its log is what the engine recorded.
  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  RecordingView view_;
};

// One row holds the profile values written before construction and, after them, what each getter
// must return.
struct ProfileCase {
  const char* name;
  std::map<std::string, int> profile;
  CCompressionSettings compression;
  int showOptions, sortOptions, strike, showAllStrikes;
  bool mirror, positionColumns, ownedOptions;
};

// No fixture is used: each case makes its own DocumentTestApp, so one case's writes never reach
// another. With a null engine provider, only the profile feeds these values.
TEST(DocumentProfile, ANewDocumentObjectStartsFromTheProfile) {
  // In the mirror-mode row, the profile's ShowOptions 2 and SortOptions 1 still come out as 0 and
  // 3, the same pinning SetMirrorMode(true) does below. The empty row gives the built-in defaults:
  // compression {1, 1, 1, 15}, strike 1 and position columns on.
  const ProfileCase cases[] = {
      {"empty profile", {}, {1, 1, 1, 15}, 0, 0, 1, 0, false, true, false},
      {"every value",
       {{"Commpression", 0}, {"Minutes Bar", 5}, {"Calculate", 0}, {"Calculate seconds", 30}, {"ShowOptions", 2},
        {"SortOptions", 1}, {"Strike", 6}, {"Show all stikes", 1}, {"Position Columns", 0}, {"Owned Options", 1}},
       {0, 5, 0, 30}, 2, 1, 6, 1, false, false, true},
      {"mirror mode", {{"ShowOptions", 2}, {"SortOptions", 1}, {"Mirror Mode", 1}}, {1, 1, 1, 15}, 0, 3, 1, 0,
       true, true, false},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentTestApp app;  // a profile of its own
    for (const auto& [entry, value] : c.profile) app.Profile().WriteProfileInt("Settings", entry, value);
    // The document is built after the profile writes, so its constructor sees them.
    CVelmoraDoc doc(nullptr, std::make_unique<StillTimer>());
    EXPECT_EQ(doc.GetCompressionSettings(), c.compression);
    EXPECT_EQ(doc.GetCompression(), c.compression.m_nCompression);
    EXPECT_EQ(doc.GetMinuteBar(), c.compression.m_nMinutes);
    EXPECT_EQ(doc.GetShowOptions(), c.showOptions);
    EXPECT_EQ(doc.GetSortOptions(), c.sortOptions);
    EXPECT_EQ(doc.GetStrike(), c.strike);
    EXPECT_EQ(doc.GetShowAllStrikes(), c.showAllStrikes);
    EXPECT_EQ(doc.GetMirrorMode(), c.mirror);
    EXPECT_EQ(doc.GetDisplayPositionColumns(), c.positionColumns);
    EXPECT_EQ(doc.GetDisplayOwnedOptionsOnly(), c.ownedOptions);
    // These three are not profile values, so every case expects 1.0, -1 and an empty symbol.
    EXPECT_EQ(doc.GetPointValue(), 1.0);
    EXPECT_EQ(doc.GetDecimalDigits(), -1);
    EXPECT_TRUE(doc.GetDocSymbol().empty());
  }
}

// LoadDefaults on an empty profile gives {1, 1, 1, 15}. SaveDefaults writes the four fields under
// the literal names checked below, and a second LoadDefaults must read back exactly what was
// saved.
TEST_F(DocumentSettings, CompressionDefaultsAreTheProfilesFourValues) {
  CCompressionSettings defaults;
  defaults.LoadDefaults();
  EXPECT_EQ(defaults, (CCompressionSettings{1, 1, 1, 15}));
  const CCompressionSettings chosen{2, 60, 0, 45};
  chosen.SaveDefaults();
  EXPECT_EQ(ReadSetting("Commpression"), 2);
  EXPECT_EQ(ReadSetting("Minutes Bar"), 60);
  EXPECT_EQ(ReadSetting("Calculate"), 0);
  EXPECT_EQ(ReadSetting("Calculate seconds"), 45);
  CCompressionSettings read;
  read.LoadDefaults();
  EXPECT_EQ(read, chosen);
}

// Switching mirror mode on forces show 0 and sort 3 whatever was set before, and writes 1. The
// second true call changes nothing and sends nothing. Switching it off writes 0 but keeps 0 and 3,
// so two changes give two full refreshes.
TEST_F(DocumentSettings, MirrorModeSendsAFullRefreshAndPinsTheOptionListWhenSwitchedOn) {
  auto doc = MakeDocument();
  doc->SetShowOptions(2);
  doc->SetSortOptions(1);
  doc->SetMirrorMode(true);
  EXPECT_EQ(doc->GetShowOptions(), 0);
  EXPECT_EQ(doc->GetSortOptions(), 3);
  EXPECT_EQ(ReadSetting("Mirror Mode"), 1);
  doc->SetMirrorMode(true);
  doc->SetMirrorMode(false);
  EXPECT_EQ(doc->GetShowOptions(), 0) << "switching it off leaves the list as it was";
  EXPECT_EQ(doc->GetSortOptions(), 3);
  EXPECT_EQ(ReadSetting("Mirror Mode"), 0);
  EXPECT_EQ(view_.updates, (Updates{{0, -1}, {0, -1}})) << "one full refresh per change, none when unchanged";
}

// Both setters return 1 whether or not the value changed. Only a real change sends an update pair
// and writes the profile, and the -99 proves the no-change calls wrote nothing.
TEST_F(DocumentSettings, DisplaySettersTellTheViewsWhichListChangedAndWriteTheProfile) {
  auto doc = MakeDocument();
  EXPECT_EQ(doc->SetDisplayPositionColumns(true), 1) << "already on";
  EXPECT_EQ(doc->SetDisplayOwnedOptionsOnly(false), 1) << "already off";
  EXPECT_TRUE(view_.updates.empty());
  EXPECT_EQ(ReadSetting("Position Columns"), -99) << "nothing written for no change";

  EXPECT_EQ(doc->SetDisplayPositionColumns(false), 1);
  EXPECT_EQ(doc->SetDisplayOwnedOptionsOnly(true), 1);
  EXPECT_FALSE(doc->GetDisplayPositionColumns());
  EXPECT_TRUE(doc->GetDisplayOwnedOptionsOnly());
  EXPECT_EQ(view_.updates, (Updates{{1, 9}, {1, 5}}));
  EXPECT_EQ(ReadSetting("Position Columns"), 0);
  EXPECT_EQ(ReadSetting("Owned Options"), 1);
}

// SetDecimalDigits returns true only when the value changes, so the repeated 4 returns false and
// sends nothing. The single change sends one update pair and one setting: type 1 with a QVariant
// holding the int 4.
TEST_F(DocumentSettings, DecimalDigitsTravelAsAnIntVariantWithSettingTypeOne) {
  auto doc = MakeDocument();
  EXPECT_TRUE(doc->SetDecimalDigits(4));
  EXPECT_FALSE(doc->SetDecimalDigits(4));
  EXPECT_EQ(doc->GetDecimalDigits(), 4);
  EXPECT_EQ(view_.updates, (Updates{{2, -1}}));
  ASSERT_EQ(view_.settings.size(), 1u);
  EXPECT_EQ(view_.settings[0].first, 1);
  EXPECT_EQ(view_.settings[0].second.typeId(), QMetaType::Int);
  EXPECT_EQ(view_.settings[0].second.toInt(), 4);
}

// A row holds the stored profile string, whether LoadDefaultColumns must report it found, and the
// list it must yield.
struct SplitCase {
  const char* stored;
  bool found;
  StringArray columns;
};

// Only names closed by a bar are kept. "Last|Bid|Ask" yields Last and Bid because Ask has no
// closing bar, the empty field in "Last||Bid|" is skipped, and "Last" alone is found but yields an
// empty list.
TEST_F(DocumentSettings, AStoredColumnListIsSplitIntoTheNamesClosedByABar) {
  const SplitCase cases[] = {
      {"Last|Bid|Ask", true, {"Last", "Bid"}},
      {"Last|Bid|", true, {"Last", "Bid"}},
      {"Last||Bid|", true, {"Last", "Bid"}},
      {"Last", true, {}},
      {"", false, {}},
  };
  for (const SplitCase& c : cases) {
    // Kind 2 reads "Columns 1". A new document per case means no list is left over from the case
    // before.
    app_.Profile().WriteProfileString("Doc Defaults", "Columns 1", c.stored);
    auto doc = MakeDocument();
    // The list is pre-filled so that a found list visibly replaces its contents instead of being
    // appended to them.
    StringArray columns{"untouched"};
    EXPECT_EQ(doc->LoadDefaultColumns(2, columns), c.found) << c.stored;
    if (c.found) {
      EXPECT_EQ(columns, c.columns) << c.stored;
      EXPECT_EQ(doc->GetColumns(2), c.columns) << "the list becomes the document's";
    }
  }
}

// Kinds 0 and 4 would map one below to "Columns -1" and "Columns 3". Both entries are planted, so
// a refused load must not pick them up and a refused set must leave "Columns 3" as it was.
TEST_F(DocumentSettings, ColumnListsOfKindsOutsideOneToThreeAreRefused) {
  app_.Profile().WriteProfileString("Doc Defaults", "Columns 3", "Stray|");
  app_.Profile().WriteProfileString("Doc Defaults", "Columns -1", "Stray|");
  auto doc = MakeDocument();
  for (int kind : {0, 4}) {
    StringArray columns;
    EXPECT_FALSE(doc->LoadDefaultColumns(kind, columns)) << kind;
    EXPECT_FALSE(doc->SetColumns(kind, {"Last"})) << kind;
    EXPECT_FALSE(doc->ShowColumn(kind, "Last", true)) << kind;
    EXPECT_TRUE(doc->GetColumns(kind).empty()) << kind;
  }
  EXPECT_TRUE(view_.updates.empty());
  EXPECT_EQ(ReadColumns(3), "Stray|");
}

// SetColumns writes each name closed by a bar. An equal list still returns true but writes nothing
// and sends no hint, and the "marker" entry would show any write. ShowColumn appends a shown name
// and removes a hidden one: {Last, Bid} plus Ask, minus Last, gives {Bid, Ask} and "Bid|Ask|".
TEST_F(DocumentSettings, SettingAColumnListWritesTheProfileAndSendsOneHintPerRealChange) {
  auto doc = MakeDocument();
  EXPECT_TRUE(doc->SetColumns(2, {"Last", "Bid"}));
  EXPECT_EQ(ReadColumns(1), "Last|Bid|");
  EXPECT_EQ(view_.updates, (Updates{{3, 2}}));

  app_.Profile().WriteProfileString("Doc Defaults", "Columns 1", "marker");
  EXPECT_TRUE(doc->SetColumns(2, {"Last", "Bid"}));
  EXPECT_EQ(ReadColumns(1), "marker") << "an equal list writes nothing";
  EXPECT_FALSE(doc->ShowColumn(2, "Last", true)) << "showing a column that is shown";
  EXPECT_EQ(view_.updates.size(), 1u) << "nor sends a hint";

  EXPECT_TRUE(doc->ShowColumn(2, "Ask", true));
  EXPECT_TRUE(doc->ShowColumn(2, "Last", false));
  EXPECT_FALSE(doc->ShowColumn(2, "Delta", false)) << "hiding a column that is not shown";
  EXPECT_EQ(doc->GetColumns(2), (StringArray{"Bid", "Ask"}));
  EXPECT_EQ(ReadColumns(1), "Bid|Ask|");
  EXPECT_EQ(view_.updates, (Updates{{3, 2}, {3, 2}, {3, 2}}));
}

// Kind 1 takes "Columns 0" from the profile without asking the engine and without a hint. Kinds 2
// and 3 ask the engine once each and keep its first 17 and first 10 names. Decimal digits become
// 3, with the {2, -1} update.
TEST_F(DocumentSettings, ANewDocumentTakesItsListsFromTheProfileOrTheEnginesFirstColumnsAndThreeDigits) {
  app_.Profile().WriteProfileString("Doc Defaults", "Columns 0", "Last|Bid|");
  // Twenty names, C1 to C20, is more than either list keeps, so the cuts at 17 and 10 show.
  for (int i = 1; i <= 20; ++i) script_->names.push_back(u"C" + plat::U16(std::to_string(i)));
  auto doc = MakeDocument();
  doc->SetEmbedded(true);  // made for another program: no "Format Symbol" sheet
  ASSERT_TRUE(doc->OnNewDocument());

  // This builds the expected list "C1" to "Cn" in engine order.
  auto firstNames = [](int count) {
    StringArray names;
    for (int i = 1; i <= count; ++i) names.push_back("C" + std::to_string(i));
    return names;
  };
  EXPECT_EQ(doc->GetColumns(1), (StringArray{"Last", "Bid"}));
  EXPECT_EQ(doc->GetColumns(2), firstNames(17));
  EXPECT_EQ(doc->GetColumns(3), firstNames(10));
  EXPECT_EQ(ReadColumns(2), "C1|C2|C3|C4|C5|C6|C7|C8|C9|C10|");
  EXPECT_EQ(doc->GetDecimalDigits(), 3);
  EXPECT_EQ(view_.updates, (Updates{{3, 2}, {3, 3}, {2, -1}})) << "the profile's list is the document's already";
  const std::vector<std::string>& log = script_->log;
  EXPECT_EQ(std::count(log.begin(), log.end(), "GetColumnNames(1, by id 1)"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "GetColumnNames(2, by id 1)"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "GetColumnNames(3, by id 1)"), 1);
}

// A 0 result for CreateInstance makes creating the engine fail. OnNewDocument then returns false
// with no column list set and no hint sent.
TEST_F(DocumentSettings, ANewDocumentWithoutAnEngineIsRefused) {
  script_->results["CreateInstance"] = 0;
  auto doc = MakeDocument();
  EXPECT_FALSE(doc->OnNewDocument());
  EXPECT_TRUE(doc->GetColumns(1).empty());
  EXPECT_TRUE(view_.updates.empty());
}

// Widths are keyed "##kind##column##output", so the same column asked for under kind 3 is not
// found. For columns never set, the names listed here are matched exactly as written: four get a
// default width and return true, and the other two return false.
TEST_F(DocumentSettings, ColumnWidthsAreKeptByKindColumnAndOutputWithDefaultsForWideColumns) {
  auto doc = MakeDocument();
  doc->SetColumnWidth(2, "Delta", "Value", 77);
  int width = 0;
  EXPECT_TRUE(doc->GetColumnWidth(2, "Delta", "Value", &width));
  EXPECT_EQ(width, 77);
  EXPECT_EQ(doc->GetColumnWidths().count("##2##Delta##Value"), 1u);
  EXPECT_FALSE(doc->GetColumnWidth(3, "Delta", "Value", &width)) << "another group's column";

  const std::pair<const char*, int> defaults[] = {{"Option description", 120}, {"POSITION DESCRIPTION", 330},
                                                  {"max gain-loss", 120},      {"Theoretical  P&L", 120},
                                                  {"Theoretical P&L", 0},      {"Last", 0}};
  for (const auto& [column, expected] : defaults) {
    // The width is reset before each call so that a width left over from the previous column
    // cannot pass the check.
    width = -1;
    EXPECT_EQ(doc->GetColumnWidth(3, column, "", &width), expected != 0) << column;
    if (expected != 0) {
      EXPECT_EQ(width, expected) << column;
    }
  }
}

}  // namespace
