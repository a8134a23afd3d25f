// The document's settings: from the profile, symbol and compression, display, column lists and widths.

#include "app/document/VelmoraDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "app/document/UpdateHint.h"
#include "engine/protocol/EngineEvents.h"
#include "platform/text/Strings.h"
#include "uikit/docview/Application.h"
#include "uikit/profile/AppProfile.h"
#include "uikit/prompt/Prompt.h"

namespace {

// Valid kinds index m_columns at nKind - 1.
bool IsColumnKind(int nKind) { return nKind >= COLUMN_KIND_ASSET && nKind <= COLUMN_KIND_POSITION; }

std::string ColumnsEntry(int nKind) {
  char entry[32];
  // The entry name is numbered from nKind - 1; output longer than the 32-byte buffer is cut off by
  // snprintf.
  std::snprintf(entry, sizeof entry, CVelmoraDoc::kColumnsEntryFormat, nKind - 1);
  return entry;
}

// A stored column list: every name closed by '|'. Text after the last '|' is not a name, and the
// first separator is looked for from the second character on.
StringArray SplitColumnList(const std::string& text) {
  StringArray columns;
  std::size_t start = 0;
  for (std::size_t separator = text.find('|', 1); separator != std::string::npos;
       separator = text.find('|', start)) {
    // Traced: "a|b|c" gives "a" and "b", and "c" is dropped. Empty names are skipped because
    // separator > start fails, so "a||b|" gives "a" and "b".
    if (separator > start) columns.push_back(text.substr(start, separator - start));
    start = separator + 1;
  }
  return columns;
}

std::string JoinColumnList(const StringArray& columns) {
  std::string text;
  // Each name is followed by '|', so ["a","b"] gives "a|b|". This is the closed form that
  // SplitColumnList reads back.
  for (const std::string& column : columns) text += column + '|';
  return text;
}

// The bar resolution of a compression kind: minutes, days, weeks; 0 for an unknown kind.
int BarResolutionOf(int nCompression) {
  switch (nCompression) {
    case INTRA_DAY: return 2;
    case VMDAILY: return 3;
    case WEEKLY: return 4;
    default: return 0;
  }
}

struct DefaultWidth {
  const char* column;
  int width;
};
// Columns whose texts are wider than a grid's default column.
constexpr DefaultWidth kDefaultWidths[] = {
    {"Option description", 120}, {"Position Description", 330}, {"Max Gain-Loss", 120}, {"Theoretical  P&L", 120}};

// Invalid kinds get a reference to this empty list, so GetColumns can return by reference in every
// case.
const StringArray kNoColumns;

}  // namespace

void CVelmoraDoc::LoadProfileSettings() {
  const CAppProfile* pProfile = AfxGetProfile();
  // The compression defaults are loaded even when there is no profile. The other settings keep
  // their current values in that case.
  m_compression.LoadDefaults(pProfile);
  if (pProfile == nullptr) return;
  m_nShowOptions = pProfile->GetProfileInt(kSettingsSection, kShowOptionsEntry, 0);
  m_nSortOptions = pProfile->GetProfileInt(kSettingsSection, kSortOptionsEntry, 0);
  m_nStrike = pProfile->GetProfileInt(kSettingsSection, kStrikeEntry, 1);
  m_nShowAllStrikes = pProfile->GetProfileInt(kSettingsSection, kShowAllStrikesEntry, 0);
  m_bMirrorMode = pProfile->GetProfileInt(kSettingsSection, kMirrorModeEntry, 0) != 0;
  m_bPositionColumns = pProfile->GetProfileInt(kSettingsSection, kPositionColumnsEntry, 1) != 0;
  m_bOwnedOptions = pProfile->GetProfileInt(kSettingsSection, kOwnedOptionsEntry, 0) != 0;
  // Mirror mode overrides the show and sort options just read.
  if (m_bMirrorMode) {
    m_nShowOptions = kMirrorShowOptions;
    m_nSortOptions = kMirrorSortOptions;
  }
}

void CVelmoraDoc::WriteProfileFlag(const char* pszEntry, bool bValue) {
  if (CAppProfile* pProfile = AfxGetProfile()) pProfile->WriteProfileInt(kSettingsSection, pszEntry, bValue ? 1 : 0);
}

// --- symbol and compression ---

