#include "engine/sql/sql_session.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "engine/sql/server_watchdog.h"
#include "engine/sql/sql_timeouts.h"
#include "engine/sql_text.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"

namespace engine::sql {
namespace {

using platform::Ansi;

// Enough for the statements of an import run, which reuses a few dozen.
constexpr size_t kMaxPreparedStatements = 64;
constexpr size_t kMaxParsedTexts = 256;
// A table's rows name the fields they set, so that its INSERT takes as many
// texts as the sets of fields met (over a hundred for a few hundred
// patients): each is kept, prepared once on the server.
constexpr size_t kMaxOdbcStatements = 1024;

// The questions of the queue answered for one write at most.
constexpr int kMaxQueueAnswers = 4;

// The size and age at which a segment of writes is closed.
constexpr size_t kWritesPerSegment = 2000;
constexpr qint64 kSegmentMillis = 1000;

// Skips leading blanks and control bytes, then takes letters only: "  insert into T" gives
// "INSERT". A text that starts with anything else, such as a parenthesis, gives an empty word.
std::string FirstWord(const std::string& sql) {
  size_t start = 0;
  while (start < sql.size() && static_cast<unsigned char>(sql[start]) <= ' ') ++start;
  size_t end = start;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  return platform::UpperAscii(std::string_view(sql).substr(start, end - start));
}

bool IsWrite(const std::string& sql) {
  const std::string word = FirstWord(sql);
  return word == "INSERT" || word == "UPDATE" || word == "DELETE";
}

// Statements that servers prepare; others (CREATE, ALTER...) run at once.
bool IsDataStatement(const std::string& sql) {
  const std::string word = FirstWord(sql);
  return word == "SELECT" || word == "INSERT" || word == "UPDATE" || word == "DELETE" ||
         word == "WITH" || word == "VALUES";
}

// Overwrites each occurrence of `secret` in `text` in place. QSqlDatabase
// shares the buffers of the texts it was given (implicit sharing), so this
// reaches its own copies.
void WipeInPlace(const QString& text, const QString& secret) {
  // An empty secret would be found at every position without moving forward, and the loop would
  // never end.
  if (secret.isEmpty()) return;
  // constData does not detach; data() would make a private copy and leave the shared buffer as it
  // was.
  auto* data = const_cast<QChar*>(text.constData());
  for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + secret.size())) {
    std::fill(data + at, data + at + secret.size(), QChar(u'*'));
  }
}

// Opens the connection on a thread of its own while this one keeps handling
// its events, so that a window stays painted through a login that waits
// for the server (up to the login timeout). Nothing else touches the
// connection meanwhile; once open it serves this thread as usual.
bool OpenKeepingEventsHandled(QSqlDatabase& db) {
  std::atomic<bool> done{false};
  // A plain bool is enough: it is read only after join, which orders the read after the thread's
  // write.
  bool opened = false;
  std::thread opener([&] {
    opened = db.open();
    done = true;
  });
  while (!done) {
    // Without an application object there are no events to handle, and the loop only sleeps
    // between its looks at `done`.
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  opener.join();
  return opened;
}

std::vector<int> SocketsAdded(std::vector<int> before, const std::vector<int>& after) {
  std::sort(before.begin(), before.end());
  std::vector<int> added;
  for (const int socket : after) {
    if (!std::binary_search(before.begin(), before.end(), socket)) added.push_back(socket);
  }
  return added;
}

// QtSql keeps connections by name for the whole process, and adding a name already in use replaces
// the earlier connection. The atomic counter keeps names distinct even between threads.
QString NewConnectionName() {
  static std::atomic<unsigned> counter{0};
  return QStringLiteral("qnimport-sql-%1").arg(++counter);
}

}  // namespace

