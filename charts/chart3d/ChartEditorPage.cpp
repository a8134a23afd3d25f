// The "Visual Settings" page: the surface's colour mode, colours, palette and drawing mode.

#include "charts/chart3d/ChartEditorPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

#include "uikit/dialog/UpDownEdit.h"
#include "uikit/dialog/NumberBox.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/chart3d/ColorPicker.h"
#include "charts/colors/ColorRef.h"

namespace {

// The steps edit: digits only, a typed number kept as typed; the arrows stay within the range.
class CDigitsUpDownEdit final : public CUpDownEdit {
 public:
  // Every change the user types calls onEdited, which marks the page modified; text set by code
  // does not raise textEdited.
  explicit CDigitsUpDownEdit(std::function<void()> onEdited) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [onEdited] { onEdited(); });
  }
  // Any string of digits passes, even an empty one. The range is not checked here, so a typed
  // number outside it is kept as typed.
  QValidator::State validate(QString& input, int&) const override {
    for (const QChar c : input)
      if (!c.isDigit()) return QValidator::Invalid;
    return QValidator::Acceptable;
  }
};

// On save the picker's colour is stored into the COLORREF; on load the COLORREF is shown in the
// picker.
void DDX_Color(CDataExchange* pDX, CColorPicker* picker, COLORREF& colour) {
  if (pDX->m_bSaveAndValidate)
    colour = RefFromColor(picker->Color());
  else
    picker->SetColor(ColorFromRef(colour));
}

}  // namespace

CChartEditorPage::CChartEditorPage(C3DChartVisualSettings* settings)
    : CPropertyPage(QStringLiteral("Visual Settings")), m_pSettings(settings) {}

void CChartEditorPage::CreateControls() {
  // The button lists start empty each time the controls are built, so an index always maps to a
  // button of this build.
  m_colorModes.clear();
  m_drawingModes.clear();
  auto* page = new QVBoxLayout(this);

  auto* colorGroup = new QGroupBox(QStringLiteral("Color Mode"), this);
  auto* grid = new QGridLayout(colorGroup);
  const char* modeTexts[] = {"Series:", "Range:", "Palette:"};
  // Buttons are made in index order, so button i is colour mode i (0 series, 1 range, 2 palette,
  // as in ColorMode) and sits on row i of the grid.
  for (int mode = 0; mode < 3; ++mode) {
    auto* button = new QRadioButton(QString::fromUtf8(modeTexts[mode]), colorGroup);
    button->setObjectName(QStringLiteral("ColorMode%1").arg(1002 + mode));
    connect(button, &QRadioButton::clicked, this, [this, mode] { OnColorModeClicked(mode); });
    grid->addWidget(button, mode, 0);
    m_colorModes.push_back(button);
  }
  // A picker only marks the page modified when a colour is accepted; the colour reaches the
  // settings through DoDataExchange on save.
  const auto makePicker = [this, colorGroup](const char* name) {
    auto* picker = new CColorPicker(colorGroup);
    picker->setObjectName(QString::fromUtf8(name));
    picker->SetAcceptedHandler([this](const QColor&) { SetModified(); });
    return picker;
  };
  m_pSeries = makePicker("SeriesColor");
  m_pRangeLow = makePicker("RangeLowColor");
  m_pRangeHigh = makePicker("RangeHighColor");
  // The series picker shares the series row, and the low and high pickers sit side by side on the
  // range row.
  grid->addWidget(m_pSeries, 0, 1);
  grid->addWidget(m_pRangeLow, 1, 1);
  grid->addWidget(m_pRangeHigh, 1, 2);

  auto* palette = new QHBoxLayout;
  palette->addWidget(new QLabel(QStringLiteral("Style:"), colorGroup));
  m_pStyle = new QComboBox(colorGroup);
  m_pStyle->setObjectName(QStringLiteral("PaletteStyle"));
  // activated is raised only by a user's choice, so the list rebuilt in OnSetActive does not mark
  // the page modified.
  connect(m_pStyle, &QComboBox::activated, this, [this] { SetModified(); });
  palette->addWidget(m_pStyle);
  palette->addSpacing(12);
  palette->addWidget(new QLabel(QStringLiteral("Steps:"), colorGroup));
  m_pSteps = new CDigitsUpDownEdit([this] { SetModified(); });
  m_pSteps->setParent(colorGroup);
  m_pSteps->setObjectName(QStringLiteral("PaletteSteps"));
  // Digits only, as many as an int takes.
  FitNumberBox(m_pSteps, {QString::number(INT_MAX)});
  palette->addWidget(m_pSteps);
  palette->addStretch(1);
  // The palette row starts under the pickers and spans three columns; column 3 takes the spare
  // width.
  grid->addLayout(palette, 2, 1, 1, 3);
  grid->setColumnStretch(3, 1);
  page->addWidget(colorGroup);

  auto* drawingGroup = new QGroupBox(QStringLiteral("Drawing Mode"), this);
  auto* drawing = new QHBoxLayout(drawingGroup);
  const char* drawingTexts[] = {"Solid", "Wire Frame"};
  // Button i is drawing mode i: 0 solid, 1 wire frame, as in DrawingMode.
  for (int mode = 0; mode < 2; ++mode) {
    auto* button = new QRadioButton(QString::fromUtf8(drawingTexts[mode]), drawingGroup);
    button->setObjectName(QStringLiteral("DrawingMode%1").arg(1005 + mode));
    connect(button, &QRadioButton::clicked, this, [this, mode] { OnDrawingModeClicked(mode); });
    drawing->addWidget(button);
    m_drawingModes.push_back(button);
  }
  drawing->addStretch(1);
  page->addWidget(drawingGroup);
  page->addStretch(1);
}

