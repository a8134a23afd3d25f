// One document's object on the session bus: its properties, methods and commands answered from the
// document, and its events sent as signals.

#include "app/automation/AutomatedDocument.h"

#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include "app/automation/AutomationNames.h"
#include "app/automation/DocumentCommandTarget.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/VelmoraEvents.h"

namespace {

// Name of the standard properties interface; calls on it are answered by HandleProperties rather
// than by the document methods.
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// The document's events as signals of its object.
class SignalEvents final : public IVelmoraEvents {
 public:
  // Keeps copies of the object path and the connection, so each event becomes a signal from this
  // document's object on the Document interface, carrying the event's one value as its only
  // argument.
  SignalEvents(QString path, QDBusConnection connection) : m_path(std::move(path)), m_connection(std::move(connection)) {}
  void OnSymbol(const std::string& symbol) override { Emit("OnSymbol", QString::fromStdString(symbol)); }
  // The compression goes out as a byte (bus type y), the same type the Compression property has in
  // Get and Set.
  void OnCompression(std::uint8_t compression) override { Emit("OnCompression", QVariant::fromValue<uchar>(compression)); }
  void OnMinuteBar(std::int32_t minutes) override { Emit("OnMinuteBar", QVariant::fromValue<int>(minutes)); }

 private:
  // The signal has no destination, so every listener on the bus that matches it receives it.
  void Emit(const char* name, const QVariant& argument) {
    QDBusMessage signal = QDBusMessage::createSignal(m_path, QString::fromLatin1(kDocumentInterface), QString::fromLatin1(name));
    signal << argument;
    m_connection.send(signal);
  }
  QString m_path;
  QDBusConnection m_connection;
};

// Compares the exact type id and converts nothing. For example, Compression sent as an int 1 (bus
// type i) fails the UChar test and is answered with InvalidArgs, even though the value would fit.
bool HasType(const QVariant& value, QMetaType::Type type) { return value.metaType().id() == type; }

// A string argument as the document takes it: an empty string is no string.
struct NullableText {
  explicit NullableText(const QVariant& value) : text(value.toString().toStdString()) {}
  // The pointer lives only as long as this object's text, so the NullableText must outlive the
  // document call that receives it. For example, "" gives nullptr and "ABC" gives its characters.
  const char* Get() const { return text.empty() ? nullptr : text.c_str(); }
  std::string text;
};


}  // namespace

// Takes the reason that is shown to the caller as the error message.
QDBusMessage InvalidArgs(const QDBusMessage& call, const QString& why) {
  return call.createErrorReply(QDBusError::InvalidArgs, why);
}

// Advising the document's connection point starts the signals at once; the cookie is kept so the
// destructor can unadvise exactly this sink.
CAutomatedDocument::CAutomatedDocument(CVelmoraDoc& document, int nNumber, QDBusConnection connection)
    : m_pDocument(&document), m_nNumber(nNumber), m_path(PathOf(nNumber)), m_connection(std::move(connection)) {
  m_pEvents = std::make_shared<SignalEvents>(m_path, m_connection);
  m_nEventsCookie = document.EventsConnectionPoint().Advise(m_pEvents);
}

CAutomatedDocument::~CAutomatedDocument() {
  // After Forget the document may already be destroyed, so a forgotten object leaves its
  // connection point alone.
  if (m_pDocument != nullptr) m_pDocument->EventsConnectionPoint().Unadvise(m_nEventsCookie);
}

// For example, 7 gives the prefix followed by "7". The server's DocumentNumberOf turns such a path
// back into 7.
QString CAutomatedDocument::PathOf(int nNumber) {
  return QString::fromLatin1(kDocumentPathPrefix) + QString::number(nNumber);
}

// Once this is set, work queued by RunLater answers UnknownObject instead of touching the
// document.
void CAutomatedDocument::Forget() { m_pDocument = nullptr; }

// Close never reaches this method because the server takes it first. A call with no interface goes
// to the command target only for QueryStatus and Exec; any other such call is treated as a
// Document method.
void CAutomatedDocument::Handle(const QDBusMessage& call) {
  const QString interface = call.interface();
  if (interface == QLatin1String(kPropertiesInterface)) return HandleProperties(call);
  if (interface == QLatin1String(kCommandTargetInterface)) return HandleCommandTarget(call);
  if (interface.isEmpty() && (call.member() == QLatin1String("QueryStatus") || call.member() == QLatin1String("Exec")))
    return HandleCommandTarget(call);
  if (interface.isEmpty() || interface == QLatin1String(kDocumentInterface)) return HandleDocumentMethod(call);
  Reply(call.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(interface)));
}

// --- properties ---

