// The document's file against a recording engine: the "Contents" a small document saves, byte for
// byte as laid out by hand; hand-written files opened in the fixed order of asset, series selection
// and positions; files refused whole before the document or its engine change; and saves that fail
// and must leave the previous file, the document's file name and its modified mark as they were; a save
// over the document's own file that leaves it no more open to anyone than it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "app/vmfile/CompoundFile.h"
#include "app/document/VelmoraDoc.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "tests/app/vmfile/HandWrittenDocument.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"
#include "tests/app/document/StateTabViews.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/FileAccess.h"
#include "tests/support/ReachableTempFolder.h"
#include "tests/support/UnprivilegedScope.h"

namespace {

using namespace handwritten;
namespace fs = std::filesystem;

constexpr int kStateKind = TAB_KIND_OPTION_CHAIN;                // 2, the small document's tab
constexpr int kDecliningKind = TAB_KIND_OPTION_PERFORMANCE;      // 1

std::string ReadFile(const fs::path& path) { return ReadWholeFile(path); }

void WriteCompoundFile(const fs::path& path, const Bytes& contents) {
  std::string file, error;
  ASSERT_TRUE(docfile::MakeCompoundFile(std::string(contents.begin(), contents.end()), file, error)) << error;
  WriteWholeFile(path, file);
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The file a save as another user left: that user's, of group and mode, without an access list.
void ExpectSaversFile(const fs::path& path, uid_t saver, gid_t group, mode_t mode) {
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, saver);
  EXPECT_EQ(info.st_gid, group);
  EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << (info.st_mode & 07777);
  EXPECT_EQ(fileaccess::AccessListOf(path), "");
}

// A document with its main view (a tab strip), on a recording engine.
struct Window {
  std::unique_ptr<CVelmoraDoc> doc;
  std::unique_ptr<CVelmoraView> view;  // goes first

  StateTabView* StateTab(int nIndex) const { return dynamic_cast<StateTabView*>(view->TabCtrl().GetView(nIndex)); }
};

class DocumentFile : public ::testing::Test {
 protected:
  Window MakeWindow() {
    Window window;
    window.doc = std::make_unique<CVelmoraDoc>(std::make_shared<RecordingEngineProvider>(script_),
                                               std::make_unique<StillTimer>());
    window.view = std::make_unique<CVelmoraView>();
    window.view->SetDocument(window.doc.get());
    return window;
  }

  // The small document of the hand-written bytes, on the recording engine.
  Window MakeSmallDocument() {
    script_->text = u"IBM";
    script_->positions = EngineStreamWithOtherOwner();
    const tagDOCUMENTCONTENTS small = SmallDocument();
    script_->selection = {{small.vSeries[0].strName, small.vSeries[0]}};
    Window window = MakeWindow();
    CVelmoraDoc& doc = *window.doc;
    EXPECT_TRUE(doc.CreateEngine());
    for (int kind = 1; kind <= 3; ++kind) doc.SetColumns(kind, small.vColumns[kind - 1]);
    doc.SetDecimalDigits(3);
    doc.SetDisplayOwnedOptionsOnly(true);
    doc.SetCompressionSettings({0, 5, 0, 30});
    doc.SetShowOptions(2);
    doc.SetSortOptions(1);
    doc.SetStrike(4);
    doc.SetShowAllStrikes(1);
    doc.SetDisplayPositionColumns(false);
    doc.SetPointValue(100.0);
    doc.SetColumnWidth(1, "Last", "", 80);
    doc.InsertChart(nullptr, kDecliningKind);
    auto* tab = dynamic_cast<StateTabView*>(doc.InsertChart(nullptr, kStateKind));
    EXPECT_NE(tab, nullptr);
    if (tab) tab->state = {0xAA, 0xBB, 0xCC};
    return window;
  }

  // The engine calls of the log that change what the engine holds, in order.
  std::vector<std::string> EngineChanges() const {
    std::vector<std::string> changes;
    for (const std::string& line : script_->log)
      for (const char* call : {"CreateInstance", "SetAsset(", "SetSeriesSelection(", "LoadPositions("})
        if (line.rfind(call, 0) == 0) changes.push_back(line.substr(0, line.find(',')));
    return changes;
  }

