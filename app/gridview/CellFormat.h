#pragma once
// How a data cell of a grid view shows the engine's value record of its column: text, text colour,
// alignment and font. One routine serves every grid view; the value texts are those of every other
// display (engine/values/FieldDisplay.h), the grid adds its colours and its mark for missing values.

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>

class CFieldValue;
class CGridStyle;
class CValueRecord;

// The text of a number kept where one cell shows it: a grid shows the same numbers paint after
// paint, and comparing a value with the one kept costs far less than formatting it again.
class CCellTextSlot {
 public:
  struct Text {
    QString text;
    bool missing = false;
    bool negativeRed = false;
  };
  // The int's or double's text as FormatFieldValue gives it, formatted anew only when the slot last
  // held another value, format or number of digits.
  const Text& Of(const CFieldValue& value, int nDecimalDigits);
  static Text Format(const CFieldValue& value, int nDecimalDigits);

 private:
  struct Key {
    int type = -1;
    int format = 0;
    int digits = 0;
    std::uint64_t bits = 0;
    bool operator==(const Key&) const = default;
  };
  Key m_key;
  Text m_text;
};

// The grid's colours, as the profile and the documentation name them (COLORREF 0x00BBGGRR).
inline const QColor kCellTextColour(0, 0, 0);             // 0
inline const QColor kLastDownColour(180, 0, 0);           // 180
inline const QColor kLastUpColour(0, 180, 0);             // 46080
inline const QColor kNegativeMoneyColour(255, 0, 0);      // 255
inline const QColor kMissingColour(255, 0, 0);            // 255
inline const QColor kTradeTextColour(255, 255, 255);      // 16777215
inline const QColor kTradeBackColour(67, 109, 169);       // 11103555
inline constexpr const char* kMissingText = "-";
inline constexpr const char* kMissingFontFamily = "Symbol";
inline constexpr int kMissingFontPoints = 7;

struct tagCELLFORMATINPUT {
  const std::string* pColumn;  // header row 0
  const std::string* pOutput;  // header row 1
  const CValueRecord* pRecord;
  bool bTradeColumn = false;
  int nKind = 0;  // 1 asset, 2 options, 3 positions
  int nDecimalDigits = 3;
  const QFont* pStandardFont;
  // The output name as the value list names its values, when the caller has it already: a paint
  // converts each column's name once, not once per cell.
  const std::u16string* pOutputKey = nullptr;
  // Where the cell's number text is kept between calls, when the caller keeps it.
  CCellTextSlot* pSlot = nullptr;
};

// The colour of inoperative positions: the system's grey text.
QColor InoperativeColour();

// Fills the style of one data cell.
void FormatGridCell(CGridStyle& style, const tagCELLFORMATINPUT& input);
