// The option rows' order on the real engine: each sort order the "Display" page offers lists a chain
// of two months and three strikes in the order its label names (calls before puts, earlier months
// and lower strikes first), as the document asks the engine for the rows the Options grid shows.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "app/formatsymbol/SymbolDisplayPage.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

struct ChainOption {
  std::string name;
  int type;  // 0 call, 1 put
  int month;
  int strike;
};

// One sort key of the row's option, by the word of the label that names it.
int KeyOf(const ChainOption& option, const QString& word) {
  if (word == "Type") return option.type;
  if (word == "Series") return option.month;
  if (word == "Strike") return option.strike;
  ADD_FAILURE() << "a label names no key: " << word.toStdString();
  return 0;
}

// The rows in the order the label's words name, first word first.
std::vector<std::string> OrderNamedBy(const QString& label, std::vector<ChainOption> options) {
  const QStringList words = label.split(", ");
  EXPECT_EQ(words.size(), 3) << label.toStdString();
  std::stable_sort(options.begin(), options.end(), [&](const ChainOption& a, const ChainOption& b) {
    for (const QString& word : words) {
      if (KeyOf(a, word) != KeyOf(b, word)) return KeyOf(a, word) < KeyOf(b, word);
    }
    return false;
  });
  std::vector<std::string> names;
  for (const ChainOption& option : options) names.push_back(option.name);
  return names;
}

TEST(SortOrder, EachChoiceOfTheDisplayPageListsTheOptionsInTheOrderItsLabelNames) {
  const std::vector<int> strikes{95, 100, 105};
  CChainDocument chain(strikes, 2);
  ASSERT_TRUE(chain.Build()) << chain.Error();
  std::vector<ChainOption> options;
  for (int month = 0; month < 2; ++month)
    for (const int strike : strikes)
      for (const int type : {0, 1}) options.push_back({CChainDocument::OptionName(type == 1, strike, month), type, month, strike});

  ASSERT_EQ(std::size(CSymbolDisplayPage::kSortOrders), 6u);
  for (int index = 0; index < 6; ++index) {
    const QString label = QString::fromLatin1(CSymbolDisplayPage::kSortOrders[index]);
    SCOPED_TRACE(std::to_string(index) + " \"" + label.toStdString() + "\"");
    chain.Doc().SetSortOptions(index);
    StringArray rows;
    ASSERT_TRUE(chain.Doc().GetSymbolList(COLUMN_KIND_OPTION, rows, 0, nullptr));
    EXPECT_EQ(rows, OrderNamedBy(label, options));
  }
}

}  // namespace