SqlSession::SqlSession(std::unique_ptr<SqlDialect> dialect, const std::vector<std::string>& params)
    : dialect_(std::move(dialect)),
      connectionName_(NewConnectionName()),
      serverDescription_(dialect_->ServerDescription(params)) {
  if (!QSqlDatabase::isDriverAvailable(dialect_->QtDriver())) {
    throw EngineError(Ansi("Le pilote ") + dialect_->QtDriver().toStdString() +
                      Ansi(" de QtSql n'est pas installé : la base ") + dialect_->DriverName() +
                      Ansi(" est inaccessible"));
  }
  std::string failure;
  std::string advice;
  bool timedOut = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect_->QtDriver(), connectionName_);
    try {
      password_ = dialect_->Configure(db, params);
    } catch (...) {
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(connectionName_);
      throw;
    }
    const std::vector<int> socketsBefore = ConnectedTcpSockets();
    if (OpenKeepingEventsHandled(db)) {
      open_ = true;
      watchdog_ = ServerWatchdog::For(db, SocketsAdded(socketsBefore, ConnectedTcpSockets()));
      // Connected: the password is needed nowhere any more.
      const QString secret = platform::AnsiToQString(password_);
      WipeInPlace(db.password(), secret);
      // An ODBC connection string holds it as an attribute.
      WipeInPlace(db.databaseName(), QStringLiteral("PWD=") + secret);
      WipeInPlace(db.databaseName(), QStringLiteral("PWD={") + secret);
      WipeInPlace(secret, secret);
      Wipe(password_);
    } else {
      failure = platform::QStringToAnsi(dialect_->ErrorText(db.lastError()));
      timedOut = dialect_->IsTimeout(db.lastError());
      advice = dialect_->LoginFailureAdvice(db.lastError(), params);
    }
  }
  if (!open_) {
    QSqlDatabase::removeDatabase(connectionName_);
    throw EngineError(Masked(Ansi("Impossible de se connecter à la base ") + dialect_->DriverName() + " (" +
                             serverDescription_ + ") : " + failure + advice),
                      timedOut ? EngineErrorCode::Timeout : EngineErrorCode::General);
  }
  for (const std::string& statement : dialect_->SessionSetup()) Execute(statement, {});
  queue_ = std::make_unique<WriteQueue>(*dialect_);
}

SqlSession::~SqlSession() { Close(); }

void SqlSession::Close() {
  if (!open_) return;
  // A run's transaction left open is undone, as the server would.
  RollbackRun();
  if (!open_) return;
  try {
    Flush();
  } catch (const platform::Error&) {
    // Closing cannot report it; Flush is called where a refusal can be told.
  }
  try {
    ForgetStatements();
  } catch (const platform::Error&) {
    // A group refused while closing: the server undid it.
  }
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    const ServerWatchdog::Wait wait = Waiting();
    db.close();
  }
  QSqlDatabase::removeDatabase(connectionName_);
  open_ = false;
  // The server's lock went with the connection.
  holdsBase_ = false;
  baseFileLock_.reset();
}

bool SqlSession::TryHoldBase() {
  RequireOpen();
  if (holdsBase_) return true;
  // Ends the open group, so that the dialect asks for its lock outside any earlier transaction.
  Flush();
  holdsBase_ = dialect_->TryHoldBase(*this, baseFileLock_);
  return holdsBase_;
}

void SqlSession::ReleaseBase() {
  if (!holdsBase_) return;
  holdsBase_ = false;
  try {
    // The writes are committed before the lock is given up, so that the next holder finds them in
    // the base.
    Flush();
    dialect_->ReleaseBase(*this);
  } catch (const EngineError&) {
    // The server's lock then goes with the connection.
  }
  baseFileLock_.reset();
}

void SqlSession::RequireOpen() const {
  if (!open_) throw EngineError(Ansi("La connexion à la base ") + dialect_->DriverName() + Ansi(" est fermée"));
}

void SqlSession::ForgetStatements() {
  if (queue_) {
    queue_->ForgetTables();
    RunReadyGroups();
  }
  Settle();
  background_.reset();
  groupedWriter_.reset();
  groupedWriterMade_ = false;
  statementByText_.clear();
  statements_.clear();
  odbcStatements_.clear();
  schemaVersionQuery_.reset();
}

