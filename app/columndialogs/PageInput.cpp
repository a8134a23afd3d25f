// The "Indicator Inputs" page: a column's inputs loaded into the property grid and stored back whole.

#include "app/columndialogs/PageInput.h"

#include <QTreeWidget>
#include <QVBoxLayout>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "uikit/dialog/PropertySheet.h"
#include "uikit/docview/Application.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/propertygrid/PropertyGrid.h"
#include "engine/values/FieldValueList.h"
#include "platform/text/Strings.h"

namespace {

using Kind = CPropertyGrid::ItemKind;

// Every item goes under this one category; TakeInputs later finds items by caption alone, so this
// name plays no part in reading values back.
const QString kCategory = QStringLiteral("General");
// Shown when SetIndicatorInput returns 0 for the edited list.
constexpr const char* kStoreRefused = "Fail to set input";

// A null engine string becomes an empty QString, so an input without a name or description shows a
// blank caption or description instead of failing.
QString FromEngine(const char16_t* text) { return text != nullptr ? QString::fromUtf16(text) : QString(); }

// The number at the start of the text after blanks (an optional sign, digits, for a double also a
// fraction and exponent); none when the text begins with no number or it does not fit.
std::string_view NumberStart(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // std::from_chars takes no leading '+', so it is dropped here, e.g. " +12" becomes "12"; "+-5"
  // and a lone "+" stay as they are and then fail to parse.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// from_chars stops at the first character that is not a digit, so "12abc" gives 12; empty text,
// "abc" or a value beyond int such as "99999999999" gives none.
std::optional<int> LeadingInt(std::string_view text) {
  text = NumberStart(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Accepts ".5" and "-.5"; a lone "." passes the first check but from_chars then fails on it, so it
// gives none as well.
std::optional<double> LeadingDouble(std::string_view text) {
  text = NumberStart(text);
  // Only digits or a point begin a number here: "inf" and "nan" are words, not values.
  const std::size_t nFirst = !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() <= nFirst || (!std::isdigit(static_cast<unsigned char>(text[nFirst])) && text[nFirst] != '.'))
    return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // An out-of-range value such as "1e400" makes from_chars report an error, and a non-finite
  // result is turned down as well.
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "%f": six decimals, always with a point, whatever the user's locale.
QString SixDecimals(double value) {
  // The largest finite double written fixed with six decimals takes about 317 characters (309
  // digits, point, six decimals, sign), so 400 always leaves room.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  // to_chars writes ASCII only, so Latin-1 decoding is exact; "0.000000" is used only when the
  // conversion reports an error.
  return error == std::errc() ? QString::fromLatin1(buffer, static_cast<int>(end - buffer)) : QStringLiteral("0.000000");
}

// The list keeps the engine's order, because TakeInputs uses a name's position in the item's list
// as the index it passes to SetCurrent.
QStringList ChoiceNames(const CFieldValue& input) {
  QStringList names;
  for (const char16_t* pszName : input.Choices().Names()) names << FromEngine(pszName);
  return names;
}

}  // namespace

// Only stores what identifies the column; the grid does not exist until CreateControls runs.
CPageInput::CPageInput(std::string column, int nKind, CVelmoraDoc* pDoc)
    : CPropertyPage(QStringLiteral("Indicator Inputs")), m_strColumn(std::move(column)), m_pDoc(pDoc), m_nKind(nKind) {}

void CPageInput::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(4, 4, 4, 4);
  m_pGrid = new CPropertyGrid(this);
  m_pGrid->setObjectName(QStringLiteral("InputsGrid"));
  // Any committed edit marks the page modified.
  m_pGrid->SetCommitHandler([this](QTreeWidgetItem*) { SetModified(true); });
  pLayout->addWidget(m_pGrid);
  setMinimumSize(320, 300);
}

void CPageInput::DoDataExchange(CDataExchange* pDX) {
  // An exchange that runs before CreateControls has built the grid does nothing.
  if (m_pGrid == nullptr) return;
  CFieldValueList inputs;
  // The inputs are fetched fresh from the document in both directions; if there is no document or
  // the fetch fails, nothing is loaded or stored, and no message is shown.
  if (m_pDoc == nullptr || !m_pDoc->GetColumnInputs(m_nKind, m_strColumn.c_str(), inputs)) return;
  if (!pDX->m_bSaveAndValidate) {
    LoadInputs(inputs);
    return;
  }
  // Grid values are written onto the freshly fetched list, so an input without an item (a type
  // LoadInputs does not show) goes back to the document unchanged.
  TakeInputs(pDX, inputs);
  // The whole list is stored at once; a result of 0 fails the exchange, so the page stays open.
  if (m_pDoc->SetIndicatorInput(m_nKind, m_strColumn.c_str(), inputs) == 0) {
    AfxMessageBox(kStoreRefused, prompt::MB_OK | prompt::MB_ICONASTERISK);
    pDX->PrepareCtrl(m_pGrid->Tree());
    pDX->Fail();
  }
}

void CPageInput::LoadInputs(const CFieldValueList& inputs) {
  // Cleared first so that a second load does not add the items again.
  m_pGrid->ResetContent();
  QTreeWidgetItem* pCategory = m_pGrid->AddCategory(kCategory);
  for (const CFieldValue& input : inputs) {
    const QString caption = FromEngine(input.Name());
    const QString description = FromEngine(input.Description());
    switch (input.Type()) {
      case FIELD_TYPE_INT:
        m_pGrid->AddItem(pCategory, Kind::kNumber, caption, QString::number(input.IntValue()), description);
        break;
      case FIELD_TYPE_DOUBLE:
        // Doubles are edited as text with six decimals, e.g. 0.1 shows as "0.100000".
        m_pGrid->AddItem(pCategory, Kind::kText, caption, SixDecimals(input.DoubleValue()), description);
        break;
      case FIELD_TYPE_CHOICE:
        // The item shows the current choice's name and offers every name of the choice.
        m_pGrid->AddItem(pCategory, Kind::kChoice, caption, FromEngine(input.Choices().GetCurrent()), description,
                         ChoiceNames(input));
        break;
      case FIELD_TYPE_STRING:
        m_pGrid->AddItem(pCategory, Kind::kText, caption, QString::fromStdU16String(input.Text()), description);
        break;
      case FIELD_TYPE_BOOL:
        m_pGrid->AddBoolItem(pCategory, caption, input.BoolValue(), description);
        break;
      default:
        break;  // shown nowhere, kept as it is
    }
  }
  m_pGrid->ExpandCategory(pCategory);
}

void CPageInput::TakeInputs(CDataExchange* pDX, CFieldValueList& inputs) {
  for (CFieldValue& input : inputs) {
    const QString caption = FromEngine(input.Name());
    // Found by the caption made from the same engine name that LoadInputs used; an input that has
    // no item is left alone.
    QTreeWidgetItem* pItem = m_pGrid->FindItem(caption);
    if (pItem == nullptr) continue;
    const QString text = CPropertyGrid::ItemText(pItem);
    switch (input.Type()) {
      case FIELD_TYPE_INT: {
        const std::optional<int> value = LeadingInt(text.toStdString());
        if (!value) Refuse(pDX, pItem, QStringLiteral("Please enter an integer for \"%1\".").arg(caption));
        // Refuse is declared [[noreturn]], so this line runs only with a value present; "7.9" is
        // refused here because from_chars stops at the point and leaves 7, which it accepts.
        input.SetInt(*value);
        break;
      }
      case FIELD_TYPE_DOUBLE: {
        const std::optional<double> value = LeadingDouble(text.toStdString());
        if (!value) Refuse(pDX, pItem, QStringLiteral("Please enter a number for \"%1\".").arg(caption));
        // "1e3" stores 1000; "12abc" stores 12.
        input.SetDouble(*value);
        break;
      }
      case FIELD_TYPE_CHOICE: {
        const QStringList names = CPropertyGrid::Names(pItem);
        const int nIndex = names.indexOf(text);
        // Empty text is allowed only when the engine had no current choice; SetCurrent then
        // receives -1 and the input stays without a choice.
        const bool bKeepsNoChoice = text.isEmpty() && input.Choices().Current() < 0;
        if (nIndex < 0 && !bKeepsNoChoice)
          Refuse(pDX, pItem,
                 QStringLiteral("Please choose one of %1 for \"%2\".").arg(names.join(QStringLiteral(", ")), caption));
        // With names {"Call", "Put"} and text "Put", SetCurrent receives 1.
        input.Choices().SetCurrent(nIndex);
        break;
      }
      case FIELD_TYPE_STRING:
        // String inputs are taken as typed, with no check.
        input.SetString(text.toStdU16String());
        break;
      case FIELD_TYPE_BOOL:
        input.SetBool(CPropertyGrid::ItemBool(pItem));
        break;
      default:
        break;
    }
  }
}

// Shows the message, selects the offending item and prepares the tree so that focus returns to it
// when Fail ends the exchange.
void CPageInput::Refuse(CDataExchange* pDX, QTreeWidgetItem* pItem, const QString& message) {
  AfxMessageBox(message.toStdString(), prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
  m_pGrid->SelectItem(pItem);
  pDX->PrepareCtrl(m_pGrid->Tree());
  pDX->Fail();
}

int RunColumnInputsSheet(const QString& caption, const std::string& column, int nKind, CVelmoraDoc* pDoc) {
  // The page lives on the stack, which is long enough because DoModal returns only after the sheet
  // closes; its result is passed back unchanged.
  CPageInput page(column, nKind, pDoc);
  CPropertySheet sheet(caption, nullptr);
  sheet.AddPage(&page);
  return sheet.DoModal();
}
