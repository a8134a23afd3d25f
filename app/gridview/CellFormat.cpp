#include "app/gridview/CellFormat.h"

#include <QApplication>
#include <QPalette>

#include "app/grid/GridStyle.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/FieldDisplay.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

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

QColor InoperativeColour() { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }

void FormatGridCell(CGridStyle& style, const tagCELLFORMATINPUT& input) {
  const CValueRecord& record = *input.pRecord;
  if (input.nKind == COLUMN_KIND_POSITION && !record.IsCurrent()) {
    style.SetText(QString());
    return;
  }
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE)) {
    ShowMissing(style, input.nKind);
    return;
  }
  const CFieldValue& value = input.pOutputKey != nullptr
                                 ? record.Values().FindByName(input.pOutputKey->c_str())
                                 : record.Values().FindByName(plat::Utf8ToUtf16(*input.pOutput).c_str());
  QColor colour = kCellTextColour;
  Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
  if (*input.pColumn == kLastColumn && value.HasFlag(FIELD_FLAG_COMPARED))
    colour = value.HasFlag(FIELD_FLAG_WENT_DOWN) ? kLastDownColour : kLastUpColour;

  std::u16string text;
  switch (value.Type()) {
    case FIELD_TYPE_INT:
    case FIELD_TYPE_DOUBLE: {
      const tagFIELDDISPLAY shown = FormatFieldValue(value, input.nDecimalDigits);
      if (shown.missing) {
        ShowMissing(style, input.nKind);
        return;
      }
      if (shown.negativeRed) colour = kNegativeMoneyColour;
      text = shown.text;
      break;
    }
    case FIELD_TYPE_STRING:
    case FIELD_TYPE_BOOL:
      text = FormatFieldValue(value, input.nDecimalDigits).text;
      alignment = Qt::AlignLeft | Qt::AlignVCenter;
      break;
    default:
      break;  // a choice, a blob or no value: nothing to show
  }
  if (input.bTradeColumn) colour = kTradeTextColour;
  const QString shownText = QString::fromStdU16String(text);
  if (input.nKind == COLUMN_KIND_POSITION && *input.pColumn == kStatusColumn &&
      shownText == QLatin1String(kInoperative))
    colour = InoperativeColour();
  style.SetFont(*input.pStandardFont).SetTextColor(colour).SetAlignment(alignment).SetText(shownText);
}
