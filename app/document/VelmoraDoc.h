#pragma once
// CVelmoraDoc: a Velmora document and its engine facade. The document owns one engine instance,
// bound to the application's data source by name, and every view, dialog and chart of the document
// reaches the engine through it: one member per engine operation, UTF-8 texts on this side, UTF-16
// on the engine's. Without an engine instance every operation changes nothing and answers its
// failure value (0, false, or -1 for AddTrade). Edits of positions and trades that the engine takes
// mark the document modified.
//
// The document's event proxy receives the instance's change codes and hands them to the views.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/docview/Document.h"
#include "app/document/DocumentEngine.h"
#include "app/document/QXEventProxy.h"
#include "columns/base/ColumnKinds.h"

class CFieldValue;
class CFieldValueList;
class CHolding;
class CValueRecord;
class ICalcContinuousSink;
struct tagTRADE;

using StringArray = std::vector<std::string>;

class CVelmoraDoc : public CDocument {
 public:
  // The selector columns of the options group, by model number.
  static constexpr const char* kModelColumns[] = {"Model Price", "Model Volatility", "Model Bid-Ask"};
  static constexpr int kOptionChainHorizonSeconds = 31536000;  // 365 days

  // pProvider may be null: the document then never gets an engine. pTimer drives the event proxy
  // (null: a QTimer).
  explicit CVelmoraDoc(std::shared_ptr<IEngineProvider> pProvider, std::unique_ptr<IDrainTimer> pTimer = nullptr);
  ~CVelmoraDoc() override;

  // A new document: the framework's step, then its engine instance.
  bool OnNewDocument() override;
  // Takes the engine instance down (its events stop first).
  void DeleteContents() override;

  // --- engine instance ---
  // True when it made the instance; false when one exists or none can be made.
  bool CreateEngine();
  bool HasEngine() const { return m_pEngine != nullptr; }
  CQXEventProxy& EventProxy() { return m_eventProxy; }

  // --- the option list settings the facade passes on ---
  int GetShowOptions() const { return m_nShowOptions; }
  int GetSortOptions() const { return m_nSortOptions; }
  int GetStrike() const { return m_nStrike; }
  void SetShowOptions(int nShowOptions) { m_nShowOptions = nShowOptions; }
  void SetSortOptions(int nSortOptions) { m_nSortOptions = nSortOptions; }
  void SetStrike(int nStrike) { m_nStrike = nStrike; }

  // --- symbols, columns and values (texts may be null where the engine takes null) ---
  int GetSymbolKind(const char* pszSymbol);
  int NotifyFormatMode(bool bOn);
  bool GetColumnInputs(int nKind, const char* pszColumn, CFieldValueList& inputs);
  int SetIndicatorInput(int nKind, const char* pszColumn, const CFieldValueList& inputs);
  bool GetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, CValueRecord& record, int nOwnerKey,
                     bool bFlag);
  int SetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, const CValueRecord& record,
                    int nOwnerKey);
  bool AggregateColumn(int nKind, const char* pszColumn, CValueRecord& record, int nOwnerKey);
  bool GetSymbolList(int nKind, StringArray& names, int nOwnerKey, const char* pszSortColumns);
  bool GetColumnNames(int nKind, StringArray& names, bool bById);
  bool GetColumnDescription(int nKind, const char* pszColumn, std::string& description);
  bool GetModelChoices(int nModel, StringArray& choices, std::string& current);
  int SetModels(const char* pszPricing, const char* pszVolatility, const char* pszBidAsk);
  int SetActiveSymbols(int nKind, const StringArray& names);
  int SetActiveIndicators(int nKind, const StringArray& names);
  int CalculateContinuous(int nKind, const char* pszSymbol, const char* pszColumn,
                          std::shared_ptr<ICalcContinuousSink> pSink, int nOwnerKey);
  int RemoveOwnerKey(int nOwnerKey);
  bool GetBarResolution(int* pResolution, int* pInterval);
  std::string GetAssetSymbol();
  bool GetSeriesSelection(std::vector<tagSERIESSELECTION>& selection);
  void RequestOptionChain();

  // One named output of a column (case ignored). Strict: only a current value counts.
  bool GetOutputValue(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                      CFieldValue& value, int nOwnerKey, bool bStrict);
  bool GetOutputDouble(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                       double* pValue, int nOwnerKey, bool bStrict);
  bool GetOutputInt(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput, int* pValue,
                    int nOwnerKey, bool bStrict);
  bool GetOutputString(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                       std::string& value, int nOwnerKey, bool bStrict);

  // --- positions and trades ---
  bool AddPositionByName(const char* pszPosition, int nOwnerKey);
  bool RemovePositionByName(const char* pszPosition);
  bool ClosePositionByName(const char* pszPosition);
  bool GetHolding(const char* pszPosition, const char* pszSymbol, CHolding& holding);
  bool GetPositionTrades(const char* pszPosition, std::vector<tagTRADE>& trades);
  bool SetPositionTrades(const char* pszPosition, const std::vector<tagTRADE>& trades);
  // The new trade's index, or -1.
  int AddTrade(const char* pszPosition, const char* pszSymbol, int nUnits, double dPrice, bool bBuy,
               std::int32_t tTime);
  bool GetPositionSymbols(const char* pszPosition, StringArray& symbols);
  bool HasPositionTrades();

  // --- item names: a position name may carry a second line ---
  static std::string GetItemName(const std::string& text);
  static StringArray GetItemNames(const StringArray& texts);

 private:
  // The named output of the column's record (read into record), or null.
  const CFieldValue* FindOutput(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                int nOwnerKey, bool bStrict, CValueRecord& record);
  // Marks the document modified when the engine took the edit; answers the engine's result.
  int Modifying(int nResult);

  // Declared first: it outlives the engine instance whose events it receives.
  CQXEventProxy m_eventProxy;
  std::shared_ptr<IEngineProvider> m_pProvider;
  std::unique_ptr<IDocumentEngine> m_pEngine;
  int m_nShowOptions = 0;
  int m_nSortOptions = 0;
  int m_nStrike = 1;
};
