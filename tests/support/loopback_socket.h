// A listening TCP socket on a free port of 127.0.0.1, for the tests' own
// stand-ins of a server.
#pragma once

namespace testing_support {

// The socket's descriptor, its port in `*port`; the caller closes it.
int ListenOnLoopback(int* port);

}  // namespace testing_support