void SqlSession::CheckSchemaVersion() {
  const std::string statement = dialect_->SchemaVersionStatement();
  if (statement.empty() || statements_.empty()) return;
  // Asked before each statement: prepared once.
  if (!schemaVersionQuery_) {
    auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
    query->setForwardOnly(true);
    if (!query->prepare(QString::fromStdString(statement))) throw ErrorOf(query->lastError());
    schemaVersionQuery_ = std::move(query);
  }
  QSqlQuery& query = *schemaVersionQuery_;
  bool read = false;
  {
    const ServerWatchdog::Wait wait = Waiting(OdbcStatementOf(query));
    read = query.exec() && query.next();
  }
  if (!read) {
    const QSqlError error = query.lastError();
    schemaVersionQuery_.reset();
    throw ErrorOf(error);
  }
  const qlonglong version = query.value(0).toLongLong();
  query.finish();
  if (version != schemaVersion_) {
    ForgetStatements();
    schemaVersion_ = version;
  }
}

QSqlQuery& SqlSession::Prepared(const std::string& sql) {
  RequireOpen();
  CheckSchemaVersion();
  auto found = statementByText_.find(sql);
  if (found != statementByText_.end()) {
    statements_.splice(statements_.begin(), statements_, found->second);
    return statements_.front().second;
  }
  QSqlQuery query(QSqlDatabase::database(connectionName_, false));
  query.setForwardOnly(true);
  const ServerWatchdog::Wait wait = Waiting();
  if (!query.prepare(platform::AnsiToQString(sql))) throw ErrorOf(query.lastError());
  statements_.emplace_front(sql, std::move(query));
  statementByText_[sql] = statements_.begin();
  if (statements_.size() > kMaxPreparedStatements) {
    statementByText_.erase(statements_.back().first);
    statements_.pop_back();
  }
  return statements_.front().second;
}

QSqlError SqlSession::Run(QSqlQuery& query, const std::vector<QVariant>& binds) {
  for (size_t i = 0; i < binds.size(); ++i) query.bindValue(static_cast<int>(i), binds[i]);
  const ServerWatchdog::Wait wait = Waiting(OdbcStatementOf(query));
  if (query.exec()) return QSqlError();
  const QSqlError error = query.lastError();
  query.finish();
  return error;
}

void SqlSession::Forget(const std::string& sql) {
  auto found = statementByText_.find(sql);
  // The text may already be gone: replaying a group calls Prepared, which can drop every statement
  // on a schema change.
  if (found == statementByText_.end()) return;
  statements_.erase(found->second);
  statementByText_.erase(found);
}

bool SqlSession::SegmentFull() const {
  return segmentSize_ >= kWritesPerSegment || segmentAge_.elapsed() >= kSegmentMillis;
}

void SqlSession::CloseFullSegment() {
  if (inSegment_ && SegmentFull()) CloseSegment();
}

template <typename Take>
bool SqlSession::Queued(const Take& take) {
  RequireOpen();
  if (!queue_) return false;
  // A table's description, then the values of its key: two answers, or a
  // few more when the schema changes meanwhile.
  for (int answers = 0; answers < kMaxQueueAnswers; ++answers) {
    std::optional<WriteQueue::Read> read;
    const bool taken = take(read);
    RunReadyGroups();
    if (!read) return taken;
    if (!Answer(*read)) return false;
  }
  return false;
}

bool SqlSession::TryQueue(const std::string& sql, const std::vector<QVariant>& binds, int64_t& changed) {
  return Queued([&](std::optional<WriteQueue::Read>& read) { return queue_->TryTake(sql, binds, changed, read); });
}

bool SqlSession::TryQueueRow(const WriteStatement& shape, const std::vector<QVariant>& binds, int64_t& changed) {
  return Queued([&](std::optional<WriteQueue::Read>& read) { return queue_->TryTakeRow(shape, binds, changed, read); });
}

bool SqlSession::AcceptsAnyText(const std::string& table, const std::string& column) {
  RequireOpen();
  if (!queue_) return false;
  for (int answers = 0; answers < kMaxQueueAnswers; ++answers) {
    std::optional<WriteQueue::Read> read;
    const bool accepts = queue_->AcceptsAnyText(table, column, read);
    if (!read) return accepts;
    Answer(*read);
  }
  return false;
}

