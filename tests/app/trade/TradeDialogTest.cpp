// The trade dialog driven as a user would, offscreen, on the real engine with the fake data source
// quoting IBM (bid 100.5, ask 101.5): what the dialog shows (price, before and after texts, the list
// newest first), what reaches the engine's trades on Transmit, Edit... and Remove, and the refusal of
// bad input with its message, the dialog still open on the control and the engine unchanged.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <climits>
#include <functional>

#include "uikit/dialog/UpDownEdit.h"
#include "app/trade/NewTradeDlg.h"
#include "engine/positions/Holding.h"
#include "tests/app/trade/QuotedDocument.h"
#include "tests/support/TestTrades.h"
#include "tests/uikit/dialog/NumberBoxShown.h"

namespace {

// Drives the trade dialog as a user would: TradeControls finds each control by object name and
// sends it keys and clicks, and TradeDialog opens the dialog on the quoted document through a
// modal runner. Edit dialogs opened from inside the running one are handed to OnNextDialog. Most
// tests record a position's trades with AddPosition, act in the dialog, then compare EngineTrades
// and the dialog's texts, list and focus. Refusals are read from the scripted prompt's Texts,
// which only grow during a test, so checks compare its size before and after. The position name
// holds a newline, and the titles show only its first line.
constexpr const char* kPosition = "Covered\nsecond line";
constexpr std::int32_t kT1 = 1700000000;  // 14/11/2023 22:13:20 UTC

// The controls of a trade dialog, by name.
struct TradeControls {
  // Each pointer is null when the dialog has no child of that name and type; quantity is found as
  // a QWidget and cast, so it is also null if that child is not a CUpDownEdit. Run asserts only
  // quantity, and the tests use the other pointers unchecked.
  explicit TradeControls(QDialog& dialog)
      : dialog(dialog),
        quantity(dynamic_cast<CUpDownEdit*>(dialog.findChild<QWidget*>("quantity"))),
        symbol(dialog.findChild<QComboBox*>("symbol")),
        price(dialog.findChild<QLineEdit*>("price")),
        side(dialog.findChild<QComboBox*>("orderType")),
        transmit(dialog.findChild<QPushButton*>("transmit")),
        before(dialog.findChild<QLabel*>("before")),
        after(dialog.findChild<QLabel*>("after")),
        trades(dialog.findChild<QListView*>("trades")),
        edit(dialog.findChild<QPushButton*>("edit")),
        remove(dialog.findChild<QPushButton*>("remove")),
        ok(dialog.findChild<QPushButton*>("ok")),
        cancel(dialog.findChild<QPushButton*>("cancel")),
        apply(dialog.findChild<QPushButton*>("apply")) {}

  // Replaces the text of an edit by typing, as a user who selected it all.
  static void Type(QWidget* pControl, const QString& text) {
    pControl->setFocus();
    // Ctrl+A selects the whole text, so the typed characters replace it; without it they would be
    // inserted at the cursor and mix with the old value.
    QTest::keyClick(pControl, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pControl, text);
  }
  void TypeQuantity(const QString& text) { Type(quantity, text); }
  void TypePrice(const QString& text) { Type(price, text); }
  // Picks an item of a drop-down list from the keyboard.
  static void Choose(QComboBox* pCombo, const QString& item) {
    pCombo->setFocus();
    // findText gives -1 for an absent item; the assert returns before the loop, which could never
    // reach that index and would not end.
    const int nTarget = pCombo->findText(item);
    ASSERT_GE(nTarget, 0) << item.toStdString() << " is offered";
    // Steps one item at a time with the arrow keys, as the keyboard would. For example, going from
    // index 0 to index 2 takes two Down presses.
    while (pCombo->currentIndex() != nTarget)
      QTest::keyClick(pCombo, pCombo->currentIndex() < nTarget ? Qt::Key_Down : Qt::Key_Up);
  }
  // Focus inside the control also counts, for a control whose focus sits in a child widget; a null
  // focus widget is never a match.
  static bool HasFocus(QWidget* pControl) {
    QWidget* pFocus = QApplication::focusWidget();
    return pFocus == pControl || (pFocus != nullptr && pControl->isAncestorOf(pFocus));
  }
  // Reads the display text of column 0. Row 0 is the newest trade, since the list shows trades
  // newest first.
  QString Item(int nRow) const { return trades->model()->index(nRow, 0).data().toString(); }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& item : trades->selectionModel()->selectedRows()) rows.push_back(item.row());
    return rows;
  }
  void ClickItem(int nRow, Qt::KeyboardModifiers modifiers = {}) {
    // Item clicks go to the viewport at the centre of the row's rectangle; with
    // Qt::ControlModifier the click adds the row to the selection instead of replacing it.
    QTest::mouseClick(trades->viewport(), Qt::LeftButton, modifiers,
                      trades->visualRect(trades->model()->index(nRow, 0)).center());
  }

  QDialog& dialog;
  CUpDownEdit* quantity;
  QComboBox* symbol;
  QLineEdit* price;
  QComboBox* side;
  QPushButton* transmit;
  QLabel* before;
  QLabel* after;
  QListView* trades;
  QPushButton* edit;
  QPushButton* remove;
  QPushButton* ok;
  QPushButton* cancel;
  QPushButton* apply;
};

