#include "engine/sql/server_watchdog.h"

#include <dirent.h>
#include <libpq-fe.h>
#include <sql.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlDriver>
#include <QSqlResult>
#include <cstdlib>

#include "engine/sql/sql_timeouts.h"

namespace engine::sql {
namespace {

using Clock = std::chrono::steady_clock;

PGconn* LibpqConnection(const QSqlDatabase& db) {
  if (db.driver() == nullptr) return nullptr;
  const QVariant handle = db.driver()->handle();
  // QPSQL names the handle's type after libpq's struct.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
    return nullptr;
  }
  return *static_cast<PGconn* const*>(handle.constData());
}

void Cut(const std::vector<int>& sockets) {
  // The descriptors stay open (the driver closes them): none is reused
  // while the driver may still read it.
  for (const int socket : sockets) ::shutdown(socket, SHUT_RDWR);
}

ServerWatchdog::Hooks LibpqHooks(PGconn* connection) {
  // PQcancel opens a connection of its own to the server, which may not
  // answer either: it runs on a thread of its own, never in the way of
  // the cut.
  std::shared_ptr<PGcancel> cancel(PQgetCancel(connection), [](PGcancel* c) {
    if (c != nullptr) PQfreeCancel(c);
  });
  const int socket = PQsocket(connection);
  return {[cancel](void*) {
            if (!cancel) return;
            std::thread([cancel] {
              char error[256];
              PQcancel(cancel.get(), error, sizeof error);
            }).detach();
          },
          [socket] {
            if (socket >= 0) Cut({socket});
          }};
}

ServerWatchdog::Hooks OdbcHooks(std::vector<int> sockets) {
  return {[](void* statement) {
            if (statement != nullptr) SQLCancel(static_cast<SQLHSTMT>(statement));
          },
          [sockets = std::move(sockets)] { Cut(sockets); }};
}

// Runs each statement of a grouped writer as a wait of the watchdog.
class WatchedGroupedWriter : public GroupedWriter {
 public:
  WatchedGroupedWriter(ServerWatchdog& watchdog, std::unique_ptr<GroupedWriter> writer)
      : watchdog_(watchdog), writer_(std::move(writer)) {}

  bool Write(const RowGroup& group) override {
    const ServerWatchdog::Wait wait = ServerWatchdog::Watch(&watchdog_);
    return writer_->Write(group);
  }
  bool Run(const std::string& sql, const std::vector<QVariant>& binds) override {
    const ServerWatchdog::Wait wait = ServerWatchdog::Watch(&watchdog_);
    return writer_->Run(sql, binds);
  }
  bool RunsTransactionSteps() const override { return writer_->RunsTransactionSteps(); }
  bool RunStep(TransactionStep step, const std::string& statement) override {
    const ServerWatchdog::Wait wait = ServerWatchdog::Watch(&watchdog_);
    return writer_->RunStep(step, statement);
  }
  bool RefusalAbortsTransaction() const override { return writer_->RefusalAbortsTransaction(); }

 private:
  ServerWatchdog& watchdog_;
  std::unique_ptr<GroupedWriter> writer_;
};

}  // namespace

std::unique_ptr<ServerWatchdog> ServerWatchdog::For(const QSqlDatabase& db, const std::vector<int>& socketsOpened) {
  const std::chrono::milliseconds bound = StatementBound();
  const std::chrono::milliseconds grace =
      std::min<std::chrono::milliseconds>(std::chrono::seconds(kCancelGraceSeconds), bound);
  if (db.driverName() == QStringLiteral("QPSQL")) {
    PGconn* connection = LibpqConnection(db);
    if (connection == nullptr) return nullptr;
    return std::make_unique<ServerWatchdog>(LibpqHooks(connection), bound, grace);
  }
  if (db.driverName() == QStringLiteral("QODBC")) {
    return std::make_unique<ServerWatchdog>(OdbcHooks(socketsOpened), bound, grace);
  }
  return nullptr;
}

