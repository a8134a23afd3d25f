#pragma once
// Outside clients of the automation service for tests: gdbus and dbus-send run as programs of their
// own, while this process's event loop keeps turning (so a service in this process answers them).
// The session bus is the test's own (DBUS_SESSION_BUS_ADDRESS), unless an address is given.

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

struct ClientResult {
  int exitCode = -1;
  QString out;  // standard output, trimmed
  QString err;  // standard error
};

class BusClient {
 public:
  explicit BusClient(QString address = {}) : m_address(std::move(address)) {}

  // Starts a client program; Finish waits for it.
  std::unique_ptr<QProcess> Start(const QString& program, const QStringList& arguments) const {
    auto process = std::make_unique<QProcess>();
    if (!m_address.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
      process->setProcessEnvironment(environment);
    }
    process->start(program, arguments);
    return process;
  }
  static ClientResult Finish(QProcess& process, int milliseconds = 20000) {
    (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, milliseconds);
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QString::fromUtf8(process.readAllStandardError())};
  }

  // gdbus call of a method of the service's object at path: "(true,)", "()", ...; errors in err.
  std::unique_ptr<QProcess> StartCall(const QString& path, const QString& method, const QStringList& arguments = {}) const {
    return Start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                                      QStringLiteral("--dest"), QStringLiteral("com.korvane.Velmora"),
                                                      QStringLiteral("--object-path"), path, QStringLiteral("--method"), method} +
                                              arguments);
  }
  ClientResult Call(const QString& path, const QString& method, const QStringList& arguments = {}) const {
    return Finish(*StartCall(path, method, arguments));
  }
  ClientResult SetProperty(const QString& path, const QString& name, const QString& value) const {
    return Call(path, QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                {QStringLiteral("com.korvane.Velmora.Document"), name, value});
  }
  ClientResult GetProperty(const QString& path, const QString& name) const {
    return Call(path, QStringLiteral("org.freedesktop.DBus.Properties.Get"), {QStringLiteral("com.korvane.Velmora.Document"), name});
  }
  // dbus-send with typed arguments ("string:IBM", "variant:int32:5"), for arguments gdbus would refuse.
  ClientResult Send(const QString& path, const QString& method, const QStringList& arguments = {}) const {
    return Finish(*Start(QStringLiteral("dbus-send"),
                         QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                     QStringLiteral("--dest=com.korvane.Velmora"), path, method} +
                             arguments));
  }
  // The object path CreateDocument answers, or empty.
  QString CreateDocument() const {
    const ClientResult result = Call(QStringLiteral("/com/korvane/Velmora"), QStringLiteral("com.korvane.Velmora.Factory.CreateDocument"));
    const qsizetype start = result.out.indexOf(QLatin1Char('\''));
    const qsizetype end = result.out.lastIndexOf(QLatin1Char('\''));
    return start >= 0 && end > start ? result.out.mid(start + 1, end - start - 1) : QString();
  }

  // gdbus monitor of the service's signals, once it watches the name's owner.
  std::unique_ptr<QProcess> StartMonitor() const {
    auto monitor = Start(QStringLiteral("gdbus"), {QStringLiteral("monitor"), QStringLiteral("--session"),
                                                   QStringLiteral("--dest"), QStringLiteral("com.korvane.Velmora")});
    QByteArray seen;
    (void)QTest::qWaitFor([&] {
      seen += monitor->readAllStandardOutput();
      return seen.contains("is owned by");
    }, 10000);
    return monitor;
  }
  // The signal lines the monitor printed so far ("<path>: <interface>.<member> (<arguments>)").
  static QStringList SignalLines(QProcess& monitor, QString& buffer) {
    buffer += QString::fromUtf8(monitor.readAllStandardOutput());
    QStringList lines;
    for (const QString& line : buffer.split(QLatin1Char('\n')))
      if (line.contains(QLatin1String(": com.korvane.Velmora."))) lines << line.trimmed();
    return lines;
  }

 private:
  QString m_address;
};
