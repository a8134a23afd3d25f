// The automation service: the bus name claimed, the factory object that makes hidden documents,
// and the calls routed to each document's object.

#include "app/automation/AutomationServer.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <cstdio>
#include <vector>

#include "app/automation/AutomatedDocument.h"
#include "app/automation/AutomationNames.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/VelmoraDoc.h"
#include "resources/automation/InterfaceDescription.h"

namespace {

// The interval at which CheckBus polls the connection, so a lost bus is noticed within about a
// second.
constexpr int kBusCheckMilliseconds = 1000;

// The <interface> element of that name from the interface description.
QString InterfaceElement(const char* name) {
  const QString description = QString::fromUtf8(AutomationInterfaceDescription().data(),
                                                static_cast<qsizetype>(AutomationInterfaceDescription().size()));
  const qsizetype start = description.indexOf(QStringLiteral("<interface name=\"%1\">").arg(QString::fromLatin1(name)));
  if (start < 0) return {};
  const QString end = QStringLiteral("</interface>");
  const qsizetype stop = description.indexOf(end, start);
  // The length is stop plus the size of "</interface>" minus start, so the closing tag is
  // included. A newline is appended so elements can be joined one per line. If either tag is
  // missing, the result is empty and the interface is left out of introspection.
  return stop < 0 ? QString() : description.mid(start, stop + end.size() - start) + QLatin1Char('\n');
}

// The document number of a document object's path ("/com/korvane/Velmora/Document/7": 7); 0 for
// any other path.
int DocumentNumberOf(const QString& path) {
  const QString prefix = QString::fromLatin1(kDocumentPathPrefix);
  if (!path.startsWith(prefix)) return 0;
  const QString digits = path.mid(prefix.size());
  // Leading zeros are rejected, so "07" cannot reach document 7; each document has exactly one
  // path. An empty tail, as in the bare prefix, gives 0.
  if (digits.isEmpty() || digits.startsWith(QLatin1Char('0'))) return 0;
  // Only ASCII digits pass, so signs, spaces and letters (as in "7a") all give 0.
  for (QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  bool ok = false;
  // A run of digits too large for an int fails toInt and gives 0. Numbers are handed out from 1
  // upward, so 0 is never a key of m_documents.
  const int nNumber = digits.toInt(&ok);
  return ok ? nNumber : 0;
}

QDBusMessage UnknownObject(const QDBusMessage& call) {
  return call.createErrorReply(QDBusError::UnknownObject, QStringLiteral("no document %1").arg(call.path()));
}

}  // namespace

// The connection made from an empty name is replaced by Start. The timer interval is set here, but
// the timer only starts once serving begins.
CAutomationServer::CAutomationServer() : m_connection(QString()) {
  m_busCheck.setInterval(kBusCheckMilliseconds);
  QObject::connect(&m_busCheck, &QTimer::timeout, this, [this] { CheckBus(); });
}

CAutomationServer::~CAutomationServer() {
  m_busCheck.stop();
  if (m_bServing) {
    // Only a server that started, and has not since stopped, holds the objects and the name to
    // give back.
    m_connection.unregisterObject(QString::fromLatin1(kFactoryPath), QDBusConnection::UnregisterTree);
    m_connection.unregisterService(QString::fromLatin1(kAutomationBusName));
  }
}

bool CAutomationServer::Start(bool bHidden, std::string& why) {
  return Start(QDBusConnection::sessionBus(), bHidden, why);
}

bool CAutomationServer::Start(QDBusConnection connection, bool bHidden, std::string& why) {
  if (!connection.isConnected()) {
    why = "no session bus to serve automation on (" + connection.lastError().message().toStdString() + ")";
    return false;
  }
  // SubPath makes every path below the factory path reach this object, so document objects need no
  // registration of their own. The objects are registered before the name is claimed.
  if (!connection.registerVirtualObject(QString::fromLatin1(kFactoryPath), this, QDBusConnection::SubPath)) {
    why = "the automation objects cannot be registered on the session bus";
    return false;
  }
  QDBusConnectionInterface* bus = connection.interface();
  // DontQueueService makes the claim fail at once if another program owns the name, instead of
  // waiting in line. DontAllowReplacement keeps another program from taking the name away later.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
      bus->registerService(QString::fromLatin1(kAutomationBusName), QDBusConnectionInterface::DontQueueService,
                           QDBusConnectionInterface::DontAllowReplacement);
  if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
    // The object registration is undone, so a failed start serves nothing.
    connection.unregisterObject(QString::fromLatin1(kFactoryPath), QDBusConnection::UnregisterTree);
    why = std::string("the bus name ") + kAutomationBusName +
          (claimed.isValid() ? " is taken by another program" : " cannot be claimed: " + claimed.error().message().toStdString());
    return false;
  }
  m_connection = connection;
  m_bServing = true;
  m_bHidden = bHidden;
  // A hidden start shows no window of its own: the dialogs it opens for other programs must not end
  // it when they close.
  if (bHidden) QGuiApplication::setQuitOnLastWindowClosed(false);
  // The poll starts only once serving, so CheckBus has a live connection to watch.
  m_busCheck.start();
  return true;
}

