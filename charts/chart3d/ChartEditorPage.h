#pragma once
// CChartEditorPage: the "Visual Settings" page of a 3D chart's properties, on which the user edits
// the surface's look: its colour mode (one series colour, a colour range, or a palette of some steps,
// pale or strong) and its drawing mode (solid or wire frame). Choosing a mode takes effect in the
// view's settings at once; Apply puts them to the chart and writes them, Cancel restores the copy the
// settings last read or wrote.

#include <vector>

#include "uikit/dialog/PropertyPage.h"

class C3DChartVisualSettings;
class CColorPicker;
class CUpDownEdit;
class QComboBox;
class QRadioButton;

class CChartEditorPage : public CPropertyPage {
 public:
  static constexpr int kMinSteps = 1;
  static constexpr int kMaxSteps = 1000;

  explicit CChartEditorPage(C3DChartVisualSettings* settings);

  void DoDataExchange(CDataExchange* pDX) override;
  bool OnSetActive() override;
  bool OnApply() override;
  void OnCancel() override;

  // The controls, while the page is built (null before).
  QRadioButton* ColorModeButton(int mode) const;
  QRadioButton* DrawingModeButton(int mode) const;
  CColorPicker* SeriesPicker() const { return m_pSeries; }
  CColorPicker* RangeLowPicker() const { return m_pRangeLow; }
  CColorPicker* RangeHighPicker() const { return m_pRangeHigh; }
  QComboBox* StyleCombo() const { return m_pStyle; }
  CUpDownEdit* StepsEdit() const { return m_pSteps; }

 protected:
  void CreateControls() override;

 private:
  void OnColorModeClicked(int mode);
  void OnDrawingModeClicked(int mode);

  C3DChartVisualSettings* m_pSettings;
  std::vector<QRadioButton*> m_colorModes;
  std::vector<QRadioButton*> m_drawingModes;
  CColorPicker* m_pSeries = nullptr;
  CColorPicker* m_pRangeLow = nullptr;
  CColorPicker* m_pRangeHigh = nullptr;
  QComboBox* m_pStyle = nullptr;
  CUpDownEdit* m_pSteps = nullptr;
};