// Null for any mode outside the list, including every mode before the controls are built.
QRadioButton* CChartEditorPage::ColorModeButton(int mode) const {
  return mode >= 0 && mode < static_cast<int>(m_colorModes.size()) ? m_colorModes[static_cast<std::size_t>(mode)]
                                                                   : nullptr;
}

QRadioButton* CChartEditorPage::DrawingModeButton(int mode) const {
  return mode >= 0 && mode < static_cast<int>(m_drawingModes.size())
             ? m_drawingModes[static_cast<std::size_t>(mode)]
             : nullptr;
}

void CChartEditorPage::DoDataExchange(CDataExchange* pDX) {
  // The page edits the settings' current values directly; the int copies are written back only
  // when saving.
  C3DChartVisualSettings::Values& values = m_pSettings->Current();
  // The radio exchange works on QAbstractButton pointers, so the lists are copied into that type.
  std::vector<QAbstractButton*> colorModes(m_colorModes.begin(), m_colorModes.end());
  std::vector<QAbstractButton*> drawingModes(m_drawingModes.begin(), m_drawingModes.end());
  int colorMode = values.colorMode;
  DDX_Radio(pDX, colorModes, colorMode);
  int style = values.paletteStyle;
  DDX_CBIndex(pDX, m_pStyle, style);
  // Colours are exchanged straight into the fields, in both directions.
  DDX_Color(pDX, m_pSeries, values.seriesColor);
  DDX_Color(pDX, m_pRangeLow, values.rangeLowColor);
  DDX_Color(pDX, m_pRangeHigh, values.rangeHighColor);
  int drawingMode = values.drawingMode;
  DDX_Radio(pDX, drawingModes, drawingMode);
  int steps = values.paletteSteps;
  DDX_Text(pDX, m_pSteps, steps);
  // When loading, the controls have been filled from the values and there is nothing to write
  // back.
  if (!pDX->m_bSaveAndValidate) return;
  // A group with no radio checked leaves its setting as it was.
  if (colorMode >= 0) values.colorMode = colorMode;
  // Style and steps are stored as the controls gave them, with no range check here.
  values.paletteStyle = style;
  if (drawingMode >= 0) values.drawingMode = drawingMode;
  values.paletteSteps = steps;
}

bool CChartEditorPage::OnSetActive() {
  CPropertyPage::OnSetActive();
  // The range bounds the arrows; a typed number passes through validate unchecked.
  m_pSteps->SetRange(kMinSteps, kMaxSteps);
  // The style list is rebuilt at each activation, before UpdateData(false) loads the controls, so
  // the combo holds its two items when the style index is selected.
  m_pStyle->clear();
  m_pStyle->addItem(QStringLiteral("Pale"));
  m_pStyle->addItem(QStringLiteral("Strong"));
  UpdateData(false);
  return true;
}

bool CChartEditorPage::OnApply() {
  CPropertyPage::OnApply();
  // Puts the settings to the chart's first series and the value bar, and writes them to the
  // registry.
  m_pSettings->Apply(true);
  return true;
}

// Returns to the copy last read or written, which also undoes mode clicks already stored in the
// settings.
void CChartEditorPage::OnCancel() { m_pSettings->Apply(false); }

void CChartEditorPage::OnColorModeClicked(int mode) {
  // The mode is stored in the settings at once, before any Apply, and only the clicked button is
  // left checked.
  m_pSettings->Current().colorMode = mode;
  for (int i = 0; i < static_cast<int>(m_colorModes.size()); ++i) m_colorModes[static_cast<std::size_t>(i)]->setChecked(i == mode);
  SetModified();
}

void CChartEditorPage::OnDrawingModeClicked(int mode) {
  // As for colour modes: stored at once, and only the clicked button stays checked.
  m_pSettings->Current().drawingMode = mode;
  for (int i = 0; i < static_cast<int>(m_drawingModes.size()); ++i)
    m_drawingModes[static_cast<std::size_t>(i)]->setChecked(i == mode);
  SetModified();
}
