// The colour pop-up: the default colour, the palette, the recent colours and "More Colors...".

#include "charts/colors/ColorCellPopup.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "charts/colors/ColorRef.h"
#include "charts/colors/ColorNames.h"

namespace {

// Swatches per grid row: with 40 palette colours this gives 5 rows of 8.
constexpr int kColumns = 8;
// Side of each swatch pixmap in pixels; the outline is drawn inside it.
constexpr int kSwatch = 16;

// A function-local static made on first use: one deque shared by every pop-up, newest at the
// front.
std::deque<std::uint32_t>& Recent() {
  static std::deque<std::uint32_t> recent;
  return recent;
}

// The default "More Colors..." dialog until SetColorDialog replaces it. It is parented to the
// active window, and an invalid colour from QColorDialog means the user cancelled.
CColorCellPopup::ColorDialog& Dialog() {
  static CColorCellPopup::ColorDialog dialog = [](std::uint32_t crCurrent, std::uint32_t& crChosen) {
    QWidget* pParent = QApplication::activeWindow();
    const QColor colour = QColorDialog::getColor(ColorFromRef(crCurrent), pParent, QStringLiteral("More Colors"));
    if (!colour.isValid()) return false;
    crChosen = RefFromColor(colour);
    return true;
  };
  return dialog;
}

QIcon SwatchIcon(std::uint32_t crColor) {
  QPixmap pixmap(kSwatch, kSwatch);
  pixmap.fill(ColorFromRef(crColor));
  QPainter painter(&pixmap);
  painter.setPen(QColor(128, 128, 128));
  // A grey one-pixel outline on the pixmap's edge keeps pale swatches such as white visible on the
  // button.
  painter.drawRect(0, 0, kSwatch - 1, kSwatch - 1);
  return QIcon(pixmap);
}

}  // namespace

CColorCellPopup::CColorCellPopup(std::uint32_t crCurrent, Chosen onChosen, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_crCurrent(crCurrent), m_onChosen(std::move(onChosen)) {
  // With WA_DeleteOnClose, every close() also schedules the pop-up's deletion, so a closed pop-up
  // is never reused. Qt::Popup closes it on a click outside.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(4, 4, 4, 4);
  pLayout->setSpacing(4);

  auto* pDefault = new QPushButton(SwatchIcon(kDefaultColor), QStringLiteral("Default"), this);
  pDefault->setObjectName(QStringLiteral("default"));
  QObject::connect(pDefault, &QPushButton::clicked, this, [this] { Choose(kDefaultColor); });
  pLayout->addWidget(pDefault);

  const auto addSwatches = [this](QGridLayout* pGrid, const std::vector<std::uint32_t>& colours) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      auto* pButton = new QToolButton(this);
      pButton->setIcon(SwatchIcon(colours[i]));
      pButton->setToolTip(ColorName(colours[i]));
      pButton->setAutoRaise(true);
      const std::uint32_t crColor = colours[i];
      QObject::connect(pButton, &QToolButton::clicked, this, [this, crColor] { Choose(crColor); });
      // Row-major placement: index 9 goes to row 1, column 1.
      pGrid->addWidget(pButton, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
    }
  };
  auto* pPalette = new QGridLayout;
  pPalette->setSpacing(1);
  std::vector<std::uint32_t> palette;
  for (const NamedColor& named : PaletteColors()) palette.push_back(named.crColor);
  addSwatches(pPalette, palette);
  pLayout->addLayout(pPalette);

  if (!Recent().empty()) {
    auto* pRecent = new QGridLayout;
    pRecent->setSpacing(1);
    // The deque is copied into a vector because addSwatches takes a vector.
    addSwatches(pRecent, std::vector<std::uint32_t>(Recent().begin(), Recent().end()));
    pLayout->addWidget(new QLabel(QStringLiteral("Recent colors"), this));
    pLayout->addLayout(pRecent);
  }

  auto* pMore = new QPushButton(QStringLiteral("More Colors..."), this);
  pMore->setObjectName(QStringLiteral("more"));
  QObject::connect(pMore, &QPushButton::clicked, this, [this] { ChooseMore(); });
  pLayout->addWidget(pMore);
}

void CColorCellPopup::Open(const QRect& cellOnScreen) {
  // adjustSize comes first so that width() and height() hold the laid-out size the placement below
  // uses.
  adjustSize();
  QPoint at = cellOnScreen.bottomLeft() + QPoint(0, 1);
  if (const QScreen* pScreen = QApplication::screenAt(cellOnScreen.center())) {
    const QRect screen = pScreen->availableGeometry();
    // The clamp keeps the right edge on the screen. The max keeps the upper bound from falling
    // below the left edge when the pop-up is wider than the screen; it then sits at the left edge.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - width())));
    // When it would run past the bottom it opens above the cell instead: with the screen's bottom
    // at 1079, the cell's bottom at 1000 and a height of 200, 1001 + 200 > 1079, so y becomes the
    // cell's top minus 200.
    if (at.y() + height() > screen.bottom()) at.setY(cellOnScreen.top() - height());
  }
  move(at);
  show();
  setFocus();
}

void CColorCellPopup::Choose(std::uint32_t crColor) {
  const bool bChanged = crColor != m_crCurrent;
  // The callback is copied before close(), so it runs from a local copy while the pop-up is being
  // closed. An unchanged colour still closes the pop-up but calls nothing.
  Chosen onChosen = m_onChosen;
  close();
  if (bChanged && onChosen) onChosen(crColor);
}

void CColorCellPopup::ChooseMore() {
  std::uint32_t crChosen = m_crCurrent;
  // The pop-up is hidden while the dialog runs. A cancel closes it without any callback.
  hide();
  if (!Dialog()(m_crCurrent, crChosen)) {
    close();
    return;
  }
  // A colour from the dialog joins the recent list even when it equals the current colour or is
  // already listed.
  AddRecentColor(crChosen);
  Choose(crChosen);
}

void CColorCellPopup::SetColorDialog(ColorDialog dialog) { Dialog() = std::move(dialog); }

const std::deque<std::uint32_t>& CColorCellPopup::RecentColors() { return Recent(); }

void CColorCellPopup::AddRecentColor(std::uint32_t crColor) {
  // The oldest colour at the back is dropped once kMaxRecent are held, so the list never exceeds
  // eight.
  if (Recent().size() >= kMaxRecent) Recent().pop_back();
  Recent().push_front(crColor);
}
