// A Paradox base in a temporary folder, opened through the driver, and
// helpers to read what cursors and statements give.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "engine/paradox/driver/paradox_driver.h"
#include "platform/ansi_text.h"

namespace engine {

// Lets GoogleTest print values in its messages.
inline void PrintTo(const Value& v, std::ostream* os) {
  switch (v.kind()) {
    case Value::Kind::Null: *os << "null"; break;
    case Value::Kind::Integer: *os << v.integer(); break;
    case Value::Kind::Float: *os << v.floating(); break;
    case Value::Kind::Logical: *os << (v.logical() ? "true" : "false"); break;
    case Value::Kind::Date: *os << v.date().toString(Qt::ISODate).toStdString(); break;
    case Value::Kind::Time: *os << v.time().toString(Qt::ISODate).toStdString(); break;
    case Value::Kind::DateTime: *os << v.dateTime().toString(Qt::ISODate).toStdString(); break;
    // Texts hold ANSI bytes; they are converted to UTF-8 for the message and quoted, so that
    // trailing blanks show and the text '12' differs from the number 12.
    case Value::Kind::Text: *os << '\'' << platform::AnsiToUtf8(v.text()) << '\''; break;
  }
}

}  // namespace engine

namespace paradox_test {

using engine::FieldDef;
using engine::FieldType;
using engine::Param;
using engine::ParamList;
using engine::TableSchema;
using engine::Value;
using Rows = std::vector<std::vector<Value>>;

inline Value I(int64_t v) { return Value::Integer(v); }
inline Value T(std::string v) { return Value::Text(std::move(v)); }
inline Value D(int y, int m, int d) { return Value::Date(QDate(y, m, d)); }
// A default-constructed Value is null.
inline Value Null() { return Value(); }

// Every row of a cursor from its first, in order.
inline Rows AllRows(engine::Cursor& cursor) {
  // Moves the cursor: it ends past the last row, so a test must place it again before using
  // Current.
  Rows rows;
  std::vector<Value> row;
  for (bool more = cursor.First(); more; more = cursor.Next()) {
    cursor.Read(row);
    rows.push_back(row);
  }
  return rows;
}

// Reads without moving; the cursor must stand on a row.
inline std::vector<Value> Current(engine::Cursor& cursor) {
  std::vector<Value> row;
  cursor.Read(row);
  return row;
}

// Gives each test its own empty folder and an open connection to it.
class ParadoxBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a folder there is nothing to connect to, so the setup stops here.
    ASSERT_TRUE(folder_.isValid());
    connection_ = Connect();
  }

  // Ends with a slash, so that file names can be appended directly.
  std::string Folder() const { return folder_.path().toStdString() + "/"; }

  // Adds the folder to the caller's parameters. The driver object is a temporary; the connection
  // it returns goes on without it.
  std::unique_ptr<engine::Connection> Connect(std::vector<std::string> extra = {}) {
    extra.push_back("PATH=" + Folder());
    return engine::paradox::ParadoxDriver().Connect(extra);
  }

  // Not to be called after connection_.reset() until a new connection is assigned.
  engine::Connection& db() { return *connection_; }

  Rows Query(const std::string& sql, const ParamList& params = {}) {
    // Never asks for a live result, so queries made here are read-only.
    auto cursor = db().OpenQuery(sql, params, false);
    return AllRows(*cursor);
  }

  // Declared before the connection and therefore destroyed after it: the tables are closed before
  // their folder is deleted.
  QTemporaryDir folder_;
  std::unique_ptr<engine::Connection> connection_;
};

}  // namespace paradox_test