class TradeDialog : public QuotedDocument {
 protected:
  // RunModal gets one function that opens the dialog and one that drives it while it is modal. Run
  // returns the dialog's result, which is -1 when ShowTradeDialog opens nothing. An ASSERT in the
  // driving lambda leaves only that lambda.
  int Run(const char* pszSymbol, const std::function<void(TradeControls&)>& drive) {
    return testmodal::RunModal([&] { return doc_->ShowTradeDialog(kPosition, pszSymbol); },
                               [&](QDialog& dialog) {
                                 TradeControls controls(dialog);
                                 ASSERT_NE(controls.quantity, nullptr);
                                 drive(controls);
                               });
  }
  // Runs drive on the next modal dialog that opens (a dialog opened from the running one).
  static void OnNextDialog(const std::function<void(TradeControls&)>& drive) {
    // A zero-delay timer runs drive only once the event loop turns, which is after the following
    // Edit click has opened the nested modal dialog. That is why OnNextDialog is called before the
    // click. If drive leaves the dialog open, reject closes it, so the outer click returns.
    QTimer::singleShot(0, [drive] {
      auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(pDialog, nullptr);
      pDialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(pDialog));
      TradeControls controls(*pDialog);
      drive(controls);
      if (pDialog->isVisible()) pDialog->reject();
    });
  }
};

TEST_F(TradeDialog, SellingPartOfAHoldingShowsTheBidAndTheHoldingsAndTransmitsTheSale) {
  AddPosition(kPosition, {Buy(u"IBM", 10, 99.0, kT1)});
  const int nResult = Run("IBM", [&](TradeControls& c) {
    EXPECT_EQ(c.dialog.windowTitle(), "Insert Trade for Covered");
    EXPECT_EQ(c.price->text(), "101.50") << "buying starts at the ask";
    EXPECT_EQ(c.symbol->currentText(), "IBM");
    EXPECT_EQ(c.ok->text(), "Close");
    EXPECT_EQ(c.cancel->text(), "Help");
    EXPECT_FALSE(c.apply->isVisible());
    EXPECT_FALSE(c.transmit->isEnabled()) << "nothing to transmit with no units";
    EXPECT_EQ(c.before->text(), "Before this trade 10 units of IBM were bought.");

    // Ten units were bought, so selling 4 leaves 10 − 4 = 6. Choosing Sell moves the price from
    // the ask (101.50) to the bid (100.50).
    c.TypeQuantity("4");
    TradeControls::Choose(c.side, "Sell");
    EXPECT_EQ(c.price->text(), "100.50") << "selling shows the bid";
    EXPECT_EQ(c.before->text(), "Before this trade 10 units of IBM were bought.");
    EXPECT_EQ(c.after->text(), "After this trade 6 units of IBM will be bought.");
    ASSERT_TRUE(c.transmit->isEnabled());
    QTest::mouseClick(c.transmit, Qt::LeftButton);

    // The engine keeps the old buy first and appends the sale. The list shows the sale in row 0,
    // and the before text now counts the 6 units that remain.
    const std::vector<tagTRADE> trades = EngineTrades(kPosition);
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0], Buy(u"IBM", 10, 99.0, kT1));
    EXPECT_EQ(trades[1].nUnits, 4);
    EXPECT_EQ(trades[1].bIsBuy, 0);
    EXPECT_EQ(trades[1].dPrice, 100.5);
    EXPECT_NE(trades[1].tTime, 0) << "a new trade is stamped when it is written";
    ASSERT_EQ(c.trades->model()->rowCount(), 2);
    EXPECT_TRUE(c.Item(0).endsWith(" Sell 4 Units of IBM at 100.50 Price")) << c.Item(0).toStdString();
    EXPECT_EQ(c.Item(1), "14/11/2023  22:13:20 Buy 10 Units of IBM at 99.00 Price");
    EXPECT_EQ(c.before->text(), "Before this trade 6 units of IBM were bought.");
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  // The Close button ends the dialog with IDOK, and no message was shown along the way.
  EXPECT_EQ(nResult, prompt::IDOK);
  EXPECT_EQ(EngineTrades(kPosition).size(), 2u);
  EXPECT_TRUE(app_.Texts().empty());
}