bool SqlSession::Answer(const WriteQueue::Read& read) {
  if (read.kind == WriteQueue::Read::Kind::Facts) {
    queue_->Describe(read.table, dialect_->QueueableFacts(*this, read.table));
    return true;
  }
  return queue_->Count(read, Select(read.select, {}).rows);
}

void SqlSession::RunReadyGroups() {
  for (RowGroup& group : queue_->TakeReady()) RunGroup(std::move(group));
}

void SqlSession::RunGroup(RowGroup group) {
  if (!groupedWriterMade_) {
    groupedWriter_ =
        WatchedWriter(watchdog_.get(), dialect_->MakeGroupedWriter(QSqlDatabase::database(connectionName_, false)));
    if (groupedWriter_) background_ = std::make_unique<BackgroundWrites>(*groupedWriter_);
    groupedWriterMade_ = true;
  }
  if (!background_ || sendingForAStatement_) {
    // Run here: a statement waits for it at once (the thread's hand-over
    // would cost more than it spares), or there is no thread.
    Settle();
    CloseFullSegment();
    BeginSegment();
    ++segmentSize_;
    const bool done = groupedWriter_ && groupedWriter_->Write(group);
    EndGroup({std::move(group), std::nullopt}, done);
    return;
  }
  if (!groupedWriter_->RunsTransactionSteps()) {
    CloseFullSegment();
    BeginSegment();
  } else if (inSegment_ && SegmentFull()) {
    // The segment's own steps go the same way, after its groups: a commit
    // waits here for nothing.
    background_->Start(SegmentClosing(), dialect_->TransactionStatement(SegmentClosing()));
    inSegment_ = false;
  }
  if (!inSegment_) {
    RequireOpen();
    background_->Start(SegmentOpening(), dialect_->TransactionStatement(SegmentOpening()));
    inSegment_ = true;
    segmentSize_ = 0;
    segmentAge_.start();
  }
  ++segmentSize_;
  background_->Start(std::move(group));
  // What the groups that ran hold is given back as they go.
  EndBackgroundWrites(background_->TakeFinished());
}

void SqlSession::Settle() {
  if (background_) EndBackgroundWrites(background_->Finish());
}

void SqlSession::EndBackgroundWrites(std::vector<BackgroundWrites::Write> writes) {
  for (BackgroundWrites::Write& write : writes) {
    using Outcome = BackgroundWrites::Write::Outcome;
    // A group after a refused one, once that one went through QtSql after
    // all, runs as it would have.
    bool done = write.outcome == Outcome::Accepted;
    if (write.outcome == Outcome::NotRun && groupedWriter_) {
      done = write.step ? groupedWriter_->RunStep(*write.step, write.group.sql) : groupedWriter_->Write(write.group);
    }
    EndGroup(std::move(write), done);
  }
}

void SqlSession::DropBackgroundWrites() {
  if (background_) background_->Finish();
}

void SqlSession::EndGroup(BackgroundWrites::Write write, bool done) {
  RowGroup& group = write.group;
  if (write.step) {
    if (*write.step == SegmentClosing()) segmentWrites_.clear();
    // QtSql tells the refusal as one of the session's own steps.
    if (!done) RunStepHere(*write.step);
  } else if (group.kind == RowGroup::Kind::Statement) {
    // The queue's statistics change no row: nothing to run again, and one
    // refused only leaves the segment to be made as it was.
    if (!done && groupedWriter_ && groupedWriter_->RefusalAbortsTransaction()) RecoverSegment();
  } else if (done) {
    WriteDone(group.sql, std::move(group.values));
  } else {
    RetryThroughQtSql(group.sql, std::move(group.values));
  }
}

void SqlSession::RetryThroughQtSql(const std::string& sql, std::vector<QVariant> binds) {
  if (groupedWriter_ && groupedWriter_->RefusalAbortsTransaction()) RecoverSegment();
  if (!queue_) {
    RunGroupedThroughQtSql(sql, std::move(binds));
    return;
  }
  // One row at a time: the rows the server takes on their own are written,
  // and a refusal is the one of its row.
  for (auto& [rowSql, rowBinds] : queue_->RowsOf(sql, binds)) RunGroupedThroughQtSql(rowSql, std::move(rowBinds));
}

