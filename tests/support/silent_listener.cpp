#include "tests/support/silent_listener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "tests/support/loopback_socket.h"

namespace testing_support {

SilentListener::SilentListener() {
  listener_ = ListenOnLoopback(&port_);
  thread_ = std::thread([this] { Serve(); });
}

SilentListener::~SilentListener() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

// What a client sends is left unread; its connections stay open until the
// listener ends.
void SilentListener::Serve() {
  std::vector<int> clients;
  pollfd waiting{listener_, POLLIN, 0};
  while (!stop_) {
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    clients.push_back(client);
    ++accepted_;
  }
  for (const int client : clients) ::close(client);
}

}  // namespace testing_support
