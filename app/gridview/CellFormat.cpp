// A data cell's text, colour, alignment and font, from the engine's value record of its column.

#include "app/gridview/CellFormat.h"

#include <QApplication>
#include <QPalette>
#include <cstring>

#include "uikit/grid/GridStyle.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/FieldDisplay.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// Compared with the column's name from header row 0, and with the text of a position's status
// cell.
constexpr const char* kLastColumn = "Last";
constexpr const char* kStatusColumn = "Position Status";
constexpr const char* kInoperative = "Inoperative";

// Built once: a paint marks many cells missing. Never destroyed, so that it does not outlive the
// application's fonts.
const QFont& MissingFont() {
  static const QFont* const pFont = [] {
    auto* pMissing = new QFont(QString::fromLatin1(kMissingFontFamily));
    pMissing->setPointSize(kMissingFontPoints);
    return pMissing;
  }();
  return *pFont;
}

// A position row shows an empty cell for a missing value; every other kind shows the red,
// right-aligned mark in its own small font.
void ShowMissing(CGridStyle& style, int nKind) {
  if (nKind == COLUMN_KIND_POSITION) {
    style.SetText(QString());
    return;
  }
  style.SetTextColor(kMissingColour)
      .SetAlignment(Qt::AlignRight | Qt::AlignVCenter)
      .SetFont(MissingFont())
      .SetText(QString::fromLatin1(kMissingText));
}

}  // namespace

const CCellTextSlot::Text& CCellTextSlot::Of(const CFieldValue& value, int nDecimalDigits) {
  // The key is the value's type and format. A double adds its bit pattern and the digits; an int
  // adds only its value as 32 bits. Digits stay 0 for an int, so a change of digits never
  // reformats it.
  Key key{value.Type(), value.Format(), 0, 0};
  if (value.Type() == FIELD_TYPE_DOUBLE) {
    const double dValue = value.DoubleValue();
    // Bits are compared rather than the doubles: equal bits always hit, so 0.0 and -0.0 are
    // formatted separately.
    std::memcpy(&key.bits, &dValue, sizeof dValue);
    key.digits = nDecimalDigits;
  } else {
    key.bits = static_cast<std::uint32_t>(value.IntValue());
  }
  // The slot starts with type -1, so its first value is formatted unless its type is -1 too.
  if (!(key == m_key)) {
    m_text = Format(value, nDecimalDigits);
    m_key = key;
  }
  return m_text;
}

CCellTextSlot::Text CCellTextSlot::Format(const CFieldValue& value, int nDecimalDigits) {
  const tagFIELDDISPLAY shown = FormatFieldValue(value, nDecimalDigits);
  return {QString::fromStdU16String(shown.text), shown.missing, shown.negativeRed};
}

// The colour is read at each call, so a palette change shows at the next paint.
QColor InoperativeColour() { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }

void FormatGridCell(CGridStyle& style, const tagCELLFORMATINPUT& input) {
  const CValueRecord& record = *input.pRecord;
  // A position row that is not current is blanked before its value is looked at, even when it has
  // no value.
  if (input.nKind == COLUMN_KIND_POSITION && !record.IsCurrent()) {
    style.SetText(QString());
    return;
  }
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE)) {
    ShowMissing(style, input.nKind);
    return;
  }
  // A precomputed UTF-16 name saves one conversion per cell; without one, the output name is
  // converted here.
  const CFieldValue& value = input.pOutputKey != nullptr
                                 ? record.Values().FindByName(input.pOutputKey->c_str())
                                 : record.Values().FindByName(plat::Utf8ToUtf16(*input.pOutput).c_str());
  QColor colour = kCellTextColour;
  Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
  // A compared Last value is shown dark red when it went down and green otherwise.
  if (*input.pColumn == kLastColumn && value.HasFlag(FIELD_FLAG_COMPARED))
    colour = value.HasFlag(FIELD_FLAG_WENT_DOWN) ? kLastDownColour : kLastUpColour;

  QString shownText;
  switch (value.Type()) {
    case FIELD_TYPE_INT:
    case FIELD_TYPE_DOUBLE: {
      // With a slot, the number text is reused while the value stays the same; without one, it is
      // formatted at every call.
      const CCellTextSlot::Text shown = input.pSlot != nullptr ? input.pSlot->Of(value, input.nDecimalDigits)
                                                               : CCellTextSlot::Format(value, input.nDecimalDigits);
      if (shown.missing) {
        ShowMissing(style, input.nKind);
        return;
      }
      if (shown.negativeRed) colour = kNegativeMoneyColour;
      shownText = shown.text;
      break;
    }
    case FIELD_TYPE_STRING:
    case FIELD_TYPE_BOOL:
      shownText = QString::fromStdU16String(FormatFieldValue(value, input.nDecimalDigits).text);
      alignment = Qt::AlignLeft | Qt::AlignVCenter;
      break;
    default:
      break;  // a choice, a blob or no value: nothing to show
  }
  // Later colours win: a trade column's white replaces the Last and negative colours, and the
  // inoperative grey replaces even the white.
  if (input.bTradeColumn) colour = kTradeTextColour;
  if (input.nKind == COLUMN_KIND_POSITION && *input.pColumn == kStatusColumn &&
      shownText == QLatin1String(kInoperative))
    colour = InoperativeColour();
  style.SetFont(*input.pStandardFont).SetTextColor(colour).SetAlignment(alignment).SetText(shownText);
}
