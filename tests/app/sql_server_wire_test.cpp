// The MSSQL flavour on the wire: the program itself, through QODBC and
// FreeTDS, against the stand-in SQL Server (tests/support/tds_stand_in.h),
// which logs every request it receives. What a real server would answer is
// not seen here; what the program sends is: the bytes of every value, the
// server's identity checked, the password as the server receives it, the
// requests for each statement and the parameter types declared, and the
// statement texts themselves, against the reviewed list of
// tests/data/mssql-statements.txt.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "platform/ansi_text.h"
#include "tests/support/program.h"
#include "tests/support/tds_stand_in.h"
#include "tests/support/test_exports.h"
#include "tests/support/test_files.h"

namespace {

using testing_support::ProgramOutcome;
using testing_support::TdsCertificate;
using testing_support::TdsStandIn;

const char kPassword[] = "Mot-de-passe";
const QString kIdentityUnchecked = QStringLiteral("l'identité du serveur SQL n'a pas été vérifiée");

// A small practice with accented names, made once: the stand-in is slow.
const std::string& SampleExport() {
  static QTemporaryDir folder;
  static const std::string path = [] {
    const std::string export_ = platform::QStringToAnsi(folder.path()) + "/export/";
    testing_support::WriteSampleExport(export_, 0.005);
    return export_;
  }();
  return path;
}

// The program's own files in `folder`: the engine configuration with the
// alias TDS, and its settings (the login, the certificate when given).
QProcessEnvironment Configure(const QString& folder, const std::string& serverName, const std::string& password,
                              const std::string& certificate) {
  std::ofstream(folder.toStdString() + "/engine.cfg")
      << "[alias TDS]\nDRIVER=MSSQL\nSERVER NAME=" << serverName
      << "\nDATABASE NAME=cabinet\nUSER NAME=praticien\nPASSWORD=" << password << "\n";
  std::ofstream settings(folder.toStdString() + "/qnimport.ini");
  settings << "[SqlServer]\nLoginName=praticien\n";
  if (!certificate.empty()) settings << "CertificateFile=" << certificate << "\n";
  return testing_support::ProgramEnvironment(folder);
}

ProgramOutcome InitBase(const QString& base, const QProcessEnvironment& environment) {
  return testing_support::RunProgram(
      {QStringLiteral("init-base"), base, QStringLiteral("--alias"), QStringLiteral("TDS")}, environment);
}

// The base folder set up as a practice's is: the server and the database in
// GRAVOTIK.VER, the login from the settings, the password from the
// environment.
void UseBuiltInSetUp(const QString& base, const std::string& serverName) {
  std::ofstream(base.toStdString() + "/GRAVOTIK.VER")
      << "[DBKERNEL]\r\nDBType=0\r\nDatabaseName=cabinet\r\nServerName=" << serverName
      << "\r\n[Troubles]\r\nInitBDESettings=0\r\n";
}

ProgramOutcome Import(const QString& base, QProcessEnvironment environment,
                      const std::string& exportFolder = SampleExport()) {
  environment.insert(QStringLiteral("QNIMPORT_SQL_PASSWORD"), QString::fromLatin1(kPassword));
  return testing_support::RunProgram(
      {QStringLiteral("import"), QStringLiteral("--export"), QString::fromStdString(exportFolder),
       QStringLiteral("--base"), base, QStringLiteral("--yes")},
      environment);
}

// The records of the sample export: its lines but the files' first.
int ExportLines() {
  int lines = 0;
  for (const QString& name : QDir(QString::fromStdString(SampleExport())).entryList(QDir::Files)) {
    QFile file(QString::fromStdString(SampleExport()) + name);
    if (!file.open(QIODevice::ReadOnly)) continue;
    lines += std::max<int>(0, static_cast<int>(file.readAll().count('\n')) - 1);
  }
  return lines;
}

// The requests of the log from entry `first` on: SQL batches, requests of
// RPCs (several RPCs in one request count once) and of the transaction
// manager.
int Requests(const std::vector<QJsonObject>& log, size_t first) {
  int requests = 0;
  for (size_t i = first; i < log.size(); ++i) {
    const QString event = log[i].value(QStringLiteral("event")).toString();
    if (event == QStringLiteral("batch") || event == QStringLiteral("tm") ||
        (event == QStringLiteral("rpc") && !log[i].contains(QStringLiteral("in_batch")))) {
      ++requests;
    }
  }
  return requests;
}

// The text values the client sent, as Windows-1252 bytes.
std::vector<std::string> SentTexts(const std::vector<QJsonObject>& log) {
  std::vector<std::string> texts;
  for (const QJsonObject& entry : log) {
    for (const QJsonValue& value : entry.value(QStringLiteral("values")).toArray()) {
      const QJsonValue text = value.toObject().value(QStringLiteral("value"));
      if (text.isString()) texts.push_back(platform::QStringToAnsi(text.toString()));
    }
  }
  return texts;
}

// A UTF-8 sequence read as Windows-1252 ("Ã«" for "ë"): a lead byte of a
// two- to four-byte sequence followed by a continuation byte.
bool HoldsUtf8AsWindows1252(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF) return true;
  }
  return false;
}