void SqlSession::RunGroupedThroughQtSql(const std::string& sql, std::vector<QVariant> binds) {
  QSqlQuery& query = Prepared(sql);
  const QSqlError error = Run(query, binds);
  if (!error.isValid()) {
    query.finish();
    WriteDone(sql, std::move(binds));
    return;
  }
  const EngineError refusal = ErrorOf(error);
  RecoverSegment();
  throw platform::Error(refusal.what() +
                        Ansi(" (refus d'un groupe d'écritures que rien ne laissait prévoir ; relancez "
                             "l'importation avec QNIMPORT_ROW_AT_A_TIME=1 pour écrire ligne par ligne)"));
}

void SqlSession::BeforeStatement(bool write) {
  if (queue_) {
    sendingForAStatement_ = true;
    try {
      queue_->Send();
      RunReadyGroups();
    } catch (...) {
      sendingForAStatement_ = false;
      throw;
    }
    sendingForAStatement_ = false;
  }
  Settle();
  // A full segment is committed here rather than after its last write, whose
  // result rows the caller may still be reading.
  CloseFullSegment();
  // Within a run's transaction every statement has a savepoint to go back
  // to: one refused must not abort the run's transaction.
  if (write || inRun_) BeginSegment();
  if (write) ++segmentSize_;
}

int64_t SqlSession::ExecutedThroughOdbc(const std::string& sql, const std::vector<QVariant>& binds) {
  RequireOpen();
  CheckSchemaVersion();
  BeforeStatement(true);
  QSqlError error;
  OdbcStatement* statement = OdbcPrepared(sql, error);
  bool done = false;
  if (statement != nullptr) {
    const ServerWatchdog::Wait wait = Waiting(statement->handle());
    done = statement->Execute(binds, error);
  }
  if (!done) OdbcRefused(error);
  WriteDone(sql, binds);
  if (queue_) queue_->RanAtOnce(sql, binds);
  return std::max<int64_t>(statement->RowsAffected(), 0);
}

RowSet SqlSession::SelectedThroughOdbc(const std::string& sql, const std::vector<QVariant>& binds,
                                       const std::vector<FieldDef>* fieldsHint) {
  RequireOpen();
  CheckSchemaVersion();
  BeforeStatement(false);
  QSqlError error;
  OdbcStatement* statement = OdbcPrepared(sql, error);
  RowSet result;
  QSqlRecord columns;
  // The fields are known once the columns are: before the first row.
  const auto describe = [&] {
    const bool hinted = fieldsHint != nullptr && static_cast<int>(fieldsHint->size()) == columns.count();
    result.fields = hinted ? *fieldsHint : dialect_->RecordFields(columns);
  };
  const auto read = [&](std::vector<QVariant>& values) {
    if (result.fields.empty()) describe();
    std::vector<Value> row;
    row.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) row.push_back(dialect_->Read(values[i], result.fields[i]));
    result.rows.push_back(std::move(row));
  };
  bool done = false;
  if (statement != nullptr) {
    const ServerWatchdog::Wait wait = Waiting(statement->handle());
    done = statement->Query(binds, columns, read, error);
  }
  if (!done) OdbcRefused(error);
  if (columns.isEmpty()) throw EngineError(Ansi("L'instruction ne renvoie aucun enregistrement : ") + sql);
  if (result.fields.empty()) describe();
  return result;
}

OdbcStatement* SqlSession::OdbcPrepared(const std::string& sql, QSqlError& error) {
  auto found = odbcStatements_.find(sql);
  if (found != odbcStatements_.end()) return found->second.get();
  if (odbcStatements_.size() >= kMaxOdbcStatements) odbcStatements_.clear();
  const ServerWatchdog::Wait wait = Waiting();
  std::unique_ptr<OdbcStatement> prepared =
      OdbcStatement::Prepare(QSqlDatabase::database(connectionName_, false), sql, error);
  if (!prepared) return nullptr;
  return odbcStatements_.emplace(sql, std::move(prepared)).first->second.get();
}

