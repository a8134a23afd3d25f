// The "Format Models" dialog: its controls, the model lists exchanged with the document, Apply and Inputs.

#include "app/columndialogs/FormatModelDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "app/columndialogs/HelpCommand.h"
#include "app/columndialogs/PageInput.h"
#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/FieldValueList.h"

namespace {

// A drop-down list that reports when its list closes, as the user leaves it with or without a pick.
class CCloseUpComboBox final : public QComboBox {
 public:
  CCloseUpComboBox(QWidget* pParent, std::function<void()> onCloseUp)
      : QComboBox(pParent), m_onCloseUp(std::move(onCloseUp)) {}

  void hidePopup() override {
    // The base closes the list first, so the handler sees the entry the list closed on.
    QComboBox::hidePopup();
    m_onCloseUp();
  }

 private:
  std::function<void()> m_onCloseUp;
};

// Indexed by model number, like the lists, the Inputs buttons and the names.
constexpr const char* kModelLabels[] = {"Pricing Model", "Volatility Model", "Bid/Ask Model"};
constexpr const char* kListNames[] = {"PricingModel", "VolatilityModel", "BidAskModel"};

// Selects the first entry, searching from the second and wrapping, that begins with the text (case
// ignored); nothing when none does.
void SelectByPrefix(QComboBox* pList, const QString& text) {
  const int nCount = pList->count();
  // With three entries the search visits 1, 2 and then 0; an empty list runs no step and selects
  // nothing.
  for (int nStep = 0; nStep < nCount; ++nStep) {
    const int nIndex = (1 + nStep) % nCount;
    if (pList->itemText(nIndex).startsWith(text, Qt::CaseInsensitive)) {
      pList->setCurrentIndex(nIndex);
      return;
    }
  }
}

}  // namespace

CFormatModelDlg::CFormatModelDlg(CVelmoraDoc* pDoc, QWidget* pParent) : CDialog(pParent), m_pDoc(pDoc) {
  setWindowTitle(QStringLiteral("Format Models"));
  CreateControls();
}

void CFormatModelDlg::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(12, 12, 12, 12);
  pLayout->setSpacing(10);
  auto* pIntro = new QLabel(QStringLiteral("The Chainscope indicator columns will use the Pricing, Volatility, and "
                                           "Bid/Ask models you can choose here."),
                            this);
  pIntro->setWordWrap(true);
  pLayout->addWidget(pIntro);

  auto* pGrid = new QGridLayout;
  pGrid->setHorizontalSpacing(10);
  pGrid->setColumnStretch(1, 1);
  for (int nModel = 0; nModel < kModelCount; ++nModel) {
    const auto nSlot = static_cast<std::size_t>(nModel);
    // Each list reports its close to OnCloseUp with its own model number, captured by value.
    auto* pList = new CCloseUpComboBox(this, [this, nModel] { OnCloseUp(nModel); });
    pList->setObjectName(QString::fromLatin1(kListNames[nSlot]));
    pList->setMinimumWidth(200);
    auto* pLabel = new QLabel(QString::fromLatin1(kModelLabels[nSlot]), this);
    pLabel->setBuddy(pList);
    auto* pInputs = new QPushButton(QStringLiteral("Inputs..."), this);
    // The button's name is the list's name plus "Inputs", as in "PricingModelInputs".
    pInputs->setObjectName(QString::fromLatin1(kListNames[nSlot]) + QStringLiteral("Inputs"));
    // Not a default button, so Enter doesn't open the inputs.
    pInputs->setAutoDefault(false);
    pGrid->addWidget(pLabel, nModel, 0);
    pGrid->addWidget(pList, nModel, 1);
    pGrid->addWidget(pInputs, nModel, 2);
    m_lists[nSlot] = pList;
    m_inputButtons[nSlot] = pInputs;
    // A pick with the keyboard on the closed list is a choice too.
    connect(pList, &QComboBox::activated, this, [this, nModel] { OnCloseUp(nModel); });
    connect(pInputs, &QPushButton::clicked, this, [this, nModel] { OnInputs(nModel); });
  }
  pLayout->addLayout(pGrid);

  auto* pLine = new QFrame(this);
  pLine->setFrameShape(QFrame::HLine);
  pLine->setFrameShadow(QFrame::Sunken);
  pLayout->addWidget(pLine);

  auto* pButtons = new QHBoxLayout;
  pButtons->addStretch(1);
  auto* pOk = new QPushButton(QStringLiteral("OK"), this);
  pOk->setDefault(true);
  auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_pApply = new QPushButton(QStringLiteral("Apply"), this);
  // Apply starts disabled, and a choice in any list enables it.
  m_pApply->setEnabled(false);
  auto* pHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* pButton : {pOk, pCancel, m_pApply, pHelp}) {
    // Every button except OK has auto-default off, so Enter presses OK.
    if (pButton != pOk) pButton->setAutoDefault(false);
    pButton->setMinimumWidth(80);
    pButtons->addWidget(pButton);
  }
  pLayout->addLayout(pButtons);

  connect(pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(pHelp, &QPushButton::clicked, this, [this] { OnHelp(); });
}