TEST_F(TradeDialog, TheQuantityBoxShowsTheLargestCountItTakesWhole) {
  AddPosition(kPosition, {});
  Run("IBM", [&](TradeControls& c) {
    c.TypeQuantity(QString::number(INT_MAX));
    EXPECT_EQ(c.quantity->Text(), "2147483647");
    std::string why;
    EXPECT_TRUE(numberbox::ShowsWhole(c.quantity, c.quantity->Text(), why)) << why;
    // The box must also show the negative count whole, since a negative quantity stands for the
    // opposite side.
    EXPECT_TRUE(numberbox::ShowsWhole(c.quantity, QString::number(-INT_MAX), why)) << "as a sale: " << why;
    c.TypeQuantity("0");
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
}

TEST_F(TradeDialog, ANegativeQuantityIsTheOppositeSide) {
  AddPosition(kPosition, {});
  Run("IBM", [&](TradeControls& c) {
    // "-" alone is no integer yet: type the number, then its sign in front.
    c.TypeQuantity("5");
    // Home puts the cursor before the 5, so the minus is prepended and the text reads -5.
    QTest::keyClick(c.quantity, Qt::Key_Home);
    QTest::keyClicks(c.quantity, "-");
    EXPECT_EQ(c.quantity->Text(), "-5");
    EXPECT_EQ(c.before->text(), "Before this trade 0 units of IBM were bought.");
    EXPECT_EQ(c.after->text(), "After this trade 5 units of IBM will be sold.");
    QTest::mouseClick(c.transmit, Qt::LeftButton);
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  const std::vector<tagTRADE> trades = EngineTrades(kPosition);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].nUnits, 5);
  EXPECT_EQ(trades[0].bIsBuy, 0) << "-5 with Buy is a sale of 5";
  EXPECT_EQ(trades[0].dPrice, 101.5);
}

TEST_F(TradeDialog, EditingATradeShowsTheHoldingWithoutItAndWritesTheEditedTrade) {
  // Newest first, row 0 is the 5-unit buy made one minute later, and row 1 is the 10-unit buy.
  AddPosition(kPosition, {Buy(u"IBM", 10, 100.0, kT1), Buy(u"IBM", 5, 101.0, kT1 + 60)});
  Run("IBM", [&](TradeControls& c) {
    ASSERT_EQ(c.trades->model()->rowCount(), 2);
    c.ClickItem(1);  // the older trade, of 10
    ASSERT_TRUE(c.edit->isEnabled());
    OnNextDialog([&](TradeControls& e) {
      EXPECT_EQ(e.dialog.windowTitle(), "Edit Trade for Covered");
      EXPECT_FALSE(e.trades->isVisible());
      EXPECT_FALSE(e.transmit->isVisible());
      EXPECT_EQ(e.ok->text(), "OK");
      EXPECT_EQ(e.cancel->text(), "Cancel");
      EXPECT_EQ(e.quantity->Text(), "10");
      EXPECT_EQ(e.price->text(), "100.00");
      EXPECT_EQ(e.before->text(), "Before this trade 5 units of IBM were bought.");
      EXPECT_EQ(e.after->text(), "After this trade 15 units of IBM will be bought.");
      // With the edited trade left out, the holding is 5, so 12 units make 5 + 12 = 17.
      e.TypeQuantity("12");
      EXPECT_EQ(e.after->text(), "After this trade 17 units of IBM will be bought.");
      QTest::keyClick(e.price, Qt::Key_Return);  // OK is the compact form's default button
      EXPECT_FALSE(e.dialog.isVisible());
    });
    QTest::mouseClick(c.edit, Qt::LeftButton);
    EXPECT_TRUE(c.Item(1).contains(" Buy 12 Units of IBM at 100.00 Price")) << c.Item(1).toStdString();
  });
  const std::vector<tagTRADE> trades = EngineTrades(kPosition);
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[0].nUnits, 12);
  EXPECT_EQ(trades[0].dPrice, 100.0);
  // The edited trade keeps its place in the engine's order, first and before the 5-unit buy.
  EXPECT_GT(trades[0].tTime, kT1) << "an edited timed trade is stamped now";
  EXPECT_EQ(trades[1], Buy(u"IBM", 5, 101.0, kT1 + 60));
}

TEST_F(TradeDialog, RemovingTheTwoNewestOfFiveLeavesThreeWithTheFirstRemovedPlaceSelected) {
  std::vector<tagTRADE> five;
  // Trade i buys i + 1 units at 100 + i, one minute apart. Rows 0 and 1 are therefore the 5- and
  // 4-unit buys, and after the removal row 0 is the 3-unit buy at 102.
  for (int i = 0; i < 5; ++i) five.push_back(Buy(u"IBM", i + 1, 100.0 + i, kT1 + i * 60));
  AddPosition(kPosition, five);
  Run("IBM", [&](TradeControls& c) {
    c.ClickItem(0);
    c.ClickItem(1, Qt::ControlModifier);
    EXPECT_FALSE(c.edit->isEnabled()) << "Edit takes exactly one trade";
    ASSERT_TRUE(c.remove->isEnabled());
    QTest::mouseClick(c.remove, Qt::LeftButton);
    ASSERT_EQ(c.trades->model()->rowCount(), 3);
    EXPECT_EQ(c.SelectedRows(), std::vector<int>{0});
    EXPECT_TRUE(c.Item(0).contains(" Buy 3 Units of IBM at 102.00 Price")) << c.Item(0).toStdString();
    EXPECT_TRUE(c.edit->isEnabled());
  });
  // The removal drops exactly the last two trades in the engine's order and keeps the first three
  // unchanged.
  EXPECT_EQ(EngineTrades(kPosition), std::vector<tagTRADE>(five.begin(), five.begin() + 3));
}

TEST_F(TradeDialog, BadInputIsRefusedWithItsMessageOnItsControlAndTheEngineUnchanged) {
  struct Case {
    const char* what;
    const char* symbol;                             // preselected
    std::function<void(TradeControls&)> enter;      // what the user typed
    const char* message;                            // the last message shown, or null for none
    // A function rather than a pointer, because the controls exist only once the dialog for that
    // case is open.
    QWidget* (*focus)(TradeControls&);                 // where the focus is afterwards
  };
  const Case cases[] = {
      {"quantity 0", "IBM", [](TradeControls& c) { c.TypeQuantity("0"); }, nullptr, [](TradeControls& t) -> QWidget* { return t.quantity; }},
      {"quantity 0 past a refused price", "IBM",
       [](TradeControls& c) {
         c.TypeQuantity("4");
         c.TypePrice("abc");
         c.TypeQuantity("0");  // read back: the price is refused, so Transmit is not updated
         c.TypePrice("100");
       },
       CNewTradeDlg::kUnitsZero, [](TradeControls& t) -> QWidget* { return t.quantity; }},
      {"price abc", "IBM",
       [](TradeControls& c) {
         c.TypeQuantity("4");
         c.TypePrice("abc");
       },
       "Please enter a number.", [](TradeControls& t) -> QWidget* { return t.price; }},
      {"price 0", "IBM",
       [](TradeControls& c) {
         c.TypeQuantity("4");
         c.TypePrice("0");
       },
       "Price must be more than zero. Please enter valid price.", [](TradeControls& t) -> QWidget* { return t.price; }},
      {"no symbol", "",
       [](TradeControls& c) {
         c.TypeQuantity("4");
         c.TypePrice("100");
       },
       CNewTradeDlg::kNoSymbol, [](TradeControls& t) -> QWidget* { return t.symbol; }},
      {"a lone minus", "IBM", [](TradeControls& c) { c.TypeQuantity("-"); }, "Please enter an integer.",
       [](TradeControls& t) -> QWidget* { return t.quantity; }},
      {"the one negative int without a positive size", "IBM",
       [](TradeControls& c) {
         // A plain 2147483648 is no int, and the minus then makes INT_MIN, whose size has no
         // positive int. The sign is typed last, as in the negative-quantity test.
         c.TypeQuantity("2147483648");
         QTest::keyClick(c.quantity, Qt::Key_Home);
         QTest::keyClicks(c.quantity, "-");
       },
       "Please enter an integer.", [](TradeControls& t) -> QWidget* { return t.quantity; }},
  };
  AddPosition(kPosition, {Buy(u"IBM", 10, 99.0, kT1)});
  const std::vector<tagTRADE> before = EngineTrades(kPosition);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken per case, because the prompt's texts pile up across all the cases in this test.
    const std::size_t shownBefore = app_.Texts().size();
    Run(c.symbol, [&](TradeControls& controls) {
      c.enter(controls);
      // Transmit, by a click while it is enabled, else by Enter on the default button.
      if (controls.transmit->isEnabled()) {
        QTest::mouseClick(controls.transmit, Qt::LeftButton);
      } else {
        // Enter goes to the focused control, so the dialog's default button acts as it would for a
        // user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      }
      EXPECT_TRUE(controls.dialog.isVisible());
      const std::vector<std::string> texts = app_.Texts();
      if (c.message == nullptr) {
        EXPECT_EQ(texts.size(), shownBefore);
      } else {
        ASSERT_GT(texts.size(), shownBefore);
        EXPECT_EQ(texts.back(), c.message);
      }
      QWidget* pFocus = c.focus(controls);
      EXPECT_TRUE(TradeControls::HasFocus(pFocus)) << "focus on " << pFocus->objectName().toStdString();
      EXPECT_EQ(EngineTrades(kPosition), before);
      EXPECT_EQ(controls.trades->model()->rowCount(), 1);
    });
    EXPECT_EQ(EngineTrades(kPosition), before) << "closed with Escape, nothing was written";
  }
}

// A holding counts its units in an int. At the count (2147483647 units of IBM) every change that
// would take it further is refused with its message and the engine keeps its trades: a new trade
// transmitted, an edit confirmed with OK, and the removal of a sale that consumed part of the buys.
TEST_F(TradeDialog, AChangePastTheLargestCountIsRefusedWithItsMessageAndTheEngineUnchanged) {
  // 2147483637 bought, 10 sold and 20 bought give 2147483637 − 10 + 20 = 2147483647, the largest
  // int.
  const std::vector<tagTRADE> kFull{Buy(u"IBM", 2147483647 - 10, 99.0, kT1), Sell(u"IBM", 10, 100.5, kT1 + 60),
                                    Buy(u"IBM", 20, 101.0, kT1 + 120)};
  AddPosition(kPosition, kFull);
  const std::string kMessage = "A position can hold at most 2147483647 units of one symbol. Please enter fewer units.";
  auto expectUnchanged = [&] {
    EXPECT_EQ(EngineTrades(kPosition), kFull);
    CHolding holding;
    ASSERT_TRUE(doc_->GetHolding(kPosition, "IBM", holding));
    EXPECT_EQ(holding.GetTotalUnits(), 2147483647);
  };
  const int nResult = Run("IBM", [&](TradeControls& c) {
    EXPECT_EQ(c.before->text().toStdString(), "Before this trade 2147483647 units of IBM were bought.");
    c.TypeQuantity("5");
    EXPECT_EQ(c.after->text().toStdString(), "After this trade 2147483652 units of IBM will be bought.")
        << "the count the trade would make, not one held at the largest";
    QTest::keyClick(c.quantity, Qt::Key_Return);  // Transmit is the default button
    ASSERT_EQ(app_.Texts().size(), 1u);
    EXPECT_EQ(app_.Texts().back(), kMessage);
    EXPECT_TRUE(TradeControls::HasFocus(c.quantity));
    EXPECT_EQ(c.trades->model()->rowCount(), 3);
    expectUnchanged();

    c.ClickItem(0);  // the newest trade, the buy of 20
    OnNextDialog([&](TradeControls& e) {
      // Raising the buy of 20 to 21 would make the holding 2147483648, one past the largest int.
      e.TypeQuantity("21");
      QTest::mouseClick(e.ok, Qt::LeftButton);
      EXPECT_TRUE(e.dialog.isVisible()) << "the edit stays open on its quantity";
      ASSERT_EQ(app_.Texts().size(), 2u);
      EXPECT_EQ(app_.Texts().back(), kMessage);
    });
    QTest::mouseClick(c.edit, Qt::LeftButton);
    EXPECT_TRUE(c.Item(0).contains(" Buy 20 Units of IBM at 101.00 Price")) << c.Item(0).toStdString();
    expectUnchanged();

    c.ClickItem(1);  // the sale: without it the buys add up to 2147483657
    QTest::mouseClick(c.remove, Qt::LeftButton);
    // Each refusal adds one message, so the third one brings the count to 3.
    ASSERT_EQ(app_.Texts().size(), 3u);
    EXPECT_EQ(app_.Texts().back(), kMessage);
    EXPECT_EQ(c.trades->model()->rowCount(), 3) << "the list shows what the engine holds";
    expectUnchanged();
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  EXPECT_EQ(nResult, prompt::IDOK);
  expectUnchanged();
  EXPECT_EQ(app_.Texts().size(), 3u);
}

TEST_F(TradeDialog, AfterARefusedWriteTheListIsTheEnginesAndLaterWritesGoThrough) {
  AddPosition(kPosition, {Buy(u"IBM", 10, 99.0, kT1)});
  Run("IBM", [&](TradeControls& c) {
    // Another program drops the position while the dialog is open.
    ASSERT_TRUE(doc_->RemovePositionByName(kPosition));
    c.TypeQuantity("2");
    QTest::mouseClick(c.transmit, Qt::LeftButton);
    ASSERT_FALSE(app_.Texts().empty());
    EXPECT_EQ(app_.Texts().back(), CNewTradeDlg::kInsertFailed);
    EXPECT_TRUE(c.dialog.isVisible());
    // After the failed write the list is reloaded from the engine, which now has no such position.
    EXPECT_EQ(c.trades->model()->rowCount(), 0) << "the list shows what the engine holds";

    // The quantity 2 is still typed, so the next Transmit writes it and shows no new message.
    ASSERT_TRUE(doc_->AddPositionByName(kPosition, 0));
    QTest::mouseClick(c.transmit, Qt::LeftButton);
    EXPECT_EQ(app_.Texts().size(), 1u);
    EXPECT_EQ(c.trades->model()->rowCount(), 1);
  });
  const std::vector<tagTRADE> trades = EngineTrades(kPosition);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].nUnits, 2);
}

TEST_F(TradeDialog, EditingATradeOfASymbolNoLongerListedKeepsItsSymbol) {
  // The dialog opens for IBM. Row 0, the newest, is the XYZ sale, whose symbol the document does
  // not list.
  AddPosition(kPosition, {Buy(u"IBM", 1, 100.0, kT1), Sell(u"XYZ 0615C50", 3, 2.5, kT1 + 60)});
  Run("IBM", [&](TradeControls& c) {
    c.ClickItem(0);
    OnNextDialog([&](TradeControls& e) {
      EXPECT_EQ(e.symbol->currentText(), "XYZ 0615C50");
      EXPECT_EQ(e.before->text(), "Before this trade 0 units of XYZ 0615C50 were bought.");
      EXPECT_EQ(e.after->text(), "After this trade 3 units of XYZ 0615C50 will be sold.");
      // Choosing the asset instead: the edited trade is no part of the asset's holding.
      TradeControls::Choose(e.symbol, "IBM");
      EXPECT_EQ(e.before->text().toStdString(), "Before this trade 1 units of IBM were bought.");
      TradeControls::Choose(e.symbol, "XYZ 0615C50");
      // The typed price replaces the default 0.00. Otherwise that zero would be refused, as in the
      // price 0 case.
      EXPECT_EQ(e.price->text(), "0.00") << "a symbol change shows its default price; this one has no quote";
      e.TypePrice("2.75");
      QTest::mouseClick(e.ok, Qt::LeftButton);
      EXPECT_FALSE(e.dialog.isVisible());
    });
    QTest::mouseClick(c.edit, Qt::LeftButton);
  });
  const std::vector<tagTRADE> trades = EngineTrades(kPosition);
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[1].strSymbol, u"XYZ 0615C50");
  EXPECT_EQ(trades[1].dPrice, 2.75);
  EXPECT_EQ(trades[1].nUnits, 3);
  EXPECT_EQ(trades[1].bIsBuy, 0);
}