// The names and first names of the export's patients that hold a letter
// beyond ASCII, as the export file holds them.
std::set<std::string> AccentedPatientNames() {
  std::set<std::string> names;
  std::ifstream in(SampleExport() + "GLB PATIENT.txt", std::ios::binary);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = line.find(';', start)) != std::string::npos; start = end + 1) {
      fields.push_back(line.substr(start, end - start));
    }
    for (size_t column : {3, 4}) {  // NOM, PRENOM
      if (column >= fields.size() || fields[column].size() < 2) continue;
      const std::string name = fields[column].substr(1, fields[column].size() - 2);  // quotes
      if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        names.insert(name);
      }
    }
  }
  return names;
}

// The statement texts a log shows, one a line ("\\n" for a line break),
// sorted: the column lists that a table's rows give their INSERT and
// UPDATE (only the fields a row sets) shown as "...", and the rows of
// values of a statement of many after the first as ", ...".
std::vector<std::string> StatementTexts(const std::vector<QJsonObject>& log) {
  static const QRegularExpression rowInsert(
      QStringLiteral(R"(^(INSERT INTO \[\w+\]) \((\[\w+\](, )?)+\) VALUES \((@P\d+(, )?)+\)$)"));
  static const QRegularExpression rowUpdate(
      QStringLiteral(R"(^(UPDATE (TOP \(1\) )?\[\w+\] SET) (\[\w+\] = @P\d+(, )?)+ WHERE )"));
  static const QRegularExpression moreRows(QStringLiteral(R"((\((@P\d+(, )?)+\))(, \((@P\d+(, )?)+\))+)"));
  std::set<std::string> texts;
  for (const QJsonObject& entry : log) {
    QString sql = testing_support::LoggedSql(entry);
    if (sql.isEmpty()) continue;
    sql.replace(rowInsert, QStringLiteral("\\1 (...) VALUES (...)"));
    sql.replace(rowUpdate, QStringLiteral("\\1 ... WHERE "));
    sql.replace(moreRows, QStringLiteral("\\1, ..."));
    sql.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"));
    texts.insert(sql.toStdString());
  }
  return {texts.begin(), texts.end()};
}