QString CAutomationServer::introspect(const QString& path) const {
  if (path == QLatin1String(kFactoryPath))
    return InterfaceElement(kFactoryInterface) + QStringLiteral("<node name=\"Document\"/>\n");
  // chopped(1) removes the trailing '/', which gives the parent node whose children are the
  // document numbers.
  const QString documents = QString::fromLatin1(kDocumentPathPrefix).chopped(1);
  if (path == documents) {
    QString children;
    for (const auto& entry : m_documents) children += QStringLiteral("<node name=\"%1\"/>\n").arg(entry.first);
    return children;
  }
  // Only numbers that are still in the map introspect as a document; any other path gets an empty
  // description.
  if (m_documents.count(DocumentNumberOf(path)) != 0)
    return InterfaceElement(kDocumentInterface) + InterfaceElement(kCommandTargetInterface);
  return {};
}

// Returning true tells the bus library that the message was answered here; false leaves it to the
// library.
bool CAutomationServer::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  const QString interface = message.interface();
  // Introspection and the peer interface are the bus library's.
  if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
      interface == QLatin1String("org.freedesktop.DBus.Peer"))
    return false;
  // Signals, replies and errors sent to these paths are swallowed without an answer.
  if (message.type() != QDBusMessage::MethodCallMessage) return true;
  if (message.path() == QLatin1String(kFactoryPath)) {
    if ((interface.isEmpty() || interface == QLatin1String(kFactoryInterface)) &&
        message.member() == QLatin1String("CreateDocument")) {
      if (message.signature().isEmpty())
        CreateDocument(message);
      else
        m_connection.send(InvalidArgs(message, QStringLiteral("CreateDocument takes no arguments")));
    } else {
      m_connection.send(message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("no method %1.%2 here").arg(interface, message.member())));
    }
    return true;
  }
  // Find gives null for a malformed path, an unknown number or a forgotten document, and each of
  // these gets UnknownObject.
  CAutomatedDocument* object = Find(message.path());
  if (object == nullptr) {
    m_connection.send(UnknownObject(message));
    return true;
  }
  // Close is answered by the server because closing destroys the very object that would otherwise
  // answer it.
  if ((interface.isEmpty() || interface == QLatin1String(kDocumentInterface)) && message.member() == QLatin1String("Close")) {
    CloseDocument(message, *object);
    return true;
  }
  object->Handle(message);
  return true;
}

CAutomatedDocument* CAutomationServer::Find(const QString& path) {
  const auto found = m_documents.find(DocumentNumberOf(path));
  if (found == m_documents.end() || found->second->Document() == nullptr) return nullptr;
  return found->second.get();
}

void CAutomationServer::CreateDocument(const QDBusMessage& call) {
  CApplication* app = CApplication::Current();
  CDocument* made = nullptr;
  // A document is made only when there is an application, at least one template and a main window.
  // The first template opens it with an empty path.
  if (app != nullptr && !app->DocTemplates().empty() && app->GetMainWnd() != nullptr)
    made = app->DocTemplates().front()->OpenDocumentFile({}, *app->GetMainWnd(), false);
  auto* document = dynamic_cast<CVelmoraDoc*>(made);
  CMDIChildFrame* frame = document != nullptr && !document->GetViews().empty()
                              ? document->GetViews().front()->GetParentFrame()
                              : nullptr;
  // Either nothing was made, or the result is not a CVelmoraDoc, or it has no view with a frame.
  // Whatever was made is closed again before the error goes out.
  if (frame == nullptr) {
    if (made != nullptr) made->OnCloseDocument();
    m_connection.send(call.createErrorReply(QString::fromLatin1(kErrorFailed), QStringLiteral("no document could be made")));
    return;
  }
  // The number is taken with a pre-increment, so the first document is 1. m_nLastNumber only
  // grows, so a closed document's number is not given out again.
  const int nNumber = ++m_nLastNumber;
  auto object = std::make_unique<CAutomatedDocument>(*document, nNumber, m_connection);
  const QString path = object->Path();
  m_documents[nNumber] = std::move(object);
  // The frame goes when the document closes, however it is closed.
  QObject::connect(frame, &QObject::destroyed, this, [this, nNumber] { OnDocumentGone(nNumber); });
  // The reply carries the new object's path, which the caller uses for all further calls.
  m_connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(path))));
}