void SqlSession::OdbcRefused(QSqlError error) {
  if (!error.isValid()) {
    error = QSqlError(QStringLiteral("QODBC"), QStringLiteral("la connexion ODBC est inaccessible"),
                      QSqlError::ConnectionError);
  }
  const EngineError refusal = ErrorOf(error);
  RecoverSegment();
  throw refusal;
}

QSqlQuery& SqlSession::Executed(const std::string& sql, const std::vector<QVariant>& binds) {
  const bool write = IsWrite(sql);
  BeforeStatement(write);
  QSqlQuery* query = nullptr;
  try {
    query = &Prepared(sql);
  } catch (const EngineError&) {
    // A statement the server cannot even prepare aborts the segment too.
    RecoverSegment();
    throw;
  }
  QSqlError error = Run(*query, binds);
  // Another connection changed the table since the statement was prepared.
  if (error.isValid() && dialect_->IsStalePlan(error)) {
    RecoverSegment();
    Forget(sql);
    query = &Prepared(sql);
    error = Run(*query, binds);
  }
  if (!error.isValid()) {
    if (write) {
      WriteDone(sql, binds);
      if (queue_) queue_->RanAtOnce(sql, binds);
    }
    return *query;
  }
  const EngineError refusal = ErrorOf(error);
  RecoverSegment();
  throw refusal;
}

TransactionStep SqlSession::SegmentOpening() const {
  return inRun_ ? TransactionStep::Savepoint : TransactionStep::Begin;
}

TransactionStep SqlSession::SegmentClosing() const {
  return inRun_ ? TransactionStep::ReleaseSavepoint : TransactionStep::Commit;
}

void SqlSession::RunStepHere(TransactionStep step) {
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  const ServerWatchdog::Wait wait = Waiting();
  bool done = false;
  switch (step) {
    case TransactionStep::Begin: done = db.transaction(); break;
    case TransactionStep::Commit: done = db.commit(); break;
    case TransactionStep::Rollback: done = db.rollback(); break;
    case TransactionStep::Savepoint:
    case TransactionStep::ReleaseSavepoint:
    case TransactionStep::RollbackToSavepoint: {
      const std::string statement = dialect_->TransactionStatement(step);
      if (statement.empty()) return;
      QSqlQuery query(db);
      query.setForwardOnly(true);
      if (query.exec(QString::fromStdString(statement))) return;
      throw ErrorOf(query.lastError());
    }
  }
  if (!done) throw ErrorOf(db.lastError());
}

void SqlSession::UndoSegmentHere() {
  if (!inRun_) {
    // Whatever the server says, the segment is over.
    const ServerWatchdog::Wait wait = Waiting();
    QSqlDatabase::database(connectionName_, false).rollback();
    return;
  }
  RunStepHere(TransactionStep::RollbackToSavepoint);
  RunStepHere(TransactionStep::ReleaseSavepoint);
}

void SqlSession::BeginSegment() {
  if (inSegment_) return;
  RequireOpen();
  RunStepHere(SegmentOpening());
  inSegment_ = true;
  segmentSize_ = 0;
  segmentAge_.start();
}

void SqlSession::WriteDone(const std::string& sql, std::vector<QVariant> binds) {
  segmentWrites_.emplace_back(sql, std::move(binds));
}

void SqlSession::Flush() {
  if (queue_) {
    queue_->Send();
    RunReadyGroups();
  }
  CloseSegment();
}

void SqlSession::CloseSegment() {
  Settle();
  if (!inSegment_) return;
  inSegment_ = false;
  segmentWrites_.clear();
  RunStepHere(SegmentClosing());
}

void SqlSession::BeginRun() {
  RequireOpen();
  if (inRun_) return;
  Flush();
  RunStepHere(TransactionStep::Begin);
  inRun_ = true;
}

void SqlSession::CommitRun() {
  Flush();
  if (!inRun_) return;
  RunStepHere(TransactionStep::Commit);
  inRun_ = false;
}

bool SqlSession::RollbackRun() {
  if (!inRun_ || !open_) return false;
  inRun_ = false;
  inSegment_ = false;
  segmentWrites_.clear();
  if (queue_) queue_->Drop();
  DropBackgroundWrites();
  bool rolledBack = false;
  {
    const ServerWatchdog::Wait wait = Waiting();
    rolledBack = QSqlDatabase::database(connectionName_, false).rollback();
  }
  if (!rolledBack) {
    // The server undoes what a connection it lost left open: the
    // connection goes.
    Close();
  }
  return true;
}

