// A bound, kept by the client, on every wait for a SQL server's answer: a
// server may stop answering and keep its connection up (a backend process
// stopped, a server stuck), and then neither its own statement timeout nor
// the connection's keepalives end the wait. Past the bound
// (StatementBound(), sql_timeouts.h) the statement is cancelled; when the
// wait still lasts kCancelGraceSeconds later (or the bound, if shorter),
// the connection is cut, so that the driver's call returns with an error.
//
//   std::unique_ptr<ServerWatchdog> watchdog = ServerWatchdog::For(db, socketsOpened);
//   {
//     const ServerWatchdog::Wait wait = ServerWatchdog::Watch(watchdog.get(), odbcStatement);
//     query.exec();            // on whichever thread uses the connection
//   }
//   if (watchdog->LastOutcome() != ServerWatchdog::Outcome::Answered) ... say so ...
//
// The connection serves one thread at a time, so there is at most one wait
// at a time. Once cut, the connection stays cut: every later use fails.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/sql/grouped_writer.h"

namespace engine::sql {

class ServerWatchdog {
 public:
  enum class Outcome { Answered, Cancelled, CutOff };

  struct Hooks {
    // Asks the server to stop the statement under way; `odbcStatement` is
    // the wait's ODBC statement handle, null when it has none. Must not
    // block for long: the cut comes after it.
    std::function<void(void* odbcStatement)> cancel;
    // Ends the connection's link to the server at once.
    std::function<void()> cut;
  };

  // The watchdog of an open connection: QPSQL cancels through libpq
  // (PQcancel) and cuts its socket; QODBC cancels the wait's statement
  // (SQLCancel) and cuts `socketsOpened`, the sockets its open made. Null
  // for a base that is no server (SQLite).
  static std::unique_ptr<ServerWatchdog> For(const QSqlDatabase& db, const std::vector<int>& socketsOpened);

  ServerWatchdog(Hooks hooks, std::chrono::milliseconds bound, std::chrono::milliseconds grace);
  ~ServerWatchdog();
  ServerWatchdog(const ServerWatchdog&) = delete;
  ServerWatchdog& operator=(const ServerWatchdog&) = delete;

  // One wait on the server, from its making to its end; does nothing
  // without a watchdog.
  class [[nodiscard]] Wait {
   public:
    Wait() = default;
    Wait(Wait&& other) noexcept : watchdog_(other.watchdog_) { other.watchdog_ = nullptr; }
    Wait& operator=(Wait&&) = delete;
    ~Wait();

   private:
    friend class ServerWatchdog;
    explicit Wait(ServerWatchdog* watchdog) : watchdog_(watchdog) {}
    ServerWatchdog* watchdog_ = nullptr;
  };
  static Wait Watch(ServerWatchdog* watchdog, void* odbcStatement = nullptr);

  // How the latest wait ended; CutOff for good once the connection was cut.
  Outcome LastOutcome() const;
  std::chrono::milliseconds bound() const { return bound_; }

 private:
  void Begin(void* odbcStatement);
  void End();
  void Serve();
  // Runs a hook without the lock; the wait does not end meanwhile.
  void RunHook(std::unique_lock<std::mutex>& lock, const std::function<void()>& hook);

  Hooks hooks_;
  const std::chrono::milliseconds bound_;
  const std::chrono::milliseconds grace_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  uint64_t generation_ = 0;  // counts the waits begun
  std::chrono::steady_clock::time_point started_;
  void* odbcStatement_ = nullptr;
  bool hookRunning_ = false;
  Outcome outcome_ = Outcome::Answered;
  bool cutOff_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// A grouped writer whose every statement is a wait of `watchdog` (which
// outlives it); `writer` itself when there is no watchdog.
std::unique_ptr<GroupedWriter> WatchedWriter(ServerWatchdog* watchdog, std::unique_ptr<GroupedWriter> writer);

// The ODBC statement handle of a QODBC query, null for any other.
void* OdbcStatementOf(const QSqlQuery& query);

// The connected TCP sockets of this process, to tell those a connection's
// open made (ServerWatchdog::For).
std::vector<int> ConnectedTcpSockets();

}  // namespace engine::sql