bool CVelmoraDoc::SetSymbolSettings(const char* pszSymbol, const CCompressionSettings& compression,
                                    int nShowOptions, int nSortOptions, int nStrike, double dPointValue) {
  if (!m_pEngine || pszSymbol == nullptr) return false;
  const std::string symbol = pszSymbol;
  const std::string oldSymbol = GetAssetSymbol();
  const bool bSameDisplay = nShowOptions == m_nShowOptions && nSortOptions == m_nSortOptions && nStrike == m_nStrike;
  // This path changes only the point value: the symbol is non-empty and the same, compression and
  // display are unchanged, and the point value moves by more than 0.01. No events fire and the
  // path name is kept.
  if (!oldSymbol.empty() && oldSymbol == symbol && compression == m_compression && bSameDisplay &&
      std::fabs(dPointValue - m_dPointValue) > 0.01) {
    m_pEngine->SetPointValue(dPointValue);
    m_dPointValue = dPointValue;
    SetModifiedFlag();
    return true;
  }

  // A smaller move, such as 50 to 50.005, falls through to the full path below; the else branch
  // sends it to the engine, and the path name is cleared.
  const bool bSymbolChanged = oldSymbol != symbol;
  // The prompt appears only when replacing an existing symbol while some position holds trades;
  // Cancel, or a failed save, returns before anything changes.
  if (!oldSymbol.empty() && bSymbolChanged && HasPositionTrades() && !ConfirmSymbolChange()) return false;

  const bool bKindChanged = compression.m_nCompression != m_compression.m_nCompression;
  const bool bMinutesChanged = compression.m_nMinutes != m_compression.m_nMinutes;
  // The bar minutes matter only for intraday compression, so a minutes change under daily or
  // weekly compression does not reset the asset.
  if (bSymbolChanged || bKindChanged || (compression.m_nCompression == INTRA_DAY && bMinutesChanged)) {
    CloseChartTabs();
    // A new underlying drops whatever selection the engine held back for the old one.
    if (!plat::EqualsNoCase(oldSymbol, symbol)) m_bSeriesSelectionHeldBack = false;
    m_pEngine->SetAsset(plat::Utf8ToUtf16(symbol).c_str(), BarResolutionOf(compression.m_nCompression),
                        compression.m_nMinutes, dPointValue);
  } else if (dPointValue != m_dPointValue) {
    // The engine keeps its asset, so the point value must reach it on its own: the document never
    // holds (and saves) a point value the engine does not compute with.
    m_pEngine->SetPointValue(dPointValue);
  }

  // The settings are stored before the events fire, so GetCompression and GetMinuteBar report the
  // new values to listeners.
  m_compression = compression;
  m_dPointValue = dPointValue;
  m_nShowOptions = nShowOptions;
  m_nSortOptions = nSortOptions;
  m_nStrike = nStrike;
  // A calculate mode of 1 gives a refresh interval of 0; any other mode uses m_nSeconds.
  m_pEngine->SetRefreshInterval(compression.m_nCalculate == 1 ? 0 : compression.m_nSeconds);
  FireSymbolEvents(symbol, bSymbolChanged, bKindChanged, bMinutesChanged);

  // The file held another symbol: the next save asks for a name.
  if (!GetPathName().empty()) ClearPathName();
  SetTitle(symbol);
  SetModifiedFlag();
  return true;
}

bool CVelmoraDoc::ConfirmSymbolChange() {
  switch (AfxMessageBox(kSaveBeforeSymbolChange, prompt::MB_YESNOCANCEL | prompt::MB_ICONQUESTION)) {
    // Yes continues only if the save succeeds; No continues without saving; Cancel, or any other
    // answer, stops the change.
    case prompt::IDYES: return DoFileSave();
    case prompt::IDNO: return true;
    default: return false;
  }
}

void CVelmoraDoc::FireSymbolEvents(const std::string& symbol, bool bSymbol, bool bCompression, bool bMinutes) {
  if (bSymbol) m_eventsConnectionPoint.FireOnSymbol(symbol);
  if (bCompression) m_eventsConnectionPoint.FireOnCompression(static_cast<std::uint8_t>(GetCompression()));
  if (bMinutes) m_eventsConnectionPoint.FireOnMinuteBar(GetMinuteBar());
}

// --- display settings ---

void CVelmoraDoc::SetMirrorMode(bool bMirrorMode) {
  if (bMirrorMode == m_bMirrorMode) return;
  m_bMirrorMode = bMirrorMode;
  // Turning mirror mode off leaves the show and sort options as mirror mode set them.
  if (bMirrorMode) {
    m_nShowOptions = kMirrorShowOptions;
    m_nSortOptions = kMirrorSortOptions;
  }
  UpdateAllViews(nullptr, HINT_FULL_REFRESH);
  WriteProfileFlag(kMirrorModeEntry, bMirrorMode);
}

int CVelmoraDoc::SetDisplayPositionColumns(bool bShow) {
  SetListFlag(m_bPositionColumns, bShow, ENGINE_EVENT_POSITION_SYMBOLS, kPositionColumnsEntry);
  return 1;
}

