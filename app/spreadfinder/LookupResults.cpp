// The combinations a result view received for its search, each made an engine position of its own.

#include "app/spreadfinder/LookupResults.h"

#include <cmath>
#include <ctime>
#include <iterator>
#include <optional>

#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/positions/Trade.h"
#include "engine/protocol/EngineMessageRecords.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

constexpr int kUnitsPerContract = 100;

std::string Numbered(const std::string& base, int nNumber) { return base + " (" + std::to_string(nNumber) + ")"; }

// The document's own record of the column (brought up to date), or none.
std::optional<CValueRecord> OwnRecord(CVelmoraDoc& doc, int nKind, const std::string& symbol, const char* pszColumn) {
  CValueRecord record;
  if (!doc.GetFieldValue(nKind, symbol.c_str(), pszColumn, record, 0, true) || record.Values().IsEmpty())
    return std::nullopt;
  return record;
}

void SetFirstOutput(CValueRecord& record, double dValue) {
  CFieldValue* pValue = record.Values().MutableAt(0);
  if (pValue == nullptr) return;
  if (pValue->Type() == FIELD_TYPE_INT) {
    pValue->SetInt(static_cast<int>(std::lround(dValue)));
  } else {
    pValue->SetDouble(dValue);
  }
}

double FirstOutput(const CValueRecord& record) {
  const CFieldValue& value = record.Values().GetAt(0);
  return value.Type() == FIELD_TYPE_INT ? value.IntValue() : value.DoubleValue();
}

// Writes the column's first output under the key, starting from the document's record.
void WriteWhatIf(CVelmoraDoc& doc, int nKind, const std::string& symbol, const char* pszColumn, double dValue,
                 int nOwnerKey) {
  std::optional<CValueRecord> record = OwnRecord(doc, nKind, symbol, pszColumn);
  if (!record) return;
  SetFirstOutput(*record, dValue);
  doc.SetFieldValue(nKind, symbol.c_str(), pszColumn, *record, nOwnerKey);
}

// One trade per leg: the quantity in units for the underlying, in contracts (truncated) for an option.
std::vector<tagTRADE> LegTrades(const std::vector<CTradeLeg>& legs, std::int32_t tTime) {
  std::vector<tagTRADE> trades;
  trades.reserve(legs.size());
  for (const CTradeLeg& leg : legs) {
    tagTRADE trade;
    trade.nUnits = leg.isStock != 0 ? leg.quantity : leg.quantity / kUnitsPerContract;
    trade.dPrice = leg.price;
    trade.bIsBuy = leg.isBuy != 0 ? 1 : 0;
    trade.tTime = tTime;
    trade.strSymbol = std::u16string(leg.symbol.View());
    trades.push_back(std::move(trade));
  }
  return trades;
}

// A list the engine refused whole is tried trade by trade, so that a leg it cannot take leaves the others.
void AddTradesOneByOne(CVelmoraDoc& doc, const std::string& position, const std::vector<tagTRADE>& trades) {
  for (const tagTRADE& trade : trades)
    doc.AddTrade(position.c_str(), plat::Utf16ToUtf8(trade.strSymbol).c_str(), trade.nUnits, trade.dPrice,
                 trade.bIsBuy != 0, trade.tTime);
}

}  // namespace

CLookupResults::CLookupResults(int nOwnerKey) : m_nOwnerKey(nOwnerKey), m_suffix("\n" + std::to_string(nOwnerKey)) {}

void CLookupResults::BeginSearch(CVelmoraDoc& doc, const tagLOOKUPWHATIF& whatIf) {
  m_whatIf = whatIf;
  ResetNaming();
  m_valuedOptions.clear();
  WriteWhatIf(doc, COLUMN_KIND_ASSET, doc.GetAssetSymbol(), "Asset", whatIf.dTargetPrice, m_nOwnerKey);
}

void CLookupResults::ResetNaming() {
  m_lastStrategy.clear();
  m_nStrategyCount = 0;
}

std::string CLookupResults::NextName(const tagSPREADFINDERMATCH& match) {
  const std::u16string_view strategy = match.definition != nullptr ? match.definition->name.View() : u"";
  if (strategy != m_lastStrategy) {
    m_lastStrategy = std::u16string(strategy);
    m_nStrategyCount = 0;
  }
  ++m_nStrategyCount;
  const std::string name = plat::Utf16ToUtf8(strategy);
  return (m_nStrategyCount == 1 ? name : Numbered(name, m_nStrategyCount)) + m_suffix;
}

std::string CLookupResults::Add(CVelmoraDoc& doc, const tagSPREADFINDERMATCH& match) {
  return Add(doc, std::vector<tagSPREADFINDERMATCH>{match}).front();
}

