#pragma once
// The data manager, the data source and the engine together on loopback, for the tests of a live
// engine: the data source starts dalmux.exe itself from "StartPath" (a private instance, settings in
// a folder of the test's own, a private runtime folder of the test's own), and an engine instance
// takes IBM as its asset with its option chain.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "tests/support/TemporaryRuntimeScope.h"

namespace liveengine {

// Polls until the condition holds (at most the patience, a minute unless given).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::steady_clock::duration patience = std::chrono::seconds(60));

// The data managers started from the program file whose environment names the settings folder.
std::vector<pid_t> DataManagersOf(const std::string& strSettings);

// Collects what the requests of one data source object bring: every bar delivery in order, and the
// option series lists and strike lists that came.
class BarSink : public IDataVendorEvent {
 public:
  void OnVendorData(const tagsFundamentalData*) override {}
  void OnVendorLastBars(const char16_t*, const tagBAR* pBars, int nCount) override;
  void OnVendorEndData() override {}
  void OnVendorNotify(int, void*) override {}
  void OnVendorSeriesInfo(const tagSERIESLIST*) override;
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) override;
  // The last delivery, when one arrived.
  std::optional<std::vector<tagBAR>> Bars() const;
  std::vector<std::vector<tagBAR>> Deliveries() const;
  int SeriesLists() const;
  std::optional<tagSERIESLIST> LastSeriesList() const;
  std::vector<std::vector<tagOPTIONSYMBOL>> StrikeLists() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::vector<tagBAR>> m_vDeliveries;
  std::vector<tagSERIESLIST> m_vSeriesLists;
  std::vector<std::vector<tagOPTIONSYMBOL>> m_vStrikeLists;
};

// The columns of each kind the tests show, as far as the catalogue has them.
extern const std::map<int, std::vector<std::u16string>> kWantedColumns;

class LiveEngine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Moves the settings to a new folder of that name below the test's own (before the data source
  // starts): for settings paths of a given length.
  void MoveSettingsTo(const std::string& strSubfolder);
  // Gives the data manager this universe instead of its default market (before the data source
  // starts): the text goes to a file of that name in the settings folder, which its settings name.
  void UseUniverse(const std::string& strFileName, const char* pszUniverse);
  // Starts the engine on the data source and an instance showing the wanted columns of the kinds.
  void StartInstance(const std::vector<int>& vKinds);
  // Starts an instance showing these columns of each kind and connects it, which starts the data
  // manager from "StartPath"; false when the instance refused a step.
  bool StartConnectedShowing(const std::map<int, std::vector<std::u16string>>& mColumns);
  // Connects the instance (which starts the data manager), takes IBM with five strikes on each side
  // of the nearest month, and shows the asset and the option rows; answers the option rows.
  EngineNameList OpenChain();

  std::vector<std::u16string> ShownColumns(int nKind) const;
  EngineNameList Rows(int nKind) const;
  // The column's first output on the row when it is current; nothing otherwise.
  std::optional<double> Value(int nKind, const std::u16string& strRow, const std::u16string& strColumn) const;
  // The option rows, made the active ones, once a call and a put of every strike asked for on each
  // side of the price have come; the rows there were when they did not come within the patience.
  EngineNameList ActiveOptionRows(int nStrikesEachSide);
  // The column's first output on each row, once every row has a current one; empty when they did not
  // within the patience.
  std::vector<double> ValuesOnEveryRow(int nKind, const EngineNameList& vRows, const std::u16string& strColumn);
  // Every shown column of every row of the kind, or nothing while one of them has no value.
  std::optional<std::map<std::u16string, double>> AllValues(int nKind) const;
  // The last bars of the symbol through a clone of the data source (nothing when none came).
  std::optional<std::vector<tagBAR>> HistoryBars(const char16_t* pszSymbol, enumResolution eResolution, int nInterval,
                                                 int nCount);
  // The option series of the underlying through a clone of the data source, as the "Display" page
  // asks them (nothing when none came).
  std::optional<tagSERIESLIST> SeriesList(const char16_t* pszSymbol);

  TemporaryRuntimeScope m_runtime;
  std::string m_strTemporary;  // the test's own folder, removed at its end
  std::string m_strSettings;   // what XDG_CONFIG_HOME names: the settings are in its Korvane folder
  int m_nTickMilliseconds = 100;  // the data manager's tick; a test's constructor may set another
  CKorvaneDV m_source;
  std::unique_ptr<CEngineManager> m_pManager;
  CEngineInstance* m_pInstance = nullptr;
  std::map<int, std::vector<std::u16string>> m_mShown;
};

}  // namespace liveengine
