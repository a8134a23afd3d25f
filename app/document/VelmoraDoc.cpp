// The document's construction and life cycle: a new document, its engine instance made and taken down.

#include "app/document/VelmoraDoc.h"

CVelmoraDoc::CVelmoraDoc(std::shared_ptr<IEngineProvider> pProvider, std::unique_ptr<IDrainTimer> pTimer)
    : m_eventProxy(this, std::move(pTimer)), m_pProvider(std::move(pProvider)) {
  LoadProfileSettings();
}

// The base class can no longer reach this class's DeleteContents, so the instance goes down here.
CVelmoraDoc::~CVelmoraDoc() { CVelmoraDoc::DeleteContents(); }

bool CVelmoraDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  if (!CreateEngine()) return false;
  for (int nKind = COLUMN_KIND_ASSET; nKind <= COLUMN_KIND_POSITION; ++nKind) {
    StringArray columns;
    // A stored list that holds no name (nothing closed by a bar) counts as no list.
    if (!LoadDefaultColumns(nKind, columns) || columns.empty()) {
      GetColumnNames(nKind, columns, true);
      const auto nCount = static_cast<std::size_t>(kDefaultColumnCounts[nKind - 1]);
      if (columns.size() > nCount) columns.resize(nCount);
    }
    SetColumns(nKind, columns);
  }
  SetDecimalDigits(kNewDocumentDecimalDigits);
  if (IsEmbedded()) return true;
  return ShowFormatSymbolSheet(FSP_SYMBOL, nullptr);
}

void CVelmoraDoc::DeleteContents() {
  if (!m_pEngine) return;
  m_pEngine->SetEventSink(nullptr);
  m_pEngine->ReleaseDataSource();
  m_pEngine.reset();
}

bool CVelmoraDoc::CreateEngine() {
  if (m_pEngine || !m_pProvider) return false;
  m_pEngine = m_pProvider->CreateInstance();
  if (!m_pEngine) return false;
  m_pEngine->SetEventSink(&m_eventProxy);
  const std::u16string name = m_pProvider->DataSourceName();
  m_pEngine->SelectDataSource(name.c_str());
  return true;
}