// The reviewed list of what the flavour sends, tests/data/mssql-statements.txt.
void ExpectReviewedStatements(const std::vector<std::string>& sent) {
  const std::string reviewedPath = std::string(QN_TEST_DATA_DIR) + "/mssql-statements.txt";
  std::vector<std::string> reviewed;
  std::ifstream in(reviewedPath);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') reviewed.push_back(line);
  }
  if (reviewed == sent) return;
  const std::string actualPath = QDir::temp().filePath(QStringLiteral("mssql-statements.actual.txt")).toStdString();
  std::ofstream out(actualPath);
  std::string differences;
  for (const std::string& text : sent) {
    out << text << "\n";
    if (std::find(reviewed.begin(), reviewed.end(), text) == reviewed.end()) differences += "+ " + text + "\n";
  }
  for (const std::string& text : reviewed) {
    if (std::find(sent.begin(), sent.end(), text) == sent.end()) differences += "- " + text + "\n";
  }
  ADD_FAILURE() << "the statements sent differ from " << reviewedPath << " (+ sent, - reviewed):\n"
                << differences << "Review them; the whole list sent is in " << actualPath;
}

// The locale of a run, and whether the server's certificate is checked
// (the connection then goes through a section of FreeTDS's configuration
// rather than Server and Port).
struct WireRun {
  const char* locale;
  bool certificate;
  const char* name;
};

class SqlServerWireTest : public testing::TestWithParam<WireRun> {
 protected:
  QTemporaryDir dir_;
  QString Base() const { return dir_.filePath(QStringLiteral("base")); }
};

// A whole import through the MSSQL alias under the locale of the
// parameter, with or without the certificate configured.
TEST_P(SqlServerWireTest, AWholeImportThroughFreeTds) {
  TdsStandIn server;
  if (!server.Started()) return;
  QProcessEnvironment environment = Configure(dir_.path(), server.ServerName(), kPassword,
                                              GetParam().certificate ? testing_support::TdsTestCaFile() : "");
  environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(GetParam().locale));
  environment.remove(QStringLiteral("LANG"));
  const ProgramOutcome created = InitBase(Base(), environment);
  ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  UseBuiltInSetUp(Base(), server.ServerName());
  const size_t beforeImport = server.Log().size();
  const ProgramOutcome imported = Import(Base(), environment);
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString() << imported.out.toStdString();
  EXPECT_EQ(imported.out.contains(kIdentityUnchecked), !GetParam().certificate) << imported.out.toStdString();

  const std::vector<QJsonObject> log = server.Log();
  // Text: the export's bytes, every accented name intact, none inflated.
  const std::vector<std::string> texts = SentTexts(log);
  const std::set<std::string> sent(texts.begin(), texts.end());
  for (const std::string& text : texts) EXPECT_FALSE(HoldsUtf8AsWindows1252(text)) << text;
  const std::set<std::string> names = AccentedPatientNames();
  EXPECT_GT(names.size(), 10u);
  for (const std::string& name : names) {
    EXPECT_TRUE(sent.count(name)) << platform::AnsiToQString(name).toStdString() << " did not arrive as written";
  }

  // Requests: no server cursor but QtSql's own, once per connection; each
  // statement with values (writes and reads) prepared with one
  // declaration, its texts at a fixed size, and run again through its
  // handle, never unprepared.
  std::map<QString, std::set<QString>> declarations;
  std::map<QString, int> requests;
  const QRegularExpression write(QStringLiteral(R"(^\s*(INSERT|UPDATE|DELETE|SELECT)\b)"),
                                 QRegularExpression::CaseInsensitiveOption);
  const QRegularExpression textSize(QStringLiteral(R"(VARCHAR\((\d+|MAX)\))"),
                                    QRegularExpression::CaseInsensitiveOption);
  for (const QJsonObject& entry : log) {
    const QString proc = entry.value(QStringLiteral("proc")).toString();
    const QString sql = testing_support::LoggedSql(entry);
    if (proc == QStringLiteral("sp_cursoropen")) {
      EXPECT_EQ(sql, QStringLiteral("SET QUOTED_IDENTIFIER ON"));
    }
    if (!write.match(sql).hasMatch()) continue;
    ++requests[proc];
    // Within SQL Server's limits: 2,100 parameters a request (sp_prepexec's
    // own three among them), 1,000 rows a VALUES list.
    EXPECT_LE(entry.value(QStringLiteral("values")).toArray().size(), 2097) << sql.left(60).toStdString();
    EXPECT_LE(sql.count(QStringLiteral("), (")) + 1, 1000) << sql.left(60).toStdString();
    if (proc == QStringLiteral("sp_prepexec") || proc == QStringLiteral("sp_prepare")) {
      const QString declaration = entry.value(QStringLiteral("decl")).toString();
      declarations[sql].insert(declaration);
      for (auto match = textSize.globalMatch(declaration); match.hasNext();) {
        const QString size = match.next().captured(1).toUpper();
        EXPECT_TRUE(size == QStringLiteral("8000") || size == QStringLiteral("MAX")) << declaration.toStdString();
      }
    }
  }
  for (const auto& [sql, declared] : declarations) EXPECT_EQ(declared.size(), 1u) << sql.toStdString();
  // A statement is prepared again only when a text outgrows its buffer.
  const int prepares = requests[QStringLiteral("sp_prepexec")] + requests[QStringLiteral("sp_prepare")];
  EXPECT_LE(prepares, 2 * static_cast<int>(declarations.size())) << prepares << " for " << declarations.size();
  EXPECT_EQ(requests[QStringLiteral("sp_executesql")], 0);
  EXPECT_EQ(requests[QStringLiteral("sp_unprepare")], 0);
  // The writes go many rows a statement: at most one request to the server
  // for ten lines of the export, all of the run's requests counted.
  const int runRequests = Requests(log, beforeImport);
  EXPECT_LE(10 * runRequests, ExportLines()) << runRequests << " requests for " << ExportLines() << " lines";

  ExpectReviewedStatements(StatementTexts(log));
}

