// The stand-in SQL Server of the shared folder (tools/tds under
// QNIMPORT_SHARED_DIR), started by a test on a free port of 127.0.0.1: it
// speaks TDS 7.4 inside TLS, answers from a toy base of its own, and logs
// every request the client sends, one JSON object a line. A test reads
// that log to see what the MSSQL flavour put on the wire, and the toy
// base to see what a run left in it. It runs extended by
// tests/support/tds_stand_in.py, which answers the write queue's
// statements (many rows a statement) and keeps transactions and savepoints.
//
//   testing_support::TdsStandIn server;
//   if (!server.Started()) return;  // skipped (failed under CI=true) without the shared folder
//   ... connect to server.ServerName() ...
//   for (const QJsonObject& entry : server.Log()) ...
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace testing_support {

enum class TdsCertificate {
  SignedByTestCa,  // for 127.0.0.1 and localhost, signed by TdsTestCaFile()
  SelfSigned,      // what a server without a provisioned certificate shows
};

class TdsStandIn {
 public:
  // `options`: the server's own (--show-password, --fail REGEX...).
  explicit TdsStandIn(TdsCertificate certificate = TdsCertificate::SignedByTestCa, const QStringList& options = {});
  ~TdsStandIn();
  TdsStandIn(const TdsStandIn&) = delete;
  TdsStandIn& operator=(const TdsStandIn&) = delete;

  // False when the stand-in is missing (the test is then skipped, or failed
  // under CI=true) or did not start (the test has failed).
  bool Started() const { return started_; }
  // "127.0.0.1,PORT", as SERVER NAME and GRAVOTIK.VER's ServerName give it.
  std::string ServerName() const;
  // Every entry logged so far.
  std::vector<QJsonObject> Log() const;
  // The toy base as last committed or left by a closed connection: for each
  // table, {"columns": [names], "rows": [each row as JSON text, sorted]}.
  QJsonObject Base() const;

 private:
  bool started_ = false;
  int port_ = 0;
  QTemporaryDir folder_;
  QProcess process_;
};

// The test CA's certificate (PEM), made once per test program.
std::string TdsTestCaFile();

// The text of the statement of a log entry ("sql"), "" for none.
QString LoggedSql(const QJsonObject& entry);

}  // namespace testing_support
