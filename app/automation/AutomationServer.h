#pragma once
// Velmora's automation service on the session bus: the bus name com.korvane.Velmora, the factory
// object that makes hidden documents, and one object per such document (CAutomatedDocument). The
// objects introspect as the interface description in resources/automation.
//
// A hidden start (-Automation, -Embedding) serves nothing else: it ends when its last document made
// over the bus is closed, or when it loses the bus. A visible start that loses the bus closes the
// documents nobody can reach any more and goes on.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

class CAutomatedDocument;
class CVelmoraDoc;

class CAutomationServer : public QDBusVirtualObject {
 public:
  CAutomationServer();
  ~CAutomationServer() override;

  // Claims the bus name on the session bus and serves the objects; false with why (no session bus,
  // the name taken) and nothing served.
  bool Start(bool bHidden, std::string& why);
  // The same on a given connection.
  bool Start(QDBusConnection connection, bool bHidden, std::string& why);

  std::size_t DocumentCount() const { return m_documents.size(); }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  void CreateDocument(const QDBusMessage& call);
  void CloseDocument(const QDBusMessage& call, CAutomatedDocument& object);
  // The document of the object is gone: the object goes too, and a hidden start may end.
  void OnDocumentGone(int nNumber);
  // The object of a path, or null; checks that its document is still open.
  CAutomatedDocument* Find(const QString& path);
  void CheckBus();
  void EndHiddenStart();

  QDBusConnection m_connection;
  bool m_bServing = false;
  bool m_bHidden = false;
  int m_nLastNumber = 0;
  std::map<int, std::unique_ptr<CAutomatedDocument>> m_documents;
  QTimer m_busCheck;
};