TEST_F(TradeDialog, AnUntimedTradeIsListedGreyWithoutATimeUntilTheFirstWriteStampsIt) {
  // The untimed trade has time 0. It is listed after the timed one, and its text starts with a
  // space where the time would be.
  AddPosition(kPosition, {Buy(u"IBM", 1, 100.0, 0), Buy(u"IBM", 2, 101.0, kT1)});
  Run("IBM", [&](TradeControls& c) {
    ASSERT_EQ(c.trades->model()->rowCount(), 2);
    EXPECT_EQ(c.Item(1), " Buy 1 Units of IBM at 100.00 Price");
    const QModelIndex untimed = c.trades->model()->index(1, 0);
    EXPECT_EQ(untimed.data(Qt::ForegroundRole).value<QColor>(),
              QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    // A timed trade has no foreground colour of its own, so it uses the view's default.
    EXPECT_FALSE(c.trades->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  const std::vector<tagTRADE> trades = EngineTrades(kPosition);
  ASSERT_EQ(trades.size(), 2u);
  // trades[0] is the untimed buy, which the write on closing stamps with a time.
  EXPECT_NE(trades[0].tTime, 0) << "closing writes the list, untimed trades stamped";
  EXPECT_EQ(trades[1].tTime, kT1);
}

TEST_F(TradeDialog, EnterOnATradeEditsItAndTransmitsNothing) {
  AddPosition(kPosition, {Buy(u"IBM", 10, 99.0, kT1)});
  Run("IBM", [&](TradeControls& c) {
    c.TypeQuantity("4");
    ASSERT_TRUE(c.transmit->isEnabled());
    // Transmit is enabled by the quantity 4, yet Enter on the selected trade must open the edit
    // instead.
    c.ClickItem(0);
    bool bEdited = false;
    OnNextDialog([&](TradeControls& e) {
      bEdited = e.dialog.windowTitle() == "Edit Trade for Covered";
      // Escape cancels the edit, so nothing is written and the list keeps its one trade.
      QTest::keyClick(&e.dialog, Qt::Key_Escape);
    });
    QTest::keyClick(c.trades, Qt::Key_Return);
    EXPECT_TRUE(bEdited);
    EXPECT_EQ(c.trades->model()->rowCount(), 1);
  });
  EXPECT_EQ(EngineTrades(kPosition), std::vector<tagTRADE>{Buy(u"IBM", 10, 99.0, kT1)});
}

TEST_F(TradeDialog, TheSymbolListIsFilledAgainEachTimeItDropsDown) {
  AddPosition(kPosition, {});
  Run("IBM", [&](TradeControls& c) {
    // At first only the document's asset, IBM, is offered.
    ASSERT_EQ(c.symbol->count(), 1);
    // The document's asset changes while the dialog is open.
    ASSERT_EQ(doc_->Engine()->SetAsset(u"MSFT", RES_DAILY, 1, 1.0), 1);
    // Opening the popup refills the list from the document, which now has MSFT as its asset.
    QTest::mouseClick(c.symbol, Qt::LeftButton);
    QStringList items;
    for (int i = 0; i < c.symbol->count(); ++i) items << c.symbol->itemText(i);
    EXPECT_EQ(items, QStringList({"MSFT", "IBM"})) << "the document's symbols, and the chosen one kept";
    EXPECT_EQ(c.symbol->currentText(), "IBM");
    // The popup is closed by hand, so it does not stay open over the dialog when the test ends.
    c.symbol->hidePopup();
  });
}

TEST_F(TradeDialog, WithoutAPositionThereIsNoDialog) {
  // Both a null and an empty position name return -1 at once, without opening a modal dialog, so
  // RunModal is not used here.
  EXPECT_EQ(doc_->ShowTradeDialog(nullptr, "IBM"), -1);
  EXPECT_EQ(doc_->ShowTradeDialog("", "IBM"), -1);
}

}  // namespace