ServerWatchdog::ServerWatchdog(Hooks hooks, std::chrono::milliseconds bound, std::chrono::milliseconds grace)
    : hooks_(std::move(hooks)), bound_(bound), grace_(grace), thread_([this] { Serve(); }) {}

ServerWatchdog::~ServerWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

ServerWatchdog::Wait::~Wait() {
  if (watchdog_ != nullptr) watchdog_->End();
}

ServerWatchdog::Wait ServerWatchdog::Watch(ServerWatchdog* watchdog, void* odbcStatement) {
  if (watchdog == nullptr) return Wait();
  watchdog->Begin(odbcStatement);
  return Wait(watchdog);
}

ServerWatchdog::Outcome ServerWatchdog::LastOutcome() const {
  std::lock_guard lock(mutex_);
  return cutOff_ ? Outcome::CutOff : outcome_;
}

// Beginning and ending a wait wake nobody: the watchdog sleeps until the
// bound of the wait under way, or for a bound when there is none, so that
// a statement costs two uncontended locks and no thread switch.
void ServerWatchdog::Begin(void* odbcStatement) {
  std::lock_guard lock(mutex_);
  waiting_ = true;
  ++generation_;
  started_ = Clock::now();
  odbcStatement_ = odbcStatement;
  outcome_ = Outcome::Answered;
}

void ServerWatchdog::End() {
  std::unique_lock lock(mutex_);
  // A hook may be using the wait's statement.
  changed_.wait(lock, [this] { return !hookRunning_; });
  waiting_ = false;
}

void ServerWatchdog::RunHook(std::unique_lock<std::mutex>& lock, const std::function<void()>& hook) {
  hookRunning_ = true;
  lock.unlock();
  if (hook) hook();
  lock.lock();
  hookRunning_ = false;
  changed_.notify_all();
}

void ServerWatchdog::Serve() {
  std::unique_lock lock(mutex_);
  uint64_t cancelled = 0;  // the wait whose statement was cancelled
  uint64_t cut = 0;        // the wait during which the connection was cut
  Clock::time_point cutAt;
  while (!stopping_) {
    if (!waiting_ || generation_ == cut) {
      changed_.wait_for(lock, bound_);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (cancelled != generation_) {
      if (now < started_ + bound_) {
        changed_.wait_until(lock, started_ + bound_);
        continue;
      }
      cancelled = generation_;
      outcome_ = Outcome::Cancelled;
      void* statement = odbcStatement_;
      RunHook(lock, [this, statement] {
        if (hooks_.cancel) hooks_.cancel(statement);
      });
      cutAt = Clock::now() + grace_;
      continue;
    }
    if (now < cutAt) {
      changed_.wait_until(lock, cutAt);
      continue;
    }
    cut = generation_;
    cutOff_ = true;
    RunHook(lock, hooks_.cut);
  }
}

std::unique_ptr<GroupedWriter> WatchedWriter(ServerWatchdog* watchdog, std::unique_ptr<GroupedWriter> writer) {
  if (watchdog == nullptr || writer == nullptr) return writer;
  return std::make_unique<WatchedGroupedWriter>(*watchdog, std::move(writer));
}

void* OdbcStatementOf(const QSqlQuery& query) {
  if (query.driver() == nullptr || query.result() == nullptr) return nullptr;
  const QVariant handle = query.result()->handle();
  // QODBC's is an SQLHANDLE, which ODBC's headers define as void*.
  if (!handle.isValid() || qstrcmp(handle.typeName(), "void*") != 0) return nullptr;
  return *static_cast<void* const*>(handle.constData());
}

std::vector<int> ConnectedTcpSockets() {
  std::vector<int> sockets;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return sockets;
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(folder)) continue;
    struct stat status {};
    if (::fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6) continue;
    sockets.push_back(static_cast<int>(fd));
  }
  ::closedir(folder);
  return sockets;
}

}  // namespace engine::sql
