/*
 * Document tests get an IDocumentEngine whose behaviour comes from an EngineScript that the
 * provider and each engine it creates hold through shared_ptr. A test fills results and contents
 * in the script, lets the document call in, then reads the log. Most calls go through Answer,
 * which logs "Operation(arguments)" and returns the scripted result. Most out-parameters are
 * filled only when that result is nonzero, but GetSymbolList, GetColumnNames and
 * GetPositionSymbols append names whatever the result. AddTrade answers 0 when unscripted, not 1.
 */
#pragma once
// A stand-in engine instance for document tests: every call is written to a shared log as one line
// of text (texts shown as UTF-8, a null text as "null"), answers a scripted result (by default 1)
// and fills out-objects from scripted contents. The provider makes such engines and logs their end.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/document/DocumentEngine.h"
#include "engine/positions/Holding.h"
#include "engine/positions/Trade.h"
#include "engine/values/ValueRecord.h"
#include "platform/system/ByteStream.h"
#include "platform/text/Strings.h"

// One script can serve several engines in turn. An engine created after another one sees the same
// results and contents, and the log keeps the lines of all of them in call order, including
// "CreateInstance" and "Destroy".
struct EngineScript {
  std::vector<std::string> log;
  std::map<std::string, int> results;  // by operation name; missing: 1
  EngineNameList names;                // appended by every call that lists names
  std::u16string text = u"text";       // descriptions, current choices, the asset's name
  CValueRecord record;                 // copied out by GetFieldValue and AggregateColumn
  std::vector<CValueRecord> written;   // the record of every SetFieldValue, in order
  std::map<std::u16string, int> symbolsResultByPosition;  // GetPositionSymbols per position (else results)
  std::map<std::u16string, EngineNameList> symbolsByPosition;
  SeriesSelectionMap selection;                  // answered by GetSeriesSelection, set by SetSeriesSelection
  std::shared_ptr<IDataVendor> dataSource;       // answered by GetDataSource
  std::vector<std::uint8_t> positions;           // what SavePositions writes
  std::vector<std::uint8_t> loadedPositions;     // what LoadPositions read
  // SetEventSink stores the document's queue here, null included, so a test can reach the queue
  // the engine was given.
  CEventQueue* sink = nullptr;
  // Keeps the sink from the latest CalculateContinuous alive through shared ownership, so a test
  // can feed it after the call returns.
  std::shared_ptr<ICalcContinuousSink> lastSink;

  // With results = {"AddPosition": 0}, Result("AddPosition") gives 0 and Result("RemovePosition")
  // gives the default 1.
  int Result(const std::string& operation) const {
    const auto found = results.find(operation);
    return found == results.end() ? 1 : found->second;
  }
};

class RecordingEngine final : public IDocumentEngine {
 public:
  explicit RecordingEngine(std::shared_ptr<EngineScript> script) : m_script(std::move(script)) {}
  // The log line outlives the engine because the script is shared. A test can therefore see when
  // the document dropped its engine.
  ~RecordingEngine() override { Log("Destroy"); }