void CAutomatedDocument::HandleProperties(const QDBusMessage& call) {
  // Each signature test runs before the arguments are indexed, so args[1] and args[2] exist. The
  // interface name in the first argument of Get and Set is not looked at.
  const QList<QVariant> args = call.arguments();
  const QString member = call.member();
  if (member == QLatin1String("Get") && call.signature() == QLatin1String("ss")) return GetProperty(call, args[1].toString());
  if (member == QLatin1String("GetAll") && call.signature() == QLatin1String("s")) return GetAllProperties(call);
  if (member == QLatin1String("Set") && call.signature() == QLatin1String("ssv"))
    return SetProperty(call, args[1].toString(), args[2].value<QDBusVariant>().variant());
  if (member == QLatin1String("Get") || member == QLatin1String("GetAll") || member == QLatin1String("Set"))
    return Reply(InvalidArgs(call, QStringLiteral("wrong arguments (%1) for %2").arg(call.signature(), member)));
  Reply(call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no method %1").arg(member)));
}

// The server passes calls only to objects whose document is still open (through Find), so
// m_pDocument is not null here.
void CAutomatedDocument::GetProperty(const QDBusMessage& call, const QString& name) {
  CVelmoraDoc& document = *m_pDocument;
  QVariant value;
  if (name == QLatin1String("Symbol"))
    value = QString::fromStdString(document.GetAssetSymbol());
  else if (name == QLatin1String("Compression"))
    value = QVariant::fromValue<uchar>(static_cast<uchar>(document.GetCompression()));
  else if (name == QLatin1String("MinuteBar"))
    value = QVariant::fromValue<int>(document.GetMinuteBar());
  else if (name == QLatin1String("DisplayOwnedOptionsOnly"))
    value = document.GetDisplayOwnedOptionsOnly();
  else if (name == QLatin1String("DisplayPositionColumns"))
    value = document.GetDisplayPositionColumns();
  else
    return Reply(call.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no property %1").arg(name)));
  // The value is wrapped in a QDBusVariant so that the reply has the signature v, which Get
  // answers with.
  Reply(call.createReply(QVariant::fromValue(QDBusVariant(value))));
}

// The signature was checked to be "s", so arguments()[0] exists. An empty name or the Document
// interface gives all five properties, CommandTarget gives an empty map, and any other name gives
// UnknownInterface.
void CAutomatedDocument::GetAllProperties(const QDBusMessage& call) {
  const QString interface = call.arguments()[0].toString();
  QVariantMap properties;
  if (interface.isEmpty() || interface == QLatin1String(kDocumentInterface)) {
    CVelmoraDoc& document = *m_pDocument;
    properties[QStringLiteral("Symbol")] = QString::fromStdString(document.GetAssetSymbol());
    properties[QStringLiteral("Compression")] = QVariant::fromValue<uchar>(static_cast<uchar>(document.GetCompression()));
    properties[QStringLiteral("MinuteBar")] = QVariant::fromValue<int>(document.GetMinuteBar());
    properties[QStringLiteral("DisplayOwnedOptionsOnly")] = document.GetDisplayOwnedOptionsOnly();
    properties[QStringLiteral("DisplayPositionColumns")] = document.GetDisplayPositionColumns();
  } else if (interface != QLatin1String(kCommandTargetInterface)) {
    return Reply(call.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(interface)));
  }
  Reply(call.createReply(QVariant::fromValue(properties)));
}

// Symbol, Compression and MinuteBar go through RunLater and so count as an open dialog until they
// reply. Each of them reads the other two settings when it runs, not when the call arrives, so two
// queued sets each keep the other's change.
void CAutomatedDocument::SetProperty(const QDBusMessage& call, const QString& name, const QVariant& value) {
  const auto wrongType = [&](const char* type) {
    Reply(InvalidArgs(call, QStringLiteral("%1 takes a value of type '%2'").arg(name, QString::fromLatin1(type))));
  };
  if (name == QLatin1String("Symbol")) {
    if (!HasType(value, QMetaType::QString)) return wrongType("s");
    // The symbol is captured by value because the call's arguments are gone by the time the queued
    // work runs.
    const std::string symbol = value.toString().toStdString();
    return RunLater(call, [this, call, symbol](CVelmoraDoc& document) {
      return ApplySymbolSettings(call, document, symbol, document.GetCompression(), document.GetMinuteBar());
    });
  }
  if (name == QLatin1String("Compression")) {
    if (!HasType(value, QMetaType::UChar)) return wrongType("y");
    const int nCompression = value.value<uchar>();
    // An out-of-range byte is answered here, before anything is queued or counted as a dialog.
    if (nCompression < INTRA_DAY || nCompression > WEEKLY)
      return Reply(InvalidArgs(call, QStringLiteral("Compression is 0 (intraday), 1 (daily) or 2 (weekly)")));
    return RunLater(call, [this, call, nCompression](CVelmoraDoc& document) {
      return ApplySymbolSettings(call, document, document.GetAssetSymbol(), nCompression, document.GetMinuteBar());
    });
  }
  if (name == QLatin1String("MinuteBar")) {
    if (!HasType(value, QMetaType::Int)) return wrongType("i");
    const int nMinutes = value.toInt();
    // No bar can be built of fewer than one minute; the compression page refuses such a value too.
    if (nMinutes < 1) return Reply(InvalidArgs(call, QStringLiteral("MinuteBar is at least 1")));
    return RunLater(call, [this, call, nMinutes](CVelmoraDoc& document) {
      return ApplySymbolSettings(call, document, document.GetAssetSymbol(), document.GetCompression(), nMinutes);
    });
  }
  // The two display flags are set right away and answered with an empty reply; they open no dialog
  // and are not counted.
  if (name == QLatin1String("DisplayOwnedOptionsOnly") || name == QLatin1String("DisplayPositionColumns")) {
    if (!HasType(value, QMetaType::Bool)) return wrongType("b");
    if (name == QLatin1String("DisplayOwnedOptionsOnly"))
      m_pDocument->SetDisplayOwnedOptionsOnly(value.toBool());
    else
      m_pDocument->SetDisplayPositionColumns(value.toBool());
    return Reply(call.createReply());
  }
  // The name matched none of the five properties.
  Reply(call.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no property %1").arg(name)));
}

QDBusMessage CAutomatedDocument::ApplySymbolSettings(const QDBusMessage& call, CVelmoraDoc& document,
                                                     const std::string& symbol, int nCompression, int nMinutes) {
  // The document's full compression settings are copied and only these two fields are replaced, so
  // every other compression field keeps its current value.
  CCompressionSettings compression = document.GetCompressionSettings();
  compression.m_nCompression = nCompression;
  compression.m_nMinutes = nMinutes;
  // Every other argument is the document's current value, so only the symbol, compression and
  // minutes can change. An empty symbol is passed as nullptr.
  const bool bTaken = document.SetSymbolSettings(symbol.empty() ? nullptr : symbol.c_str(), compression,
                                                 document.GetShowOptions(), document.GetSortOptions(),
                                                 document.GetStrike(), document.GetPointValue());
  document.RequestOptionChain();
  document.SetModifiedFlag();
  // A refused setting still has the option chain requested and the document marked modified,
  // because both steps above run before this test.
  if (bTaken) return call.createReply();
  return call.createErrorReply(QString::fromLatin1(kErrorRefused),
                               QStringLiteral("the document did not take the settings (no engine, no symbol, "
                                              "the save question cancelled or the save failed)"));
}

// --- methods ---

void CAutomatedDocument::HandleDocumentMethod(const QDBusMessage& call) {
  const QString member = call.member();
  const QString signature = call.signature();
  const QList<QVariant> args = call.arguments();
  // On a mismatch the lambda sends the InvalidArgs reply itself and returns false, so a caller
  // only has to return. For example, AddPosition sent with (i) gets "AddPosition takes (s), not
  // (i)".
  const auto expect = [&](const char* wanted) {
    if (signature == QLatin1String(wanted)) return true;
    Reply(InvalidArgs(call, QStringLiteral("%1 takes (%2), not (%3)").arg(member, QString::fromLatin1(wanted), signature)));
    return false;
  };
  // These three methods run at once, without counting as a dialog, and reply with the document's
  // bool result. An empty name reaches the document as nullptr.
  if (member == QLatin1String("AddPosition") || member == QLatin1String("RemovePosition") ||
      member == QLatin1String("ClosePosition")) {
    if (!expect("s")) return;
    const NullableText position(args[0]);
    bool bDone = false;
    if (member == QLatin1String("AddPosition"))
      bDone = m_pDocument->AddPositionByName(position.Get(), 0);
    else if (member == QLatin1String("RemovePosition"))
      bDone = m_pDocument->RemovePositionByName(position.Get());
    else
      bDone = m_pDocument->ClosePositionByName(position.Get());
    return Reply(call.createReply(QVariant(bDone)));
  }
  // This method and the three after it open a sheet or dialog, so they run through RunLater and
  // reply with whatever the document returns.
  if (member == QLatin1String("DisplayPositionDescription")) {
    if (!expect("s")) return;
    const std::string position = args[0].toString().toStdString();
    return RunLater(call, [call, position](CVelmoraDoc& document) {
      const int nResult = document.ShowPositionDescription(position.empty() ? nullptr : position.c_str(), nullptr);
      return call.createReply(QVariant::fromValue<int>(nResult));
    });
  }
  if (member == QLatin1String("FormatSymbol")) {
    if (!expect("y")) return;
    // Another page opens the sheet on its Symbol page.
    const int nPage = args[0].value<uchar>();
    const int nStartPage = nPage >= FSP_SYMBOL && nPage <= FSP_DISPLAY ? nPage : FSP_SYMBOL;
    return RunLater(call, [call, nStartPage](CVelmoraDoc& document) {
      return call.createReply(QVariant(document.ShowFormatSymbolSheet(nStartPage, nullptr)));
    });
  }
  if (member == QLatin1String("DisplayProperties")) {
    // An empty signature means the method takes no arguments.
    if (!expect("")) return;
    return RunLater(call, [call](CVelmoraDoc& document) {
      return call.createReply(QVariant::fromValue<int>(document.ShowSettingsSheet(nullptr)));
    });
  }
  if (member == QLatin1String("FormatPosition")) {
    if (!expect("ss")) return;
    const std::string position = args[0].toString().toStdString();
    const std::string symbol = args[1].toString().toStdString();
    // Either string may be empty, and each empty one is passed to the dialog as nullptr.
    return RunLater(call, [call, position, symbol](CVelmoraDoc& document) {
      const int nResult = document.ShowTradeDialog(position.empty() ? nullptr : position.c_str(),
                                                   symbol.empty() ? nullptr : symbol.c_str());
      return call.createReply(QVariant::fromValue<int>(nResult));
    });
  }
  Reply(call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no method %1").arg(member)));
}

// Both members take one command number. Numbers that FindOleCommand does not know are refused
// before the view is asked anything.
void CAutomatedDocument::HandleCommandTarget(const QDBusMessage& call) {
  const QString member = call.member();
  if (member != QLatin1String("QueryStatus") && member != QLatin1String("Exec"))
    return Reply(call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no method %1").arg(member)));
  if (call.signature() != QLatin1String("u"))
    return Reply(InvalidArgs(call, QStringLiteral("%1 takes (u), not (%2)").arg(member, call.signature())));
  const unsigned nValue = call.arguments()[0].toUInt();
  if (FindOleCommand(nValue) == nullptr)
    return Reply(call.createErrorReply(QString::fromLatin1(kErrorNotSupported),
                                       QStringLiteral("command %1 is not one of 1 to 27").arg(nValue)));
  if (member == QLatin1String("QueryStatus"))
    return Reply(call.createReply(QVariant::fromValue<uint>(QueryCommandStatus(*m_pDocument, nValue))));

  // Refused at once when the view cannot run it; run from the event loop, as it may open a dialog.
  const unsigned flags = QueryCommandStatus(*m_pDocument, nValue);
  // For example, flags 0 give NotSupported, flags 1 (supported but not enabled) give Disabled, and
  // flags 3 reach RunLater.
  if ((flags & OLECMDF_SUPPORTED) == 0)
    return Reply(call.createErrorReply(QString::fromLatin1(kErrorNotSupported),
                                       QStringLiteral("the active view does not answer command %1").arg(nValue)));
  if ((flags & OLECMDF_ENABLED) == 0)
    return Reply(call.createErrorReply(QString::fromLatin1(kErrorDisabled),
                                       QStringLiteral("command %1 is disabled in the active view").arg(nValue)));
  RunLater(call, [call, nValue](CVelmoraDoc& document) {
    // The view can change while the call waits in the queue, so the result of ExecCommand is
    // mapped again here. notSupported, and any value not listed, fall through to the NotSupported
    // error below.
    switch (ExecCommand(document, nValue)) {
      case CommandExecResult::done: return call.createReply();
      case CommandExecResult::disabled:
        return call.createErrorReply(QString::fromLatin1(kErrorDisabled),
                                     QStringLiteral("command %1 is disabled in the active view").arg(nValue));
      case CommandExecResult::notSupported: break;
    }
    return call.createErrorReply(QString::fromLatin1(kErrorNotSupported),
                                 QStringLiteral("the active view does not answer command %1").arg(nValue));
  });
}

void CAutomatedDocument::RunLater(const QDBusMessage& call, std::function<QDBusMessage(CVelmoraDoc&)> work) {
  // The count goes up before the work is queued, so the server refuses Close for this document
  // from now until the reply is sent.
  ++m_nDialogs;
  // The timer has this object as its context, so the work is not run if the object is deleted
  // before the timer fires.
  QTimer::singleShot(0, this, [this, call, work = std::move(work)] {
    // The work can run a dialog's own event loop, and the object may be deleted while it runs. The
    // guard is taken first so that nothing in the object is touched afterwards.
    QPointer<CAutomatedDocument> self(this);
    // A document forgotten before the timer fired is answered with UnknownObject, and the work is
    // never called.
    QDBusMessage reply = m_pDocument != nullptr
                             ? work(*m_pDocument)
                             : call.createErrorReply(QDBusError::UnknownObject, QStringLiteral("the document is closed"));
    if (self == nullptr) return;  // the bus went while a dialog was open
    --m_nDialogs;
    Reply(reply);
  });
}
