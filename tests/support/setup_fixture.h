// What a connection set-up test needs around it: a base folder, a program
// folder, the engine configuration and the program's settings in temporary
// places, a notifier that records what would be shown, and a password
// source answering with a known password.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/connection_setup.h"
#include "database/database_notifier.h"
#include "database/sql_login.h"
#include "engine/database.h"
#include "engine/session.h"
#include "tests/support/environment_guard.h"
#include "tests/support/passwords.h"
#include "tests/support/test_files.h"

namespace testing_support {

class RecordingNotifier : public database::DatabaseNotifier {
 public:
  void ShowWarning(const std::string& text) override { shown.push_back("warning:" + text); }
  void ShowPlainMessage(const std::string& text) override { shown.push_back("plain:" + text); }
  void BeepExclamation() override { shown.push_back("beep"); }

  std::vector<std::string> shown;
};

inline const char kTestPassword[] = "Zq7-motdepasse-9xK";

class SetupFixture : public testing::Test {
 protected:
  SetupFixture() {
    environment_.Set("QNIMPORT_ENGINE_CONFIG", config_.File("engine.cfg"));
    environment_.Set("QNIMPORT_SETTINGS", config_.File("qnimport.ini"));
    environment_.Unset("QNIMPORT_SQL_PASSWORD");
  }

  // A fresh set-up object, as at program start.
  database::ConnectionSetup& NewSetup(engine::Session& session) {
    setup_ = std::make_unique<database::ConnectionSetup>(session, passwords_, notifier_,
                                                         program_.Path());
    return *setup_;
  }

  void WriteGravotik(const std::string& text) { WriteBytes(base_.File("GRAVOTIK.VER"), text); }

  void MakeParadoxFiles() {
    for (const char* name : {"MetaTable.DB", "metafield.db", "TABLELINK.DB", "patients.db", "Medecins.db"}) {
      WriteBytes(base_.File(name), "");
    }
  }

  EnvironmentGuard environment_;
  TempFolder base_;
  TempFolder program_;
  TempFolder config_;
  RecordingNotifier notifier_;
  FixedPasswordSource passwords_{kTestPassword};
  std::unique_ptr<database::ConnectionSetup> setup_;
};

}  // namespace testing_support
