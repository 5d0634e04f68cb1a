// A SQL Server login against a listener that records every byte it receives
// and answers as a silent or a broken server, or one that cannot encrypt,
// would: the login ends with an
// error, and the password never leaves the program, neither as written, nor
// as UTF-16, nor in the scrambled form of an unencrypted login packet.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "engine/engine_error.h"
#include "engine/sql/sql_driver.h"
#include "tests/support/loopback_socket.h"

namespace engine::sql {
namespace {

const std::string kPassword = "Secr3t-Mot";

enum class Behaviour {
  Silent,            // accepts and never answers
  DropsFirstPacket,  // reads the first packet, then closes
  ClosesAtOnce,      // closes as soon as it accepts
  CannotEncrypt,     // answers the first packet saying it cannot encrypt, then listens
};

// A pre-login answer of a server without encryption: a version, and
// encryption "not supported" (2).
const unsigned char kCannotEncryptAnswer[] = {
    0x04, 0x01, 0x00, 26, 0x00, 0x00, 0x01, 0x00,  // tabular reply, last packet, 26 bytes
    0x00, 0x00, 11, 0x00, 6,                        // VERSION at 11, 6 bytes
    0x01, 0x00, 17, 0x00, 1,                        // ENCRYPTION at 17, 1 byte
    0xFF,                                           // end of options
    0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00,             // version 15.0.2000
    0x02};                                          // encryption not supported

class RecordingListener {
 public:
  explicit RecordingListener(Behaviour behaviour) : behaviour_(behaviour) {
    listener_ = testing_support::ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RecordingListener() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitReadable(listener_)) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      if (behaviour_ != Behaviour::ClosesAtOnce) {
        bool answered = false;
        while (WaitReadable(client)) {
          char buffer[4096];
          const ssize_t n = ::read(client, buffer, sizeof buffer);
          if (n <= 0) break;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buffer, static_cast<size_t>(n));
          }
          if (behaviour_ == Behaviour::DropsFirstPacket) break;
          if (behaviour_ == Behaviour::CannotEncrypt && !answered) {
            answered = ::write(client, kCannotEncryptAnswer, sizeof kCannotEncryptAnswer) > 0;
          }
        }
      }
      ::close(client);
    }
  }

  Behaviour behaviour_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};

std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The password as an unencrypted login packet of the newer protocol carries
// it: UTF-16, each byte's halves swapped and XORed with 0xA5.
std::string Scrambled(const std::string& ascii) {
  std::string out;
  for (char c : Utf16(ascii)) {
    const auto b = static_cast<unsigned char>(c);
    out += static_cast<char>((((b << 4) | (b >> 4)) & 0xFF) ^ 0xA5);
  }
  return out;
}

class TdsListenerTest : public ::testing::TestWithParam<Behaviour> {};

TEST_P(TdsListenerTest, TheLoginEndsWithAnErrorAndThePasswordNeverLeaves) {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
  RecordingListener listener(GetParam());
  SqlDriver driver(SqlFlavour::MsSql);
  std::string message;
  EngineErrorCode code = EngineErrorCode::General;
  try {
    driver.Connect({"SERVER NAME=127.0.0.1," + std::to_string(listener.port()), "DATABASE NAME=cabinet",
                    "USER NAME=praticien", "PASSWORD=" + kPassword});
    ADD_FAILURE() << "connected to a server that never answered";
  } catch (const EngineError& error) {
    message = error.what();
    code = error.code();
  }
  // The login timeout, not a wait without end.
  if (GetParam() == Behaviour::Silent) {
    EXPECT_EQ(code, EngineErrorCode::Timeout) << message;
  }
  EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
  EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
  const std::string received = listener.Received();
  if (GetParam() != Behaviour::ClosesAtOnce) {
    EXPECT_FALSE(received.empty()) << "the driver never reached the listener";
  }
  for (const std::string& form : {kPassword, Utf16(kPassword), Scrambled(kPassword)}) {
    EXPECT_EQ(received.find(form), std::string::npos) << "the password went out: " << message;
  }
}

// While the login waits for a silent server, the program's events are still
// handled: a window would stay painted.
TEST(TdsLoginWaitTest, TheEventLoopKeepsTurningWhileTheLoginWaits) {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
  static int argc = 1;
  static char name[] = "tds_listener_test";
  static char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(100);
  RecordingListener listener(Behaviour::Silent);
  SqlDriver driver(SqlFlavour::MsSql);
  EXPECT_THROW(driver.Connect({"SERVER NAME=127.0.0.1," + std::to_string(listener.port()),
                               "DATABASE NAME=cabinet", "USER NAME=praticien", "PASSWORD=" + kPassword}),
               EngineError);
  EXPECT_GT(ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, TdsListenerTest,
                         ::testing::Values(Behaviour::Silent, Behaviour::DropsFirstPacket,
                                           Behaviour::ClosesAtOnce, Behaviour::CannotEncrypt),
                         [](const auto& info) {
                           switch (info.param) {
                             case Behaviour::Silent: return "Silent";
                             case Behaviour::DropsFirstPacket: return "DropsFirstPacket";
                             case Behaviour::ClosesAtOnce: return "ClosesAtOnce";
                             case Behaviour::CannotEncrypt: return "CannotEncrypt";
                           }
                           return "";
                         });

}  // namespace
}  // namespace engine::sql