int CVelmoraDoc::SetDisplayOwnedOptionsOnly(bool bOwnedOnly) {
  SetListFlag(m_bOwnedOptions, bOwnedOnly, ENGINE_EVENT_OPTION_SYMBOLS, kOwnedOptionsEntry);
  return 1;
}

void CVelmoraDoc::SetListFlag(bool& bFlag, bool bValue, int nListEvent, const char* pszEntry) {
  // An unchanged value returns early, with no view update and no profile write.
  if (bValue == bFlag) return;
  bFlag = bValue;
  // The views rebuild the list as if the engine had changed it.
  CUpdateHint hint(nListEvent);
  UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &hint);
  WriteProfileFlag(pszEntry, bValue);
}

bool CVelmoraDoc::SetDecimalDigits(int nDigits) {
  // The return value tells whether the digits changed; views are told only on a change.
  if (nDigits == m_nDecimalDigits) return false;
  m_nDecimalDigits = nDigits;
  CVariantHint hint(CVariantHint::kDecimalDigits, QVariant(nDigits));
  UpdateAllViews(nullptr, HINT_SETTING_CHANGED, &hint);
  return true;
}

// --- column lists and widths ---

const StringArray& CVelmoraDoc::GetColumns(int nKind) const {
  return IsColumnKind(nKind) ? m_columns[nKind - 1] : kNoColumns;
}

bool CVelmoraDoc::LoadDefaultColumns(int nKind, StringArray& columns) {
  if (!IsColumnKind(nKind)) return false;
  StringArray& own = m_columns[nKind - 1];
  // The profile is read only while the document's own list is empty. After that the document's
  // list is always used. A missing profile or an empty entry returns false and leaves columns
  // untouched.
  if (own.empty()) {
    const CAppProfile* pProfile = AfxGetProfile();
    if (pProfile == nullptr) return false;
    const std::string text = pProfile->GetProfileString(kColumnsSection, ColumnsEntry(nKind));
    if (text.empty()) return false;
    own = SplitColumnList(text);
  }
  columns = own;
  return true;
}

bool CVelmoraDoc::SetColumns(int nKind, const StringArray& columns) {
  if (!IsColumnKind(nKind)) return false;
  StringArray& own = m_columns[nKind - 1];
  // An identical list returns true without writing the profile or notifying views.
  if (own == columns) return true;
  own = columns;
  if (CAppProfile* pProfile = AfxGetProfile())
    pProfile->WriteProfileString(kColumnsSection, ColumnsEntry(nKind), JoinColumnList(columns));
  CUpdateHint hint(nKind);
  UpdateAllViews(nullptr, HINT_COLUMNS_CHANGED, &hint);
  return true;
}

bool CVelmoraDoc::ShowColumn(int nKind, const std::string& column, bool bShow) {
  StringArray columns;
  // The result is ignored, so a kind with no stored list starts from an empty one.
  LoadDefaultColumns(nKind, columns);
  const auto found = std::find(columns.begin(), columns.end(), column);
  if (found != columns.end() && !bShow) {
    columns.erase(found);
  } else if (found == columns.end() && bShow) {
    columns.push_back(column);
  } else {
    // The column is already in the wanted state, so nothing is written and false is returned.
    return false;
  }
  return SetColumns(nKind, columns);
}

std::string CVelmoraDoc::ColumnWidthKey(int nKind, const std::string& column, const std::string& subName) {
  // Kind 2, column "Delta" and an empty sub-name give "##2##Delta##".
  return "##" + std::to_string(nKind) + "##" + column + "##" + subName;
}

bool CVelmoraDoc::GetColumnWidth(int nKind, const std::string& column, const std::string& subName,
                                 int* pWidth) const {
  int nWidth = 0;
  // A stored width, including one set through SetColumnWidth, takes precedence over the built-in
  // defaults.
  if (const auto stored = m_columnWidths.find(ColumnWidthKey(nKind, column, subName));
      stored != m_columnWidths.end()) {
    nWidth = stored->second;
  } else {
    // Defaults match on the column name alone, ignoring case, kind and sub-name.
    const auto known = std::find_if(std::begin(kDefaultWidths), std::end(kDefaultWidths), [&](const DefaultWidth& d) {
      return plat::EqualsNoCase(std::string_view(d.column), std::string_view(column));
    });
    // For a column with neither a stored nor a default width, false is returned and *pWidth is
    // left as it was.
    if (known == std::end(kDefaultWidths)) return false;
    nWidth = known->width;
  }
  // pWidth may be null when a caller only asks whether a width exists.
  if (pWidth != nullptr) *pWidth = nWidth;
  return true;
}

void CVelmoraDoc::SetColumnWidth(int nKind, const std::string& column, const std::string& subName, int nWidth) {
  m_columnWidths[ColumnWidthKey(nKind, column, subName)] = nWidth;
}
