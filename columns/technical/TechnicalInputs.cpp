#include "columns/technical/TechnicalInputs.h"

#include "columns/descriptions/ColumnDescriptions.h"

namespace {

constexpr const char16_t* kPriceChoices[] = {u"High", u"Open", u"Low", u"Close", nullptr};
constexpr const char16_t* kVolumeChoices[] = {u"Volume", nullptr};

}  // namespace

CFieldValue PriceChoiceInput(const char16_t* pszName, const char16_t* pszDescription, int nDefaultIndex) {
  return MakeChoiceValue(pszName, pszDescription, MakeChoiceList(kPriceChoices, nDefaultIndex));
}

CFieldValue VolumeInput(const char16_t* pszDescription) {
  return MakeChoiceValue(u"MyVol", pszDescription, MakeChoiceList(kVolumeChoices, 0));
}

void DescribeTechnical(CColumnDescriber& describer, const char16_t* pszName, int nId,
                       std::initializer_list<CFieldValue> inputs) {
  describer.Identify(pszName, nId, 0);
  for (const CFieldValue& input : inputs) describer.AddInput(input);
  // "RawLastBars" changes with every new bar, every history merge and every quote that moves the
  // newest bar, so the column also follows the newest bar while it forms.
  describer.AddDependency(COLUMN_KIND_ASSET, u"RawLastBars");
}

void AddNamedOutput(CColumnDescriber& describer, const char16_t* pszName, int nId) {
  describer.AddOutput(MakeDoubleValue(pszName, LookupColumnDescription(COLUMN_KIND_ASSET, nId), 0.0));
}

void AddPlainOutputs(CColumnDescriber& describer, std::initializer_list<const char16_t*> names) {
  for (const char16_t* pszName : names) describer.AddOutput(MakeDoubleValue(pszName, nullptr, 0.0));
}
