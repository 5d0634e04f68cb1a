// A server on a free port of 127.0.0.1 that accepts every connection and
// never answers: a client's login waits on it until its own timeout.
//
//   testing_support::SilentListener silent;
//   ... connect to 127.0.0.1:silent.port() ...
//   silent.Accepted()  // how many connections it took so far
#pragma once

#include <atomic>
#include <thread>

namespace testing_support {

class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }
  int Accepted() const { return accepted_; }

 private:
  void Serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace testing_support