void SqlSession::RecoverSegment() {
  Settle();
  if (!inSegment_) return;
  inSegment_ = false;
  UndoSegmentHere();
  std::vector<std::pair<std::string, std::vector<QVariant>>> writes;
  writes.swap(segmentWrites_);
  if (writes.empty()) return;
  BeginSegment();
  for (const auto& [sql, binds] : writes) {
    QSqlQuery& query = Prepared(sql);
    const QSqlError error = Run(query, binds);
    if (error.isValid()) throw ErrorOf(error);
    query.finish();
    segmentWrites_.emplace_back(sql, binds);
  }
  segmentSize_ = segmentWrites_.size();
}

RowSet SqlSession::Select(const std::string& sql, const std::vector<QVariant>& binds,
                          const std::vector<FieldDef>* fieldsHint) {
  if (dialect_->PreparesThroughOdbc() && !IsWrite(sql)) {
    return SelectedThroughOdbc(sql, binds, fieldsHint);
  }
  QSqlQuery& query = Executed(sql, binds);
  RowSet result;
  if (!query.isSelect()) {
    query.finish();
    throw EngineError(Ansi("L'instruction ne renvoie aucun enregistrement : ") + sql);
  }
  const int columns = query.record().count();
  if (fieldsHint != nullptr && static_cast<int>(fieldsHint->size()) == columns) {
    result.fields = *fieldsHint;
  } else {
    result.fields = dialect_->ResultFields(query);
  }
  const ServerWatchdog::Wait wait = Waiting(OdbcStatementOf(query));
  while (query.next()) {
    std::vector<Value> row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) row.push_back(dialect_->Read(query.value(i), result.fields[i]));
    result.rows.push_back(std::move(row));
  }
  const QSqlError error = query.lastError();
  query.finish();
  if (error.isValid()) throw ErrorOf(error);
  return result;
}

int64_t SqlSession::Execute(const std::string& sql, const std::vector<QVariant>& binds) {
  if (!IsDataStatement(sql) && binds.empty()) {
    RequireOpen();
    // Statements that change the schema or the session run on their own
    // (within a run's transaction, in a segment of their own).
    Flush();
    if (inRun_) BeginSegment();
    QSqlQuery direct(QSqlDatabase::database(connectionName_, false));
    // Forward-only: a plain batch, not a server cursor around DDL.
    direct.setForwardOnly(true);
    bool done = false;
    {
      const ServerWatchdog::Wait wait = Waiting();
      done = direct.exec(platform::AnsiToQString(sql));
    }
    if (!done) {
      const EngineError refusal = ErrorOf(direct.lastError());
      RecoverSegment();
      throw refusal;
    }
    const int64_t changed = std::max<int64_t>(direct.numRowsAffected(), 0);
    if (inRun_) CloseSegment();
    return changed;
  }
  int64_t queued = 0;
  if (TryQueue(sql, binds, queued)) return queued;
  if (dialect_->PreparesThroughOdbc() && IsWrite(sql)) return ExecutedThroughOdbc(sql, binds);
  QSqlQuery& query = Executed(sql, binds);
  const int64_t changed = query.numRowsAffected();
  query.finish();
  return changed < 0 ? 0 : changed;
}

// The returned reference survives later insertions but not the clearing of a full store, so it
// must be used before another new text is parsed.
const SqlSession::ParsedText& SqlSession::Parsed(const std::string& sql) {
  auto found = parsedTexts_.find(sql);
  if (found != parsedTexts_.end()) return found->second;
  // Texts built with their values inside would grow the store without end.
  if (parsedTexts_.size() >= kMaxParsedTexts) parsedTexts_.clear();
  ParsedText parsed{ReplaceSqlParams(sql, "?"), {}};
  for (const SqlParamRef& ref : FindSqlParams(sql)) parsed.params.push_back(ref.name);
  return parsedTexts_.emplace(sql, std::move(parsed)).first->second;
}

