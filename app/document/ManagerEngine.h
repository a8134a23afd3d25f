#pragma once
// The document's engine on the real engine: an instance made by an engine manager and reached through
// the instance's message stubs. Deleting the object has the manager destroy the instance.

#include <functional>
#include <memory>
#include <string>

#include "app/document/DocumentEngine.h"

class CEngineManager;
class CEngineInstance;

class CManagerEngineProvider : public IEngineProvider {
 public:
  // manager answers the engine manager to use (null: no engine); dataSourceName the name of the
  // application's data source.
  CManagerEngineProvider(std::function<CEngineManager*()> manager, std::function<std::u16string()> dataSourceName);

  std::unique_ptr<IDocumentEngine> CreateInstance() override;
  std::u16string DataSourceName() override;

 private:
  std::function<CEngineManager*()> m_manager;
  std::function<std::u16string()> m_dataSourceName;
};

// The process's engine manager (GetEngineManager) with the given data-source name.
std::unique_ptr<IEngineProvider> ProcessEngineProvider(std::function<std::u16string()> dataSourceName);