  // Runs save in a child process that has become saver, under umask: "" when it saved, else the text
  // of the box that said why not (or why the child could not tell).
  std::string SaveAs(const fileaccess::Credentials& saver, mode_t umask, const std::function<bool(CVelmoraDoc&)>& save,
                     CVelmoraDoc& doc) {
    std::string failure;
    const bool answered = foreignuser::AnswerFromChild(
        [&]() -> std::string {
          if (!fileaccess::Become(saver)) return "could not become the saver";
          ::umask(umask);
          return save(doc) ? "" : app_.prompt->Requests().back().text;
        },
        failure);
    return answered ? failure : "(" + failure + ")";
  }

  DocumentTestApp app_;
  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  StateTabKinds kinds_{kStateKind, kDecliningKind};
  ReachableTempFolder folder_;  // the readers of a two-user case are other users
};

TEST_F(DocumentFile, ASmallDocumentSavesTheHandWrittenContentsWithOnlyItsOwnPositions) {
  Window window = MakeSmallDocument();
  const fs::path path = folder_.Path() / "small.vm";
  ASSERT_TRUE(window.doc->OnSaveDocument(path.string()));
  EXPECT_FALSE(window.doc->IsModified());
  EXPECT_EQ(window.doc->GetDocSymbol(), "IBM");

  std::vector<std::uint8_t> contents;
  std::string error;
  ASSERT_EQ(docfile::ReadContentsFile(path, contents, error), docfile::ContentsRead::ok) << error;
  EXPECT_EQ(contents, Join(SmallDocumentPieces()));
}

TEST_F(DocumentFile, AHandWrittenFileOpensWithAssetThenSeriesThenPositionsAndItsTab) {
  Pieces pieces = SmallDocumentPieces();
  Piece(pieces, "mirror mode") = {0x01, 0x00, 0x00, 0x00};
  const fs::path path = folder_.Path() / "mirror.vm";
  WriteCompoundFile(path, Join(pieces));
  script_->results["GetAssetName"] = 0;  // a new instance has no asset

  Window window = MakeWindow();
  ASSERT_TRUE(window.doc->OnOpenDocument(path.string()));
  const CVelmoraDoc& doc = *window.doc;
  EXPECT_EQ(EngineChanges(),
            (std::vector<std::string>{"CreateInstance", "SetAsset(IBM", "SetSeriesSelection([IBM])",
                                      "LoadPositions(64 bytes)"}));
  EXPECT_EQ(script_->loadedPositions, kOnePosition);
  EXPECT_TRUE(doc.GetMirrorMode());
  EXPECT_EQ(doc.GetShowOptions(), 0) << "Mirror Mode shows every option";
  EXPECT_EQ(doc.GetSortOptions(), 3);
  EXPECT_EQ(doc.GetStrike(), 4);
  EXPECT_EQ(doc.GetShowAllStrikes(), 1);
  EXPECT_EQ(doc.GetCompressionSettings(), (CCompressionSettings{0, 5, 0, 30}));
  EXPECT_EQ(doc.GetDecimalDigits(), 3);
  EXPECT_TRUE(doc.GetDisplayOwnedOptionsOnly());
  EXPECT_FALSE(doc.GetDisplayPositionColumns());
  EXPECT_EQ(doc.GetPointValue(), 100.0);
  EXPECT_EQ(doc.GetColumns(1), StringArray{"Last"});
  EXPECT_EQ(doc.GetColumns(3), StringArray{"Qty"});
  EXPECT_EQ(doc.GetColumnWidths(), (std::map<std::string, int>{{"##1##Last##", 80}}));
  EXPECT_EQ(doc.GetDocSeriesSelection(), SmallDocument().vSeries);
  EXPECT_TRUE(doc.IsModified());

  ASSERT_EQ(window.view->TabCtrl().count(), 2);
  EXPECT_EQ(window.view->TabCtrl().currentIndex(), 0) << "the Chainscope is selected";
  ASSERT_NE(window.StateTab(1), nullptr);
  EXPECT_EQ(window.StateTab(1)->state, (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_TRUE(window.StateTab(1)->restored);
  EXPECT_TRUE(doc.GetPendingTabStates().empty());
}

TEST_F(DocumentFile, AnUnknownTabKindIsSkippedWithItsBytesAndTheNextTabRestored) {
  Pieces pieces = SmallDocumentPieces();
  Piece(pieces, "tab count") = {0x02, 0x00, 0x00, 0x00};
  Piece(pieces, "tab kind") = {0x63, 0x00, 0x00, 0x00,  // kind 99
                               0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5,
                               0x02, 0x00, 0x00, 0x00};  // then kind 2
  const fs::path path = folder_.Path() / "unknown.vm";
  WriteCompoundFile(path, Join(pieces));
  script_->results["GetAssetName"] = 0;

  Window window = MakeWindow();
  ASSERT_TRUE(window.doc->OnOpenDocument(path.string()));
  ASSERT_EQ(window.view->TabCtrl().count(), 2);
  ASSERT_NE(window.StateTab(1), nullptr);
  EXPECT_EQ(window.StateTab(1)->state, (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST_F(DocumentFile, AFileThatCannotBeTakenWholeIsRefusedBeforeTheEngineIsMade) {
  Window saved = MakeSmallDocument();
  const fs::path good = folder_.Path() / "good.vm";
  ASSERT_TRUE(saved.doc->OnSaveDocument(good.string()));
  const std::string goodFile = ReadFile(good);
  script_->log.clear();
  script_->results["GetAssetName"] = 0;

  struct Case {
    std::string name;
    fs::path path;
    std::string reason;  // what the message says is wrong
  };
  std::vector<Case> cases;
  const auto addContents = [&](const std::string& name, Pieces pieces, const std::string& reason) {
    const fs::path path = folder_.Path() / (name + ".vm");
    WriteCompoundFile(path, Join(pieces));
    cases.push_back({name, path, reason});
  };
  Pieces tooManySeries = SmallDocumentPieces();
  Piece(tooManySeries, "series count") = {0xFF, 0xFF, 0xFF, 0x0F};
  addContents("too-many-series", tooManySeries, "it is damaged or cut short");
  Pieces longTab = SmallDocumentPieces();
  Piece(longTab, "tab length") = {0x00, 0x00, 0x00, 0x01};
  addContents("long-tab", longTab, "it is damaged or cut short");
  Pieces damagedPositions = SmallDocumentPieces();
  Piece(damagedPositions, "positions")[8] = 0x03;  // no string variant
  addContents("damaged-positions", damagedPositions, "positions are damaged");

  WriteWholeFile(folder_.Path() / "Other", "no contents");
  ASSERT_EQ(std::system(("cd '" + folder_.Path().string() + "' && gsf createole other.vm Other").c_str()), 0);
  cases.push_back({"no contents stream", folder_.Path() / "other.vm", "it holds no \"Contents\" stream"});
  WriteWholeFile(folder_.Path() / "text.vm", "Symbol=IBM\n");
  cases.push_back({"not a compound file", folder_.Path() / "text.vm", "it is not a compound file"});
  cases.push_back({"missing file", folder_.Path() / "missing.vm", "it cannot be read"});
  for (std::size_t length = 0; length < goodFile.size(); ++length) {
    const fs::path path = folder_.Path() / ("cut-" + std::to_string(length) + ".vm");
    WriteWholeFile(path, goodFile.substr(0, length));
    cases.push_back({"cut at " + std::to_string(length), path, ""});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window = MakeWindow();
    const std::size_t asked = app_.prompt->Requests().size();
    EXPECT_FALSE(window.doc->OnOpenDocument(c.path.string()));
    ASSERT_EQ(app_.prompt->Requests().size(), asked + 1);
    const std::string& message = app_.prompt->Requests().back().text;
    EXPECT_EQ(message.rfind("Cannot open \"" + c.path.string() + "\": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_TRUE(EngineChanges().empty()) << "no engine was made for a refused file";
    EXPECT_FALSE(window.doc->HasEngine());
    EXPECT_EQ(window.view->TabCtrl().count(), 1) << "the Chainscope alone";
    fs::remove(c.path);
  }
}

TEST_F(DocumentFile, RunningOutOfMemoryWhileReadingRefusesThatFileAndLeavesTheOpenDocumentAsItWas) {
  Window other = MakeSmallDocument();
  const bool otherModified = other.doc->IsModified();
  const int otherTabs = other.view->TabCtrl().count();
  Pieces pieces = SmallDocumentPieces();
  Piece(pieces, "tab length") = {0x00, 0x00, 0x02, 0x00};  // a state of 128 KiB
  Piece(pieces, "tab state") = Bytes(0x20000, 0x5A);
  const fs::path path = folder_.Path() / "large.vm";
  WriteCompoundFile(path, Join(pieces));
  script_->log.clear();

  Window window = MakeWindow();
  bool opened = true;
  {
    AllocationWatch watch;
    watch.FailFrom(4096);
    opened = window.doc->OnOpenDocument(path.string());
    EXPECT_GT(watch.Failures(), 0);
  }
  EXPECT_FALSE(opened);
  EXPECT_EQ(app_.prompt->Requests().back().text,
            "Cannot open \"" + path.string() + "\": there is not enough memory to read it.");
  EXPECT_FALSE(window.doc->HasEngine());
  EXPECT_TRUE(EngineChanges().empty());

  EXPECT_TRUE(other.doc->HasEngine());
  EXPECT_EQ(other.doc->IsModified(), otherModified);
  EXPECT_EQ(other.doc->GetColumns(1), (StringArray{"Last"}));
  EXPECT_EQ(other.view->TabCtrl().count(), otherTabs);
  EXPECT_EQ(other.StateTab(otherTabs - 1)->state, (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST_F(DocumentFile, PositionsTheEngineRefusesAfterAllAreAFailedOpen) {
  const fs::path path = folder_.Path() / "refused.vm";
  WriteCompoundFile(path, Join(SmallDocumentPieces()));
  script_->results["GetAssetName"] = 0;
  script_->results["LoadPositions"] = 0;
  Window window = MakeWindow();
  EXPECT_FALSE(window.doc->OnOpenDocument(path.string()));
  EXPECT_NE(app_.prompt->Requests().back().text.find("the engine refused its positions"), std::string::npos);
}

TEST_F(DocumentFile, ASaveThatFailsLeavesThePreviousFileTheNameAndTheModifiedMark) {
  enum class Fault { FolderNotWritable, BeforeReplace, NoPositions, UnreadablePositions };
  const struct {
    const char* name;
    Fault fault;
    const char* reason;
  } cases[] = {
      {"folder without write permission", Fault::FolderNotWritable, "Permission denied"},
      {"fault before the rename", Fault::BeforeReplace, "cannot replace"},
      {"the engine writes no positions", Fault::NoPositions, "no positions"},
      {"the engine's positions are unreadable", Fault::UnreadablePositions, "no positions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script_->results.clear();
    Window window = MakeSmallDocument();
    const fs::path path = folder_.Path() / "kept.vm";
    ASSERT_TRUE(window.doc->OnSaveDocument(path.string()));
    window.doc->SetPathName(path.string(), false);
    const std::string previous = ReadFile(path);
    window.doc->SetColumnWidth(2, "Bid", "", 61);
    window.doc->SetModifiedFlag();

    bool saved = true;
    switch (c.fault) {
      case Fault::FolderNotWritable: {
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);
        UnprivilegedScope user;
        saved = window.doc->DoFileSave();
        break;
      }
      case Fault::BeforeReplace:
        window.doc->SetBeforeReplaceHook([](const fs::path&) { return EIO; });
        saved = window.doc->DoFileSave();
        break;
      case Fault::NoPositions:
        script_->results["SavePositions"] = 0;
        saved = window.doc->DoFileSave();
        break;
      case Fault::UnreadablePositions:
        script_->positions = {0x01, 0x00};
        saved = window.doc->DoFileSave();
        break;
    }
    ::chmod(folder_.Path().c_str(), 0700);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), previous) << "the previous file byte for byte";
    EXPECT_EQ(Listing(folder_.Path()), std::set<std::string>{"kept.vm"}) << "no temporary file is left";
    EXPECT_TRUE(window.doc->IsModified());
    EXPECT_EQ(window.doc->GetPathName(), path.string());
    const std::string& message = app_.prompt->Requests().back().text;
    EXPECT_EQ(message.rfind("Cannot save \"" + path.string() + "\": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    fs::remove(path);
  }
}

// Another user plants the name the user saves under, in a folder every user may write, as a link to a
// file only the user may write: the save is refused with the reason shown, and that file is untouched.
TEST_F(DocumentFile, ASaveUnderAnotherUsersLinkInASharedFolderIsRefusedAndSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  const fs::path shared = folder_.Path() / "shared", secret = folder_.Path() / "secret";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  WriteWholeFile(secret, "the user's own file");
  const fs::path path = shared / "IBM.vm";
  fs::create_symlink(secret, path);
  ASSERT_EQ(::lchown(path.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);

  Window window = MakeSmallDocument();
  EXPECT_FALSE(window.doc->OnSaveDocument(path.string()));
  EXPECT_EQ(ReadFile(secret), "the user's own file");
  EXPECT_EQ(fs::read_symlink(path), secret);
  EXPECT_EQ(Listing(shared), std::set<std::string>{"IBM.vm"});
  const std::string& message = app_.prompt->Requests().back().text;
  EXPECT_EQ(message.rfind("Cannot save \"" + path.string() + "\": ", 0), 0u) << message;
  EXPECT_NE(message.find("another user's link"), std::string::npos) << message;
}

// Saving the document again (Ctrl+S) over its file: the file keeps its access list and its group, and
// one with a second name gets the mode of a new file, cut to its own. Who may read it is asked of the system, as
// nobody and as members of the groups at stake.
TEST_F(DocumentFile, ASaveLeavesTheDocumentNoMoreOpenToAnyoneThanItsFileWas) {
  using namespace fileaccess;
  if (::geteuid() != 0) GTEST_SKIP() << "the readers are other users, which only root can become";
  if (!folder_.WhyNot().empty()) GTEST_SKIP() << folder_.WhyNot();
  const gid_t teamGroup = UnknownId(0);
  const uid_t firstReader = UnknownId(1), secondReader = UnknownId(2);
  ASSERT_NE(secondReader, 0u) << "no unknown user and group ids";
  const std::vector<AclEntry> readOnlyForNobody = {
      {kOwner, 6}, {kNamedUser, 4, foreignuser::kNobody}, {kOwningGroup, 0}, {kMask, 4}, {kOthers, 0}};
  const struct {
    const char* what;
    gid_t group;
    mode_t mode;
    std::vector<AclEntry> list;
    bool secondName;
    mode_t endsWithMode;  // the group and the list stay
    bool nobodyReads, rootGroupReads, teamGroupReads;
    mode_t umask = 077;
  } cases[] = {
      // -rw-r-----+ with group::--- : nobody reads, root's group does not.
      {"a read-only entry for nobody", 0, 0640, readOnlyForNobody, false, 0640, true, false, false},
      {"a group other than the saver's primary one", teamGroup, 0640, {}, false, 0640, false, false, true},
      // Under a umask of 077 a new file is 0600.
      {"a second name", 0, 0666, {}, true, 0600, false, false, false},
      // A file with a second name gets no more than a new file would (0644 under 022), nor than it had.
      {"0600 with a second name, under a umask of 022", 0, 0600, {}, true, 0600, false, false, false, 022},
      {"0660 whose list lets nobody read and write, with a second name, under a umask of 022", 0, 0660,
       {{kOwner, 6}, {kNamedUser, 6, foreignuser::kNobody}, {kOwningGroup, 0}, {kMask, 6}, {kOthers, 0}}, true, 0600,
       false, false, false, 022},
  };
  const Credentials nobody{foreignuser::kNobody, foreignuser::kNobody, {}};
  const Credentials inRootsGroup{firstReader, firstReader, {0}};
  const Credentials inTeamGroup{secondReader, secondReader, {teamGroup}};
  ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Window window = MakeSmallDocument();
    const fs::path path = folder_.Path() / "doc.vm", otherName = folder_.Path() / "other.vm";
    ASSERT_TRUE(window.doc->OnSaveDocument(path.string()));
    window.doc->SetPathName(path.string(), false);
    ASSERT_EQ(::chown(path.c_str(), 0, c.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (!c.list.empty()) {
      if (const int error = SetAccessList(path, AccessListBytes(c.list)))
        GTEST_SKIP() << path << " takes no access list: " << std::strerror(error);
    }
    if (c.secondName) {
      ASSERT_EQ(::link(path.c_str(), otherName.c_str()), 0);
    }
    window.doc->SetColumnWidth(2, "Bid", "", 61);
    window.doc->SetModifiedFlag();

    const mode_t umask = ::umask(c.umask);
    const bool saved = window.doc->DoFileSave();
    ::umask(umask);
    ASSERT_TRUE(saved) << app_.prompt->Requests().back().text;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, c.secondName ? 0 : c.group);
    EXPECT_EQ(info.st_mode & 07777, c.endsWithMode) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(AccessListOf(path), c.list.empty() || c.secondName ? "" : AccessListBytes(c.list)) << "the access list";
    const std::string document = ReadFile(path);
    const auto reads = [&](const Credentials& who) {
      const std::string read = ReadAs(who, path);
      EXPECT_TRUE(read == document || read == "(may not read)") << read.substr(0, 80);
      return read == document;
    };
    EXPECT_EQ(reads(nobody), c.nobodyReads) << "nobody";
    EXPECT_EQ(reads(inRootsGroup), c.rootGroupReads) << "a member of root's group";
    EXPECT_EQ(reads(inTeamGroup), c.teamGroupReads) << "a member of the team's group";
    fs::remove(path);
    fs::remove(otherName);
  }
}

// A folder under /tmp, which every user can reach (the test's own temporary folder may be private).
class ReachableFolder {
 public:
  ReachableFolder() {
    std::string pattern = "/tmp/velmora-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    ::chmod(path_.c_str(), 0755);
  }
  ~ReachableFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// In a team folder (the team's group, no sticky bit) a member moves another document of the user's,
// open to the team, over the name of the document the user has open, or removes that name; Ctrl+S
// takes nothing from what stands there: the document's own file was 0600, and the saved file is no
// more open, though a new file would be 0664 under the umask of 002.
TEST_F(DocumentFile, ASaveTakesNothingFromAnotherFileUnderTheDocumentsName) {
  using namespace fileaccess;
  if (::geteuid() != 0) GTEST_SKIP() << "the reader is another user, which only root can become";
  const gid_t teamGroup = UnknownId(0);
  const uid_t member = UnknownId(1);
  ASSERT_NE(member, 0u) << "no unknown user and group ids";
  const Credentials inTeamGroup{member, member, {teamGroup}};
  const Credentials nobody{foreignuser::kNobody, foreignuser::kNobody, {}};
  const struct {
    const char* what;
    bool opened;          // the document was opened from its file, else last saved to it
    bool anotherMovedOver;  // else the name was removed
  } cases[] = {
      {"opened from its file, another document moved over it", true, true},
      {"saved to its file, another document moved over it", false, true},
      {"opened from its file, its name removed", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReachableFolder root;
    ASSERT_FALSE(root.Path().empty());
    const fs::path team = root.Path() / "team", ibm = team / "IBM.vm", msft = team / "MSFT.vm";
    fs::create_directory(team);
    ASSERT_EQ(::chown(team.c_str(), 0, teamGroup), 0);
    ASSERT_EQ(::chmod(team.c_str(), 0770), 0);
    Window window = MakeSmallDocument();
    ASSERT_TRUE(window.doc->OnSaveDocument(msft.string()));
    ASSERT_TRUE(window.doc->OnSaveDocument(ibm.string()));
    ASSERT_EQ(::chown(ibm.c_str(), 0, teamGroup), 0);
    ASSERT_EQ(::chmod(ibm.c_str(), 0600), 0);
    ASSERT_EQ(::chown(msft.c_str(), 0, teamGroup), 0);
    ASSERT_EQ(::chmod(msft.c_str(), 0640), 0);
    // The document comes to its file (0600, the team's) by opening it, or by saving over it, which keeps it so.
    Window opened = c.opened ? MakeWindow() : Window{};
    CVelmoraDoc& doc = c.opened ? *opened.doc : *window.doc;
    ASSERT_TRUE(c.opened ? doc.OnOpenDocument(ibm.string()) : doc.OnSaveDocument(ibm.string()));
    doc.SetPathName(ibm.string(), false);
    if (c.anotherMovedOver) {
      ASSERT_EQ(::rename(msft.c_str(), ibm.c_str()), 0);
    } else {
      ASSERT_EQ(::unlink(ibm.c_str()), 0);
    }
    doc.SetColumnWidth(2, "Bid", "", 61);
    doc.SetModifiedFlag();

    const mode_t umask = ::umask(002);
    const bool saved = doc.DoFileSave();
    ::umask(umask);
    ASSERT_TRUE(saved) << app_.prompt->Requests().back().text;
    struct stat info {};
    ASSERT_EQ(::lstat(ibm.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(AccessListOf(ibm), "");
    // The first bytes tell what was read, without the document in every failure.
    EXPECT_EQ(ReadAs(inTeamGroup, ibm).substr(0, 20), "(may not read)") << "a member of the team";
    EXPECT_EQ(ReadAs(nobody, ibm).substr(0, 20), "(may not read)") << "nobody";
  }
}

// Ctrl+S by a user whose document's file is in a group they are not in, and by one whose file has a
// second name in a team folder that passes its group on: the saved file opens to no reader the file
// did not have. The save runs as the saving user in a process forked from the test.
TEST_F(DocumentFile, ASaveThatCannotKeepTheFilesLookOpensItToNoNewReader) {
  using namespace fileaccess;
  if (::geteuid() != 0) GTEST_SKIP() << "the saver and the readers are other users, which only root can become";
  const unsigned saverId = UnknownId(0), foreignGroup = UnknownId(1), team = UnknownId(2), outsider = UnknownId(3),
                 member = UnknownId(4);
  ASSERT_NE(member, 0u) << "no unknown user and group ids";
  const struct {
    const char* what;
    mode_t mode;
    gid_t group;
    bool teamFolder;  // the folder is the team's and passes its group on; the file has a second name
    mode_t umask;
    mode_t endsWithMode;
    gid_t endsInGroup;
  } cases[] = {
      // The group's members would now count as everyone else, who could read it.
      {"0604 in a group the saver is not in", 0604, foreignGroup, false, 077, 0600, saverId},
      // A new file there would be 0664 and the team's.
      {"0600 with a second name in a team folder, under a umask of 002", 0600, team, true, 002, 0600, team},
  };
  const Credentials saver{saverId, saverId, {team}};
  const Credentials readers[] = {{outsider, outsider, {foreignGroup}}, {member, member, {team}},
                                 {foreignuser::kNobody, foreignuser::kNobody, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReachableFolder root;
    ASSERT_FALSE(root.Path().empty());
    const fs::path folder = root.Path() / "docs", path = folder / "IBM.vm", mine = root.Path() / "mine";
    fs::create_directories(mine);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), saverId, c.teamFolder ? team : saverId), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.teamFolder ? 02775 : 0755), 0);
    Window window = MakeSmallDocument();
    ASSERT_TRUE(window.doc->OnSaveDocument(path.string()));
    window.doc->SetPathName(path.string(), false);
    ASSERT_EQ(::chown(path.c_str(), saverId, c.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.teamFolder) {
      ASSERT_EQ(::link(path.c_str(), (mine / "IBM.vm").c_str()), 0);
    }
    window.doc->SetColumnWidth(2, "Bid", "", 61);
    window.doc->SetModifiedFlag();

    ASSERT_EQ(SaveAs(saver, c.umask, [](CVelmoraDoc& doc) { return doc.DoFileSave(); }, *window.doc), "");
    ExpectSaversFile(path, saverId, c.endsInGroup, c.endsWithMode);
    for (const Credentials& reader : readers) {
      EXPECT_EQ(ReadAs(reader, path).substr(0, 20), "(may not read)") << "user " << reader.user;
    }
  }
}

// A member of a team opens a document another user (nobody) keeps in the team's folder, which passes
// its group on, and saves it with Ctrl+S under a umask of 022: the file becomes the saver's, no more
// open than nobody's file was, nor than a new file of the saver's there: nobody's 0640 stays closed to
// everyone outside the team (nobody too, who owns it no longer), and nobody's 0666 gets a new file's
// 0644. The open and the save run as the saving user in a process forked from the test.
TEST_F(DocumentFile, ASaveOfAnotherUsersDocumentIsNoMoreOpenThanTheirFileNorThanANewFile) {
  using namespace fileaccess;
  if (::geteuid() != 0) GTEST_SKIP() << "the saver and the readers are other users, which only root can become";
  const unsigned saverId = UnknownId(0), team = UnknownId(1), member = UnknownId(2), outsider = UnknownId(3);
  ASSERT_NE(outsider, 0u) << "no unknown user and group ids";
  const struct {
    const char* what;
    mode_t mode;  // of nobody's file, the team's
    mode_t endsWithMode;
    bool outsidersRead;  // the team's members read it either way
  } cases[] = {
      {"nobody's 0640", 0640, 0640, false},
      {"nobody's 0666", 0666, 0644, true},
  };
  const Credentials saver{saverId, saverId, {team}};
  const Credentials inTeam{member, member, {team}};
  const Credentials outsiders[] = {{outsider, outsider, {}}, {foreignuser::kNobody, foreignuser::kNobody, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReachableFolder root;
    ASSERT_FALSE(root.Path().empty());
    const fs::path folder = root.Path() / "team", path = folder / "IBM.vm";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, team), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    {
      Window written = MakeSmallDocument();
      ASSERT_TRUE(written.doc->OnSaveDocument(path.string()));
    }
    ASSERT_EQ(::chown(path.c_str(), foreignuser::kNobody, team), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    Window window = MakeWindow();

    const auto openAndSave = [&path](CVelmoraDoc& doc) {
      if (!doc.OnOpenDocument(path.string())) return false;
      doc.SetPathName(path.string(), false);
      doc.SetColumnWidth(2, "Bid", "", 61);
      doc.SetModifiedFlag();
      return doc.DoFileSave();
    };
    ASSERT_EQ(SaveAs(saver, 022, openAndSave, *window.doc), "");
    ExpectSaversFile(path, saverId, team, c.endsWithMode);
    const std::string document = ReadFile(path);
    EXPECT_TRUE(ReadAs(inTeam, path) == document) << "a member of the team";
    for (const Credentials& reader : outsiders) {
      EXPECT_EQ(ReadAs(reader, path) == document, c.outsidersRead) << "user " << reader.user;
    }
  }
}

// Save As to a new file in a folder whose default access list lets nobody read and everyone else
// nothing: the file gets what the system gives any file made there (as a file the same user makes with
// open(2) under the same umask), not bits from the umask.
TEST_F(DocumentFile, ANewFileGetsWhatItsFoldersDefaultAccessListGives) {
  using namespace fileaccess;
  if (::geteuid() != 0) GTEST_SKIP() << "the readers are other users, which only root can become";
  const uid_t thirdUser = UnknownId(0);
  ASSERT_NE(thirdUser, 0u) << "no unknown user and group ids";
  const ReachableFolder root;
  ASSERT_FALSE(root.Path().empty());
  const fs::path folder = root.Path() / "docs", path = folder / "IBM.vm", touched = folder / "touched";
  fs::create_directory(folder);
  const std::vector<AclEntry> inherited = {
      {kOwner, 7}, {kNamedUser, 4, foreignuser::kNobody}, {kOwningGroup, 5}, {kMask, 5}, {kOthers, 0}};
  if (const int error = SetAccessList(folder, AccessListBytes(inherited), kDefaultAttribute))
    GTEST_SKIP() << folder << " takes no access list: " << std::strerror(error);
  Window window = MakeSmallDocument();

  const mode_t umask = ::umask(022);
  const bool saved = window.doc->OnSaveDocument(path.string());
  ASSERT_EQ(::close(::open(touched.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)), 0);
  ::umask(umask);
  ASSERT_TRUE(saved) << app_.prompt->Requests().back().text;
  struct stat info {}, madeByTheSystem {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  ASSERT_EQ(::lstat(touched.c_str(), &madeByTheSystem), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << std::oct << (info.st_mode & 07777);
  EXPECT_EQ(info.st_mode & 07777, madeByTheSystem.st_mode & 07777);
  EXPECT_EQ(AccessListOf(path), AccessListOf(touched));
  EXPECT_EQ(AccessListOf(path), AccessListBytes({{kOwner, 6},
                                                 {kNamedUser, 4, foreignuser::kNobody},
                                                 {kOwningGroup, 5},
                                                 {kMask, 4},
                                                 {kOthers, 0}}));
  const std::string document = ReadFile(path);
  EXPECT_TRUE(ReadAs({foreignuser::kNobody, foreignuser::kNobody, {}}, path) == document) << "nobody";
  EXPECT_EQ(ReadAs({thirdUser, thirdUser, {}}, path).substr(0, 20), "(may not read)") << "a third user";
}

TEST_F(DocumentFile, ASymbolChangeThatDropsTradedPositionsSavesFirstWhenTheUserSaysYes) {
  for (const bool saveFails : {false, true}) {
    SCOPED_TRACE(saveFails ? "the save fails" : "the save succeeds");
    script_->results.clear();
    Window window = MakeSmallDocument();
    CVelmoraDoc& doc = *window.doc;
    const fs::path path = folder_.Path() / "traded.vm";
    ASSERT_TRUE(doc.OnSaveDocument(path.string()));
    doc.SetPathName(path.string(), false);
    const std::string before = ReadFile(path);
    script_->names = {u"Pos1"};
    script_->symbolsByPosition = {{u"Pos1", {u"IBM"}}};
    doc.SetColumnWidth(2, "Ask", "", 66);
    if (saveFails) doc.SetBeforeReplaceHook([](const fs::path&) { return ENOSPC; });
    script_->log.clear();
    app_.prompt->QueueAnswer(prompt::IDYES);

    const bool changed = doc.SetSymbolSettings("MSFT", doc.GetCompressionSettings(), 2, 1, 4, 100.0);
    const bool assetSet = std::any_of(script_->log.begin(), script_->log.end(),
                                      [](const std::string& line) { return line.rfind("SetAsset(MSFT", 0) == 0; });
    EXPECT_EQ(changed, !saveFails);
    EXPECT_EQ(assetSet, !saveFails) << "a failed save stops the change";
    EXPECT_EQ(ReadFile(path) != before, !saveFails) << "the width reached the file before the positions went";
    EXPECT_EQ(doc.GetPathName().empty(), !saveFails) << "the new symbol's document has no file yet";
    fs::remove(path);
  }
}

}  // namespace
