/*
 * Runs a Python server as a child process and reads back the two files it writes. The constructor
 * checks the shared folder, obtains the certificates, picks a port, starts the process and then
 * tries to connect until the port accepts. The log and the dump live in the object's temporary
 * folder, so they can be read only while the object lives.
 */
#include "tests/support/tds_stand_in.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <cstdlib>

#include "tests/support/shared_dir.h"

namespace testing_support {
namespace {

QString StandInFolder() {
  const char* shared = std::getenv("QNIMPORT_SHARED_DIR");
  return shared == nullptr ? QString() : QString::fromLocal8Bit(shared) + QStringLiteral("/tools/tds");
}

// The certificates of make_certs.sh, made once for the whole test program.
const QString& CertificateFolder() {
  // Static, so the script runs at the first call and its files last until the program ends. A
  // failure is remembered as well: later calls return the empty path without running the script
  // again.
  static QTemporaryDir folder;
  static const bool made = [] {
    QProcess script;
    script.start(QStringLiteral("bash"), {StandInFolder() + QStringLiteral("/make_certs.sh"), folder.path()});
    return script.waitForFinished(60000) && script.exitCode() == 0;
  }();
  static const QString path = made ? folder.path() : QString();
  return path;
}

// The port is left at 0 in the address, which makes the system choose a free one; getsockname then
// tells which. The probe is closed before returning so that the server can bind that port.
int FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

// A completed TCP connection is enough; nothing is sent, and TLS is not tried.
bool Accepts(int port) {
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(client);
  return connected;
}

}  // namespace

TdsStandIn::TdsStandIn(TdsCertificate certificate, const QStringList& options) {
  // The test is already marked as skipped or failed at this point; started_ stays false for the
  // caller to see.
  if (SharedDirOrSkip("tools/tds").empty()) return;
  const QString script = StandInFolder() + QStringLiteral("/fake_tds_server.py");
  const QString certificates = CertificateFolder();
  if (certificates.isEmpty()) {
    ADD_FAILURE() << "make_certs.sh failed";
    return;
  }
  // Picks the file pair, for example self.pem with self.key.
  const QString name = certificate == TdsCertificate::SelfSigned ? QStringLiteral("self") : QStringLiteral("srv");
  port_ = FreePort();
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(QN_TDS_STAND_IN), QStringLiteral("--shared"), script,
                             QStringLiteral("--dump"), folder_.filePath(QStringLiteral("base.json")),
                             QString::number(port_), folder_.filePath(QStringLiteral("log.jsonl")),
                             QStringLiteral("--cert"), certificates + u'/' + name + QStringLiteral(".pem"),
                             QStringLiteral("--key"), certificates + u'/' + name + QStringLiteral(".key")} +
                     options);
  // Up to 200 tries with 50 ms between them, so roughly ten seconds, and fewer when the process is
  // seen to have ended.
  for (int i = 0; i < 200 && process_.state() != QProcess::NotRunning; ++i) {
    if (Accepts(port_)) {
      started_ = true;
      return;
    }
    QThread::msleep(50);
  }
  ADD_FAILURE() << "the stand-in SQL Server did not start on port " << port_;
}

TdsStandIn::~TdsStandIn() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  // Waiting lets the process end before the members go: process_ is destroyed first, then the
  // folder holding its files.
  process_.waitForFinished(5000);
}

std::string TdsStandIn::ServerName() const { return "127.0.0.1," + std::to_string(port_); }

std::vector<QJsonObject> TdsStandIn::Log() const {
  std::vector<QJsonObject> entries;
  QFile file(folder_.filePath(QStringLiteral("log.jsonl")));
  if (!file.open(QIODevice::ReadOnly)) return entries;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    // A line that does not parse as a JSON object still adds an entry, an empty one, so entries
    // match the non-blank lines in number.
    if (!line.isEmpty()) entries.push_back(QJsonDocument::fromJson(line).object());
  }
  return entries;
}

QJsonObject TdsStandIn::Base() const {
  QFile file(folder_.filePath(QStringLiteral("base.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// Makes the certificates if no server has been started yet in this program.
std::string TdsTestCaFile() { return (CertificateFolder() + QStringLiteral("/ca.pem")).toStdString(); }

QString LoggedSql(const QJsonObject& entry) { return entry.value(QStringLiteral("sql")).toString(); }

}  // namespace testing_support