INSTANTIATE_TEST_SUITE_P(Runs, SqlServerWireTest,
                         testing::Values(WireRun{"C", true, "C_Checked"}, WireRun{"C", false, "C_Unchecked"},
                                         WireRun{"C.UTF-8", true, "C_UTF8_Checked"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The small practice with rows the server refuses, made once: a patient
// code and a letter code each given twice, and a name longer than its
// column.
const std::string& ExportWithRefusals() {
  static QTemporaryDir folder;
  static const std::string path = [] {
    const std::string export_ = platform::QStringToAnsi(folder.path()) + "/export/";
    testing_support::WriteSampleExport(export_, 0.005);
    const auto plant = [&](const char* name, const std::string& extra) {
      QFile file(QString::fromStdString(export_) + QString::fromLatin1(name));
      EXPECT_TRUE(file.open(QIODevice::ReadWrite)) << name;
      file.readLine();
      const QByteArray first = file.readLine();
      file.seek(file.size());
      file.write(first + QByteArray::fromStdString(extra));
    };
    plant("GLB PATIENT.txt", "99999;D1;1;" + std::string(80, 'L') + ";Jean\r\n");
    plant("COU COURRIER GENERE.txt", "");
    return export_;
  }();
  return path;
}

// What an import left: its exit status, the lines of its report, the toy
// base and the requests it sent.
struct ImportImage {
  int exitCode = -1;
  QByteArray report;
  QJsonObject base;
  std::vector<QJsonObject> requests;
};

ImportImage ImportThroughStandIn(bool rowAtATime, const QStringList& serverOptions = {}) {
  ImportImage image;
  TdsStandIn server(TdsCertificate::SignedByTestCa, serverOptions);
  if (!server.Started()) return image;
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("base"));
  QProcessEnvironment environment = Configure(dir.path(), server.ServerName(), kPassword, "");
  EXPECT_EQ(InitBase(base, environment).exitCode, 0);
  UseBuiltInSetUp(base, server.ServerName());
  if (rowAtATime) environment.insert(QStringLiteral("QNIMPORT_ROW_AT_A_TIME"), QStringLiteral("1"));
  const size_t beforeImport = server.Log().size();
  const ProgramOutcome imported = Import(base, environment, ExportWithRefusals());
  image.exitCode = imported.exitCode;
  for (const QString& name : QDir(base).entryList({QStringLiteral("qnimport-*.log")}, QDir::Files)) {
    QFile report(QDir(base).filePath(name));
    if (report.open(QIODevice::ReadOnly)) image.report = report.readAll();
  }
  image.base = server.Base();
  const std::vector<QJsonObject> log = server.Log();
  image.requests.assign(log.begin() + static_cast<std::ptrdiff_t>(beforeImport), log.end());
  return image;
}

// The writes grouped many rows a statement against the same run written
// one row per statement (QNIMPORT_ROW_AT_A_TIME=1): the same rows in every
// table, counters included, the same report, the refused rows logged the
// same; and when the server refuses the queue's statements of many rows
// for one table, their rows go again one at a time, with the same outcome.
TEST(SqlServerWritePathTest, GroupedWritesGiveTheRowsAndReportOfRowByRowWrites) {
  const ImportImage rowByRow = ImportThroughStandIn(true);
  if (rowByRow.exitCode == -1) return;
  const ImportImage grouped = ImportThroughStandIn(false);
  const ImportImage refused =
      ImportThroughStandIn(false, {QStringLiteral("--fail"), QStringLiteral(R"(^INSERT INTO MOTCONSU \(.*\), \()")});

  ASSERT_EQ(rowByRow.exitCode, 0);
  EXPECT_TRUE(rowByRow.report.contains(platform::Ansi("n'a pas pu être importé").c_str())) << "no refused row";
  EXPECT_GT(rowByRow.base.value(QStringLiteral("MOTCONSU")).toObject().value(QStringLiteral("rows")).toArray().size(),
            500);
  for (const ImportImage* image : {&grouped, &refused}) {
    EXPECT_EQ(image->exitCode, rowByRow.exitCode);
    EXPECT_EQ(image->report.toStdString(), rowByRow.report.toStdString());
    for (const QString& table : rowByRow.base.keys()) {
      EXPECT_EQ(image->base.value(table), rowByRow.base.value(table)) << table.toStdString();
    }
  }
  // The server did refuse statements of many rows, and took their rows
  // one by one.
  int refusedGroups = 0;
  for (const QJsonObject& entry : refused.requests) {
    const QString sql = testing_support::LoggedSql(entry);
    if (sql.startsWith(QStringLiteral("INSERT INTO MOTCONSU (")) && sql.contains(QStringLiteral("), ("))) {
      ++refusedGroups;
    }
  }
  EXPECT_GT(refusedGroups, 0);
  EXPECT_LT(grouped.requests.size() * 5, rowByRow.requests.size());
}

// The certificate configured: a server whose own is signed by it is
// accepted, a self-signed one refused before the login goes out, with
// advice about the certificate.
TEST(SqlServerIdentityTest, AConfiguredCertificateIsEnforced) {
  for (const TdsCertificate certificate : {TdsCertificate::SignedByTestCa, TdsCertificate::SelfSigned}) {
    TdsStandIn server(certificate);
    if (!server.Started()) return;
    QTemporaryDir dir;
    const ProgramOutcome outcome =
        InitBase(dir.filePath(QStringLiteral("base")),
                 Configure(dir.path(), server.ServerName(), kPassword, testing_support::TdsTestCaFile()));
    bool loggedIn = false;
    for (const QJsonObject& entry : server.Log()) {
      loggedIn = loggedIn || entry.value(QStringLiteral("event")).toString() == QStringLiteral("login7");
    }
    if (certificate == TdsCertificate::SignedByTestCa) {
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
      EXPECT_TRUE(loggedIn);
    } else {
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_FALSE(loggedIn) << "the login went to a server whose certificate was not checked";
      EXPECT_TRUE(outcome.err.contains(QStringLiteral("certificat du serveur"))) << outcome.err.toStdString();
    }
  }
}

// The advice about encryption comes only with a failure that is about it:
// a server that cannot encrypt, not a port where nothing listens.
TEST(SqlServerIdentityTest, EncryptionAdviceOnlyWhenEncryptionFailed) {
  int closedPort = 0;
  {
    TdsStandIn cannotEncrypt(TdsCertificate::SignedByTestCa, {QStringLiteral("--no-encrypt")});
    if (!cannotEncrypt.Started()) return;
    QTemporaryDir dir;
    const ProgramOutcome refused = InitBase(dir.filePath(QStringLiteral("base")),
                                            Configure(dir.path(), cannotEncrypt.ServerName(), kPassword, ""));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("exige le chiffrement"))) << refused.err.toStdString();
    closedPort = std::stoi(cannotEncrypt.ServerName().substr(cannotEncrypt.ServerName().find(',') + 1));
  }
  // The stand-in is gone: nothing listens on its port any more.
  QTemporaryDir dir;
  const ProgramOutcome unreachable =
      InitBase(dir.filePath(QStringLiteral("base")),
               Configure(dir.path(), "127.0.0.1," + std::to_string(closedPort), kPassword, ""));
  EXPECT_EQ(unreachable.exitCode, 1);
  EXPECT_FALSE(unreachable.err.contains(QStringLiteral("chiffrement"))) << unreachable.err.toStdString();
}