std::vector<std::string> CLookupResults::Add(CVelmoraDoc& doc, const std::vector<tagSPREADFINDERMATCH>& matches) {
  std::vector<std::string> names;
  names.reserve(matches.size());
  for (const tagSPREADFINDERMATCH& match : matches) {
    names.push_back(NextName(match));
    m_results.push_back(match);
    m_index[names.back()] = m_results.size() - 1;
  }
  WriteOptionWhatIf(doc, matches);
  const auto tNow = static_cast<std::int32_t>(std::time(nullptr));
  std::vector<CVelmoraDoc::NewPosition> positions;
  positions.reserve(matches.size());
  // Inactive: the engine calculates a proposal when the grid shows it or the search's end ranks it,
  // not every figure of every proposal as it arrives.
  for (std::size_t i = 0; i < matches.size(); ++i)
    positions.push_back({names[i], m_nOwnerKey, LegTrades(matches[i].legs, tNow), false});
  std::vector<int> results;
  if (!doc.AddPositions(positions, results)) return names;
  for (std::size_t i = 0; i < positions.size(); ++i)
    if (results[i] == NEW_POSITION_WITHOUT_TRADES) AddTradesOneByOne(doc, positions[i].name, positions[i].trades);
  return names;
}

// Each option at the search's target price and volatility, with the days it has left at the end of
// the holding period; the other outputs as the document's own record has them.
void CLookupResults::WriteOptionWhatIf(CVelmoraDoc& doc, const std::vector<tagSPREADFINDERMATCH>& matches) {
  struct WhatIf {
    const char* pszColumn;
    double (*value)(const tagLOOKUPWHATIF& whatIf, const CValueRecord& own);
  };
  static constexpr WhatIf kWhatIfs[] = {
      {"Asset", [](const tagLOOKUPWHATIF& whatIf, const CValueRecord&) { return whatIf.dTargetPrice; }},
      {"Days To Expiration",
       [](const tagLOOKUPWHATIF& whatIf, const CValueRecord& own) { return FirstOutput(own) - whatIf.nHoldingPeriod; }},
      {"Model Volatility", [](const tagLOOKUPWHATIF& whatIf, const CValueRecord&) { return whatIf.dVolatility * 0.01; }},
  };
  std::vector<CVelmoraDoc::FieldKey> keys;
  for (const tagSPREADFINDERMATCH& match : matches) {
    for (const CTradeLeg& leg : match.legs) {
      if (leg.isStock != 0) continue;
      std::string option = plat::Utf16ToUtf8(leg.symbol.View());
      if (!m_valuedOptions.insert(option).second) continue;
      for (const WhatIf& whatIf : kWhatIfs) keys.push_back({option, whatIf.pszColumn});
    }
  }
  if (keys.empty()) return;
  std::vector<CValueRecord> own;
  std::vector<bool> found;
  if (!doc.GetFieldValues(COLUMN_KIND_OPTION, keys, own, found, 0, true)) return;
  std::vector<CVelmoraDoc::FieldWrite> writes;
  writes.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!found[i] || own[i].Values().IsEmpty()) continue;
    const WhatIf& whatIf = kWhatIfs[i % std::size(kWhatIfs)];
    CValueRecord record = own[i];
    SetFirstOutput(record, whatIf.value(m_whatIf, own[i]));
    writes.push_back({std::move(keys[i].symbol), keys[i].column, std::move(record)});
  }
  std::vector<bool> done;
  doc.SetFieldValues(COLUMN_KIND_OPTION, writes, done, m_nOwnerKey);
}

// The legs go to the engine as one list: each trade makes the engine reschedule the position, so one
// list costs one rescheduling.
void CLookupResults::AddLegTrades(CVelmoraDoc& doc, const std::string& position, const std::vector<CTradeLeg>& legs,
                                  std::int32_t tTime) {
  const std::vector<tagTRADE> trades = LegTrades(legs, tTime);
  if (!doc.SetPositionTrades(position.c_str(), trades)) AddTradesOneByOne(doc, position, trades);
}

void CLookupResults::Clear(CVelmoraDoc& doc) {
  StringArray positions;
  doc.GetSymbolList(COLUMN_KIND_POSITION, positions, m_nOwnerKey, nullptr);
  for (const std::string& position : positions) doc.RemovePositionByName(position.c_str());
  m_results.clear();
  m_index.clear();
}

const tagSPREADFINDERMATCH* CLookupResults::Find(const std::string& fullName) const {
  const auto found = m_index.find(fullName);
  return found == m_index.end() ? nullptr : &m_results[found->second];
}

std::string CLookupResults::VisibleName(const std::string& fullName) { return fullName.substr(0, fullName.find('\n')); }

std::string CLookupResults::BaseName(const std::string& fullName) {
  std::string name = VisibleName(fullName);
  if (!name.empty() && name.back() == ')') {
    const std::size_t nOpen = name.rfind(" (");
    if (nOpen != std::string::npos) name.erase(nOpen);
  }
  return name;
}

std::string CLookupResults::SendToChainscope(CVelmoraDoc& doc, const std::string& fullName) const {
  const tagSPREADFINDERMATCH* pMatch = Find(fullName);
  if (pMatch == nullptr) return {};
  const std::string base = BaseName(fullName);
  std::string name = base;
  for (int nNumber = 2; doc.GetSymbolKind(name.c_str()) != 0; ++nNumber) name = Numbered(base, nNumber);
  if (!doc.AddPositionByName(name.c_str(), 0)) return {};
  AddLegTrades(doc, name, pMatch->legs, static_cast<std::int32_t>(std::time(nullptr)));
  return name;
}