  void SetEventSink(CEventQueue* pSink) override {
    m_script->sink = pSink;
    Log(std::string("SetEventSink(") + (pSink ? "queue" : "null") + ")");
  }
  int GetSymbolKind(const char16_t* s) override { return Answer("GetSymbolKind", T(s)); }
  int SetFormatMode(int n) override { return Answer("SetFormatMode", std::to_string(n)); }
  int GetColumnInputs(int k, const char16_t* c, CFieldValueList* pOut) override {
    const int n = Answer("GetColumnInputs", K(k) + T(c));
    if (n) *pOut = m_script->record.Values();
    return n;
  }
  int SetIndicatorInput(int k, const char16_t* c, const CFieldValueList* p) override {
    return Answer("SetIndicatorInput", K(k) + T(c) + ", " + std::to_string(p->Size()) + " inputs");
  }
  int GetFieldValue(int k, const char16_t* s, const char16_t* c, CValueRecord* pOut, int f, int key) override {
    const int n = Answer("GetFieldValue", K(k) + T(s) + ", " + T(c) + ", flag " + std::to_string(f) + Key(key));
    if (n) *pOut = m_script->record;
    return n;
  }
  // One line for the whole round trip; every pair gets the scripted record.
  int GetFieldValues(int k, const std::vector<tagFIELDVALUEKEY>& keys, std::vector<CValueRecord>* pOut,
                     std::vector<int>* pResults, int f, int key) override {
    // Only one line is logged for the whole batch. For example, three keys of kind 4 with flag 0
    // and key 7 give "GetFieldValues(4, 3 pairs, flag 0, key 7)". Each pair's own result comes
    // from the "GetFieldValue" entry, so scripting GetFieldValue as 0 makes every pair fail while
    // the batch succeeds.
    const int n = Answer("GetFieldValues", K(k) + std::to_string(keys.size()) + " pairs, flag " + std::to_string(f) + Key(key));
    if (n) {
      pOut->assign(keys.size(), m_script->record);
      pResults->assign(keys.size(), m_script->Result("GetFieldValue"));
    }
    return n;
  }
  int SetFieldValue(int k, const char16_t* s, const char16_t* c, const CValueRecord* p, int key) override {
    // The record is kept before the answer is looked up, so it is stored even when SetFieldValue
    // is scripted to fail. A null record is only logged.
    if (p) m_script->written.push_back(*p);
    return Answer("SetFieldValue", K(k) + T(s) + ", " + T(c) + Key(key));
  }
  int AggregateColumn(int k, const char16_t* c, CValueRecord* pOut, int key) override {
    const int n = Answer("AggregateColumn", K(k) + T(c) + Key(key));
    if (n) *pOut = m_script->record;
    return n;
  }
  int AddPosition(const char16_t* p, int key) override { return Answer("AddPosition", T(p) + Key(key)); }
  int RemovePosition(const char16_t* p) override { return Answer("RemovePosition", T(p)); }
  int ClosePosition(const char16_t* p) override { return Answer("ClosePosition", T(p)); }
  int GetHolding(const char16_t* p, const char16_t* s, CHolding*) override {
    return Answer("GetHolding", T(p) + ", " + T(s));
  }
  int GetPositionTrades(const char16_t* p, std::vector<tagTRADE>* pOut) override {
    const int n = Answer("GetPositionTrades", T(p));
    // Appends rather than replaces. The trade is 1 unit of IBM at 2.5, buy flag 1, time 0.
    if (n) pOut->push_back(tagTRADE{1, 2.5, 1, 0, u"IBM"});
    return n;
  }
  int SetPositionTrades(const char16_t* p, const std::vector<tagTRADE>* pTrades) override {
    return Answer("SetPositionTrades", T(p) + ", " + std::to_string(pTrades->size()) + " trades");
  }
  // This line is built by hand to show the trade's fields, with the price through %g. A buy of 2
  // IBM at 101.25 logs "AddTrade(Pos1, IBM, 2 units at 101.25, buy 1, time 1700000000)".
  int AddTrade(const char16_t* p, const tagTRADE* t) override {
    char price[32];
    std::snprintf(price, sizeof price, "%g", t->dPrice);
    Log("AddTrade(" + T(p) + ", " + T(t->strSymbol.c_str()) + ", " + std::to_string(t->nUnits) + " units at " + price +
        ", buy " + std::to_string(t->bIsBuy) + ", time " + std::to_string(t->tTime) + ")");
    // The default here is 0, unlike Result's 1.
    const auto found = m_script->results.find("AddTrade");
    return found == m_script->results.end() ? 0 : found->second;
  }
  int GetPositionSymbols(const char16_t* p, EngineNameList* pOut) override {
    Log("GetPositionSymbols(" + T(p) + ")");
    // A null position is logged as "null" but looked up in both maps as empty text.
    const auto names = m_script->symbolsByPosition.find(p ? p : u"");
    if (names != m_script->symbolsByPosition.end()) pOut->insert(pOut->end(), names->second.begin(), names->second.end());
    const auto result = m_script->symbolsResultByPosition.find(p ? p : u"");
    // A per-position result wins over results["GetPositionSymbols"], which in turn defaults to 1.
    return result != m_script->symbolsResultByPosition.end() ? result->second : m_script->Result("GetPositionSymbols");
  }
  int GetSymbolList(int k, EngineNameList* pOut, int flags, int key, const char16_t* sort) override {
    char hex[16];
    // Flags are logged in hex, so 26 appears as "0x1A".
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(flags));
    const int n = Answer("GetSymbolList", K(k) + "flags " + hex + Key(key) + ", sort " + T(sort));
    // The script's names are appended whatever the result, and the script itself is left
    // unchanged.
    pOut->insert(pOut->end(), m_script->names.begin(), m_script->names.end());
    return n;
  }
  int GetColumnNames(int k, EngineNameList* pOut, int byId) override {
    const int n = Answer("GetColumnNames", K(k) + "by id " + std::to_string(byId));
    pOut->insert(pOut->end(), m_script->names.begin(), m_script->names.end());
    return n;
  }
  int GetColumnDescription(int k, const char16_t* c, std::u16string* pOut) override {
    const int n = Answer("GetColumnDescription", K(k) + T(c));
    if (n) *pOut = m_script->text;
    return n;
  }
  int GetColumnChoices(int k, const char16_t* c, EngineNameList* pChoices, std::u16string* pCurrent) override {
    const int n = Answer("GetColumnChoices", K(k) + T(c));
    if (n) {
      pChoices->insert(pChoices->end(), m_script->names.begin(), m_script->names.end());
      *pCurrent = m_script->text;
    }
    return n;
  }
  int SelectColumnChoice(int k, const char16_t* c, const char16_t* choice, int recalc) override {
    return Answer("SelectColumnChoice", K(k) + T(c) + ", " + T(choice) + ", recalculate " + std::to_string(recalc));
  }
  int SetActiveSymbols(int k, const EngineNameList* p) override { return Answer("SetActiveSymbols", K(k) + List(*p)); }
  int SetActiveIndicators(int k, const EngineNameList* p) override {
    return Answer("SetActiveIndicators", K(k) + List(*p));
  }
  int CalculateContinuous(int k, const char16_t* s, const char16_t* c, std::shared_ptr<ICalcContinuousSink> sink,
                          int key) override {
    m_script->lastSink = sink;
    return Answer("CalculateContinuous", K(k) + T(s) + ", " + T(c) + Key(key));
  }
  int RemoveOwnerKey(int key) override { return Answer("RemoveOwnerKey", std::to_string(key)); }
  int GetBarResolution(int* r, int* i) override {
    const int n = Answer("GetBarResolution", "");
    // When the call succeeds, the resolution is 2 and the interval is 5.
    if (n) *r = 2, *i = 5;
    return n;
  }
  int GetAssetName(std::u16string& out) override {
    const int n = Answer("GetAssetName", "");
    if (n) out = m_script->text;
    return n;
  }
  int GetSeriesSelection(SeriesSelectionMap& out) override {
    const int n = Answer("GetSeriesSelection", "");
    if (n) out = m_script->selection;
    return n;
  }
  int SetSeriesSelection(const SeriesSelectionMap* p) override {
    // Only the root names are logged. Two roots SPX and NDX give "[SPX|NDX]".
    EngineNameList roots;
    for (const auto& entry : *p) roots.push_back(entry.first);
    // The selection is replaced before the answer is looked up, so a failing result still changes
    // what GetSeriesSelection returns.
    m_script->selection = *p;
    return Answer("SetSeriesSelection", List(roots));
  }
  int SavePositions(plat::IByteStream* pStream) override {
    const int n = Answer("SavePositions", "");
    if (n) pStream->Write(m_script->positions.data(), m_script->positions.size());
    return n;
  }
  int LoadPositions(plat::IByteStream* pStream) override {
    // Every remaining byte is read and kept before answering. A scripted failure therefore still
    // consumes the stream and leaves loadedPositions set.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pStream->Remaining()));
    pStream->Read(bytes.data(), bytes.size());
    m_script->loadedPositions = bytes;
    return Answer("LoadPositions", std::to_string(bytes.size()) + " bytes");
  }
  int RequestOptionChain(int strikes, int) override { return Answer("RequestOptionChain", std::to_string(strikes)); }
  int SetAsset(const char16_t* name, int resolution, int interval, double pointValue) override {
    return Answer("SetAsset", T(name) + ", resolution " + std::to_string(resolution) + ", interval " +
                                  std::to_string(interval) + ", point value " + Number(pointValue));
  }
  int SetPointValue(double pointValue) override { return Answer("SetPointValue", Number(pointValue)); }
  int SetRefreshInterval(int seconds) override { return Answer("SetRefreshInterval", std::to_string(seconds)); }
  int SelectDataSource(const char16_t* name) override { return Answer("SelectDataSource", T(name)); }
  int ReleaseDataSource() override { return Answer("ReleaseDataSource", ""); }
  int GetDataSource(std::shared_ptr<IDataVendor>& pOut) override {
    // When the script has no source, pOut is left as it was. The result does not depend on whether
    // a source was given.
    if (m_script->dataSource) pOut = m_script->dataSource;
    return Answer("GetDataSource", "");
  }

 private:
  static std::string T(const char16_t* text) { return text ? plat::Utf16ToUtf8(text) : "null"; }
  static std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
  static std::string K(int kind) { return std::to_string(kind) + ", "; }
  static std::string Key(int key) { return ", key " + std::to_string(key); }
  static std::string List(const EngineNameList& names) {
    std::string text = "[";
    // A separator goes before a name only once something follows the opening bracket. No names
    // give "[]" and two give "[A|B]".
    for (const auto& name : names) text += (text.size() > 1 ? "|" : "") + plat::Utf16ToUtf8(name);
    return text + "]";
  }
  void Log(std::string line) { m_script->log.push_back(std::move(line)); }
  // The line is written before the result is looked up, so failing calls show in the log too.
  int Answer(const std::string& operation, const std::string& arguments) {
    Log(operation + "(" + arguments + ")");
    return m_script->Result(operation);
  }

  std::shared_ptr<EngineScript> m_script;
};

class RecordingEngineProvider final : public IEngineProvider {
 public:
  explicit RecordingEngineProvider(std::shared_ptr<EngineScript> script) : m_script(std::move(script)) {}
  std::unique_ptr<IDocumentEngine> CreateInstance() override {
    // Logged before the check, so a refused creation still leaves "CreateInstance" in the log.
    m_script->log.push_back("CreateInstance");
    if (m_script->Result("CreateInstance") == 0) return nullptr;
    return std::make_unique<RecordingEngine>(m_script);
  }
  // The name is fixed here and cannot be set from the script.
  std::u16string DataSourceName() override { return u"Korvane"; }

 private:
  std::shared_ptr<EngineScript> m_script;
};