void CFormatModelDlg::DoDataExchange(CDataExchange* pDX) {
  if (pDX->m_bSaveAndValidate) {
    // Saving reads the three lists' texts into m_names and hands all three to the document
    // together, in model order.
    for (int nModel = 0; nModel < kModelCount; ++nModel) DDX_CBString(pDX, ModelList(nModel), m_names[static_cast<std::size_t>(nModel)]);
    if (m_pDoc != nullptr) m_pDoc->SetModels(m_names[0].c_str(), m_names[1].c_str(), m_names[2].c_str());
  } else {
    for (int nModel = 0; nModel < kModelCount; ++nModel) {
      QComboBox* pList = ModelList(nModel);
      pDX->PrepareCtrl(pList);
      StringArray choices;
      std::string& current = m_names[static_cast<std::size_t>(nModel)];
      // The list is emptied first, so a missing document, or a model whose choices the document
      // can't give, leaves it empty.
      pList->clear();
      // current goes to GetModelChoices together with the choices, and afterwards the entry whose
      // text begins with it is selected.
      if (m_pDoc == nullptr || !m_pDoc->GetModelChoices(nModel, choices, current)) continue;
      for (const std::string& choice : choices) pList->addItem(QString::fromStdString(choice));
      SelectByPrefix(pList, QString::fromStdString(current));
    }
  }
  // Every exchange, in either direction, leaves Apply disabled until the next choice.
  m_pApply->setEnabled(false);
}

bool CFormatModelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Sets each Inputs button from its list's current model; because OnCloseUp enables Apply, Apply
  // is disabled again below.
  for (int nModel = 0; nModel < kModelCount; ++nModel) OnCloseUp(nModel);
  m_pApply->setEnabled(false);
  return true;
}

void CFormatModelDlg::OnCloseUp(int nModel) {
  CFieldValueList inputs;
  const std::string name = ModelList(nModel)->currentText().toStdString();
  // Inputs is enabled only when the document gives the model a non-empty inputs list, and without
  // a document it stays off.
  const bool bHasInputs =
      m_pDoc != nullptr && m_pDoc->GetColumnInputs(COLUMN_KIND_OPTION, name.c_str(), inputs) && !inputs.IsEmpty();
  InputsButton(nModel)->setEnabled(bHasInputs);
  // Any close of a list enables Apply, even when no new entry was picked.
  m_pApply->setEnabled(true);
}

void CFormatModelDlg::OnInputs(int nModel) {
  if (m_pDoc == nullptr) return;
  // The sheet is for the model now shown in the list, which may not yet have been handed to the
  // document by Apply.
  RunColumnInputsSheet(QStringLiteral("Model Inputs"), ModelList(nModel)->currentText().toStdString(),
                       COLUMN_KIND_OPTION, m_pDoc);
}

// Runs the saving exchange, which gives the lists' names to the document and disables Apply.
void CFormatModelDlg::OnApply() { UpdateData(true); }

void CFormatModelDlg::OnHelp() { SendHelpCommand(); }