void CAutomationServer::CloseDocument(const QDBusMessage& call, CAutomatedDocument& object) {
  if (!call.signature().isEmpty()) {
    m_connection.send(InvalidArgs(call, QStringLiteral("Close takes no arguments")));
    return;
  }
  // Work queued by RunLater is still waiting to answer through this object, so closing is refused
  // with DialogOpen.
  if (object.HasDialogOpen()) {
    m_connection.send(call.createErrorReply(QString::fromLatin1(kErrorDialogOpen),
                                            QStringLiteral("a dialog of the document is open")));
    return;
  }
  CVelmoraDoc* document = object.Document();
  const int nNumber = object.Number();
  // The reply goes out before anything is torn down, because deleting frames deletes the object
  // and, in a hidden start, can lead on to the program ending.
  m_connection.send(call.createReply());
  // As a release by the last client: no question, nothing saved.
  std::vector<CMDIChildFrame*> frames;
  // Several views can share a frame, so each frame is collected once and no frame is deleted
  // twice.
  for (CView* view : document->GetViews())
    if (CMDIChildFrame* frame = view->GetParentFrame(); frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
      frames.push_back(frame);
  for (CMDIChildFrame* frame : frames) delete frame;  // the last one closes the document
  // Each deleted frame's destroyed signal calls OnDocumentGone, which normally removes the entry
  // already. An entry that is still here means no frame removed it; if there were no frames, the
  // document is closed directly.
  if (m_documents.count(nNumber) != 0) {
    if (m_documents[nNumber]->Document() != nullptr && frames.empty()) document->OnCloseDocument();
    OnDocumentGone(nNumber);
  }
}

void CAutomationServer::OnDocumentGone(int nNumber) {
  const auto found = m_documents.find(nNumber);
  if (found == m_documents.end()) return;
  // Forget comes first, so queued work of the object answers UnknownObject instead of reaching the
  // closed document.
  found->second->Forget();
  // Deleted from the event loop: a call of the object may still be on the stack.
  found->second.release()->deleteLater();
  // The pointer was released just above, so erasing the entry does not delete the object a second
  // time.
  m_documents.erase(found);
  // Ended from the event loop, once the call that closed the document has returned to the bus.
  if (m_bHidden && m_documents.empty()) QTimer::singleShot(0, this, [this] { EndHiddenStart(); });
}

void CAutomationServer::EndHiddenStart() {
  // A CreateDocument call may have arrived between the scheduling and this run; in that case the
  // start goes on.
  if (!m_bServing || !m_documents.empty()) return;
  // Giving the name back waits for the bus, so every reply sent before it has gone out.
  m_connection.unregisterService(QString::fromLatin1(kAutomationBusName));
  m_connection.unregisterObject(QString::fromLatin1(kFactoryPath), QDBusConnection::UnregisterTree);
  // With serving off, the destructor does not unregister a second time.
  m_bServing = false;
  m_busCheck.stop();
  QCoreApplication::quit();
}

// Runs from the timer once a second; it does nothing while the connection is still up.
void CAutomationServer::CheckBus() {
  if (!m_bServing || m_connection.isConnected()) return;
  // Serving is switched off and the timer stopped, so this handling happens only once and the
  // destructor leaves the dead connection alone.
  m_bServing = false;
  m_busCheck.stop();
  if (m_bHidden) {
    std::fprintf(stderr, "velmora: the session bus is gone; the hidden start ends\n");
    QCoreApplication::quit();
    return;
  }
  std::fprintf(stderr, "velmora: the session bus is gone; documents made for other programs are closed\n");
  // The documents are collected first because deleting a frame calls OnDocumentGone, which erases
  // entries from m_documents. Documents with an open dialog are skipped.
  std::vector<CVelmoraDoc*> unreachable;
  for (const auto& entry : m_documents)
    if (entry.second->Document() != nullptr && !entry.second->HasDialogOpen()) unreachable.push_back(entry.second->Document());
  for (CVelmoraDoc* document : unreachable) {
    std::vector<CView*> views = document->GetViews();
    // Only the first view's frame is deleted for each document.
    if (!views.empty() && views.front()->GetParentFrame() != nullptr)
      delete views.front()->GetParentFrame();
  }
}
