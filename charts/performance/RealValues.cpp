// The "Real" column of a performance chart's parameter grid, read from the document's own values.

#include "charts/performance/RealValues.h"

#include <QString>
#include <cmath>
#include <map>

#include "app/document/VelmoraDoc.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

std::optional<double> OutputOf(const CValueRecord& record, const std::string& output, bool bCurrentOnly) {
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE)) return std::nullopt;
  if (bCurrentOnly && record.HasFlag(RECORD_FLAG_PENDING)) return std::nullopt;
  const CFieldValue& value = record.Values().FindByName(plat::Utf8ToUtf16(output).c_str());
  if (&value == &g_UnknownReturn) return std::nullopt;
  if (value.Type() == FIELD_TYPE_INT) return static_cast<double>(value.IntValue());
  if (value.Type() == FIELD_TYPE_DOUBLE) return value.DoubleValue();
  return std::nullopt;
}

}  // namespace

std::vector<std::optional<double>> ReadRealValues(CVelmoraDoc& doc, const std::vector<RealValueKey>& keys,
                                                  bool bCurrentOnly) {
  std::vector<std::optional<double>> values(keys.size());
  std::map<int, std::vector<std::size_t>> byKind;
  for (std::size_t i = 0; i < keys.size(); ++i) byKind[keys[i].nKind].push_back(i);
  for (const auto& [nKind, indices] : byKind) {
    std::vector<CVelmoraDoc::FieldKey> fieldKeys;
    for (const std::size_t i : indices) fieldKeys.push_back({keys[i].symbol, keys[i].column});
    std::vector<CValueRecord> records;
    std::vector<bool> found;
    // Brought up to date first: a column no grid shows has no stored value to read.
    if (!doc.GetFieldValues(nKind, fieldKeys, records, found, 0, true)) continue;
    for (std::size_t j = 0; j < indices.size() && j < records.size() && j < found.size(); ++j) {
      if (found[j]) values[indices[j]] = OutputOf(records[j], keys[indices[j]].output, bCurrentOnly);
    }
  }
  return values;
}

std::string RealValueText(double dValue) {
  // Four decimals below one, two above (a price, a volatility in percent), without trailing zeros:
  // the column is narrow.
  QString text = QString::number(dValue, 'f', std::fabs(dValue) < 1.0 ? 4 : 2);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text.toStdString();
}
