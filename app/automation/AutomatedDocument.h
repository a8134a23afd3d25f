#pragma once
// One document as other programs drive it over the bus: its object /com/korvane/Velmora/Document/<n>
// with the interfaces com.korvane.Velmora.Document (properties, methods and the events as signals)
// and com.korvane.Velmora.CommandTarget. Empty strings stand for "no string". A call that can show
// a dialog or a question runs from the event loop after the call returned to the bus, and its reply
// goes out when the dialog closed; meanwhile other calls are served and the document cannot be
// closed over the bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CVelmoraDoc;
class IVelmoraEvents;

class CAutomatedDocument : public QObject {
 public:
  CAutomatedDocument(CVelmoraDoc& document, int nNumber, QDBusConnection connection);
  // Disconnects the events from a document that is still there.
  ~CAutomatedDocument() override;

  static QString PathOf(int nNumber);
  int Number() const { return m_nNumber; }
  const QString& Path() const { return m_path; }
  // Null once the document is gone.
  CVelmoraDoc* Document() const { return m_pDocument; }
  // The document closed by other means: nothing reaches it any more.
  void Forget();
  bool HasDialogOpen() const { return m_nDialogs > 0; }

  // Answers a call of the Document or CommandTarget interface or of the standard properties
  // interface (Close is the server's).
  void Handle(const QDBusMessage& call);

 private:
  void Reply(const QDBusMessage& reply) { m_connection.send(reply); }
  void HandleProperties(const QDBusMessage& call);
  void GetProperty(const QDBusMessage& call, const QString& name);
  void GetAllProperties(const QDBusMessage& call);
  void SetProperty(const QDBusMessage& call, const QString& name, const QVariant& value);
  void HandleDocumentMethod(const QDBusMessage& call);
  void HandleCommandTarget(const QDBusMessage& call);
  // Runs work from the event loop, counted as an open dialog, and sends what it answers.
  void RunLater(const QDBusMessage& call, std::function<QDBusMessage(CVelmoraDoc&)> work);
  // Applies a symbol setting as a property does: refused settings answer an error, and the option
  // chain is asked again and the document marked modified either way.
  QDBusMessage ApplySymbolSettings(const QDBusMessage& call, CVelmoraDoc& document, const std::string& symbol,
                                   int nCompression, int nMinutes);

  CVelmoraDoc* m_pDocument;
  int m_nNumber;
  QString m_path;
  QDBusConnection m_connection;
  std::shared_ptr<IVelmoraEvents> m_pEvents;
  unsigned m_nEventsCookie = 0;
  int m_nDialogs = 0;
};

// Replies the server and the documents share.
QDBusMessage InvalidArgs(const QDBusMessage& call, const QString& why);
