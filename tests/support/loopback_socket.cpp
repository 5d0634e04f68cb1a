/*
 * Opens a loopback TCP listener and reports the port the system chose.
 */
#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace testing_support {

int ListenOnLoopback(int* port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port stays 0 and bind picks a free one, read back by getsockname.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 8);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return listener;
}

}  // namespace testing_support