const std::string& SqlSession::PositionalSql(const std::string& sql) { return Parsed(sql).positional; }

std::vector<QVariant> SqlSession::BindParams(const std::string& sql, const ParamList& params) {
  const std::vector<std::string>& names = Parsed(sql).params;
  std::vector<QVariant> binds;
  binds.reserve(names.size());
  for (const std::string& name : names) {
    // The last parameter of that name holds.
    const Param* found = nullptr;
    for (auto p = params.rbegin(); p != params.rend() && found == nullptr; ++p) {
      if (platform::EqualsIgnoreAsciiCase(p->name, name)) found = &*p;
    }
    if (found == nullptr) {
      throw EngineError(Ansi("Aucune valeur pour le paramètre '") + name + "'");
    }
    binds.push_back(dialect_->Bind(found->value, std::nullopt));
  }
  return binds;
}

ServerWatchdog::Wait SqlSession::Waiting(void* odbcStatement) const {
  return ServerWatchdog::Watch(watchdog_.get(), odbcStatement);
}

EngineError SqlSession::UnansweredError() const {
  const bool cutOff = watchdog_->LastOutcome() == ServerWatchdog::Outcome::CutOff;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(watchdog_->bound()).count();
  return EngineError(Ansi("Le serveur ") + dialect_->DriverName() + " (" + serverDescription_ +
                         Ansi(") n'a pas répondu en ") + std::to_string(seconds) +
                         (cutOff ? Ansi(" s : l'instruction a été annulée, puis la connexion abandonnée")
                                 : Ansi(" s : l'instruction a été annulée")) +
                         Ansi(". Vérifiez que le serveur fonctionne, puis relancez l'importation."),
                     EngineErrorCode::Timeout);
}

EngineError SqlSession::ErrorOf(const QSqlError& error) const {
  if (watchdog_ && watchdog_->LastOutcome() != ServerWatchdog::Outcome::Answered) return UnansweredError();
  const std::string text = platform::QStringToAnsi(dialect_->ErrorText(error));
  if (dialect_->IsTimeout(error)) {
    return EngineError(Masked(Ansi("Le serveur ") + dialect_->DriverName() + " (" + serverDescription_ +
                              Ansi(") n'a pas répondu dans le délai permis : ") + text),
                       EngineErrorCode::Timeout);
  }
  if (dialect_->IsKeyViolation(error)) {
    return EngineError(Masked(Ansi("Violation de clé : ") + text), EngineErrorCode::KeyViolation);
  }
  return EngineError(Masked(Ansi("Erreur du serveur SQL : ") + text));
}

// password_ is emptied once the login succeeds, so masking acts on the messages of a failed login
// and later texts pass unchanged.
std::string SqlSession::Masked(std::string text) const { return MaskedWhole(std::move(text), password_); }

void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

std::string MaskedWhole(std::string text, const std::string& secret) {
  // An empty secret would match everywhere and the text would grow without end.
  if (secret.empty()) return text;
  // A letter or digit of Windows-1252 text (accented letters included).
  const auto isWordByte = [](char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return std::isalnum(b) || b >= 0xC0;
  };
  // Neighbours count only on a side where the secret itself has a letter or digit. With secret
  // "x", "exist x" becomes "exist ****": the first x touches letters and the second stands alone.
  // With secret "#a", "user#a" becomes "user****".
  const bool wordStart = isWordByte(secret.front());
  const bool wordEnd = isWordByte(secret.back());
  size_t at = 0;
  while ((at = text.find(secret, at)) != std::string::npos) {
    const size_t end = at + secret.size();
    const bool joinedBefore = wordStart && at > 0 && isWordByte(text[at - 1]);
    const bool joinedAfter = wordEnd && end < text.size() && isWordByte(text[end]);
    if (joinedBefore || joinedAfter) {
      // Moves one byte only, as another occurrence may begin inside the one passed over.
      ++at;
      continue;
    }
    text.replace(at, secret.size(), "****");
    // Steps over the asterisks just written; otherwise a secret of "*" would be found in its own
    // replacement forever.
    at += 4;
  }
  return text;
}

}  // namespace engine::sql