// Without a certificate the run says the identity was not checked; the
// purge refused stops it right after.
TEST(SqlServerIdentityTest, TheRunSaysSoWhenNoCertificateIsConfigured) {
  TdsStandIn server(TdsCertificate::SelfSigned, {QStringLiteral("--fail"), QStringLiteral("^DELETE")});
  if (!server.Started()) return;
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("base"));
  const QProcessEnvironment environment = Configure(dir.path(), server.ServerName(), kPassword, "");
  ASSERT_EQ(InitBase(base, environment).exitCode, 0);
  UseBuiltInSetUp(base, server.ServerName());
  const ProgramOutcome imported = Import(base, environment);
  EXPECT_TRUE(imported.out.contains(kIdentityUnchecked)) << imported.out.toStdString();
}

// What the server receives of a password that ODBC would write with '}'
// doubled, and one that FreeTDS cannot carry, refused before anything is
// sent.
TEST(SqlServerPasswordTest, APasswordArrivesAsTypedOrIsRefusedBeforeConnecting) {
  for (const std::string password : {"p}q", "a}b;c=d", "}{=;", "é}t"}) {
    TdsStandIn server(TdsCertificate::SignedByTestCa, {QStringLiteral("--show-password")});
    if (!server.Started()) return;
    QTemporaryDir dir;
    const ProgramOutcome outcome =
        InitBase(dir.filePath(QStringLiteral("base")), Configure(dir.path(), server.ServerName(), password, ""));
    EXPECT_EQ(outcome.exitCode, 0) << password << ": " << outcome.err.toStdString();
    QString received;
    for (const QJsonObject& entry : server.Log()) {
      if (entry.value(QStringLiteral("event")).toString() == QStringLiteral("login7")) {
        received = entry.value(QStringLiteral("password")).toString();
      }
    }
    EXPECT_EQ(received.toStdString(), password);
  }
  TdsStandIn server(TdsCertificate::SignedByTestCa);
  if (!server.Started()) return;
  QTemporaryDir dir;
  const ProgramOutcome outcome =
      InitBase(dir.filePath(QStringLiteral("base")), Configure(dir.path(), server.ServerName(), "x};y", ""));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.err.contains(QStringLiteral("« }; »"))) << outcome.err.toStdString();
  EXPECT_FALSE(outcome.err.contains(QStringLiteral("x};y"))) << outcome.err.toStdString();
  for (const QJsonObject& entry : server.Log()) {
    EXPECT_NE(entry.value(QStringLiteral("event")).toString(), QStringLiteral("prelogin"))
        << "the program connected with a password it cannot carry";
  }
}

}  // namespace
