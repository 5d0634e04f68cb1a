#include "engine/sql/sqlite_grouped_writer.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ansi_text.h"

namespace engine::sql {
namespace {

// Room for the UTF-8 bytes of a statement's texts, filled from the start;
// the bytes written stay where they are until the next Reset. Kept from one
// statement to the next: a buffer of a statement's size, taken and given
// back for each, made the allocator gather its free blocks each time.
class Utf8Texts {
 public:
  // Empties the room and makes it hold `bytes` UTF-8 bytes in all. Room
  // past a few megabytes (a large memo) is given back at the next Reset.
  void Reset(size_t bytes) {
    constexpr size_t kKeptBytes = size_t{4} << 20;
    used_ = 0;
    if (bytes + 1 > capacity_ || (capacity_ > kKeptBytes && bytes + 1 <= kKeptBytes)) {
      capacity_ = std::max(bytes + 1, std::min(capacity_, kKeptBytes));
      bytes_.reset();
      bytes_.reset(new char[capacity_]);
    }
  }

  // The room Add takes for the text: its UTF-8 bytes (a surrogate counted
  // as three, more than needed: Add leaves such a text to SQLite).
  static size_t Utf8Length(const QString& text) {
    size_t bytes = 0;
    const ushort* chars = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) bytes += chars[i] < 0x80 ? 1 : chars[i] < 0x800 ? 2 : 3;
    return bytes;
  }

  // The text's UTF-8 bytes, as SQLite would convert the UTF-16 text
  // itself: their start, with `length` set; null (nothing written) for a
  // text with a surrogate (none comes from a Windows-1252 text), left to
  // SQLite.
  const char* Add(const QString& text, size_t& length) {
    char* const start = bytes_.get() + used_;
    char* at = start;
    const ushort* chars = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
      const uint32_t c = chars[i];
      if (c < 0x80) {
        *at++ = static_cast<char>(c);
      } else if (c < 0x800) {
        *at++ = static_cast<char>(0xC0 | (c >> 6));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0xD800 || c > 0xDFFF) {
        *at++ = static_cast<char>(0xE0 | (c >> 12));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        return nullptr;
      }
    }
    length = static_cast<size_t>(at - start);
    used_ += length;
    return start;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

// Binds `value` at `position` as QSQLITE binds it: NULL for a null value
// (a null text or byte array too), texts as UTF-16, integers and reals as
// such. False for a type it would bind otherwise. A text is bound as its
// UTF-8 bytes, kept in `utf8`, instead: the same text in the base's own
// encoding, which spares SQLite converting and copying each one.
bool BindAsQtSql(sqlite3_stmt* statement, int position, const QVariant& value, Utf8Texts& utf8) {
  if (value.isNull()) return sqlite3_bind_null(statement, position) == SQLITE_OK;
  switch (value.typeId()) {
    case QMetaType::QString: {
      const QString& text = *static_cast<const QString*>(value.constData());
      if (text.isNull()) return sqlite3_bind_null(statement, position) == SQLITE_OK;
      size_t length = 0;
      if (const char* bytes = utf8.Add(text, length)) {
        return sqlite3_bind_text(statement, position, bytes, static_cast<int>(length), SQLITE_STATIC) == SQLITE_OK;
      }
      return sqlite3_bind_text16(statement, position, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)),
                                 SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::QByteArray: {
      const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
      if (bytes.isNull()) return sqlite3_bind_null(statement, position) == SQLITE_OK;
      return sqlite3_bind_blob(statement, position, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC) ==
             SQLITE_OK;
    }
    case QMetaType::Int:
    case QMetaType::Bool: return sqlite3_bind_int(statement, position, value.toInt()) == SQLITE_OK;
    case QMetaType::LongLong: return sqlite3_bind_int64(statement, position, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double: return sqlite3_bind_double(statement, position, value.toDouble()) == SQLITE_OK;
    default: return false;
  }
}

// Binds `binds` to the prepared `statement` and runs it, its texts written
// into `utf8`; true when SQLite accepted it. A refused statement is undone
// by SQLite alone: the transaction goes on.
bool RunBound(sqlite3_stmt* statement, const std::vector<QVariant>& binds, Utf8Texts& utf8) {
  if (sqlite3_bind_parameter_count(statement) != static_cast<int>(binds.size())) return false;
  sqlite3_reset(statement);
  size_t textBytes = 0;
  for (const QVariant& value : binds) {
    if (value.typeId() == QMetaType::QString) {
      textBytes += Utf8Texts::Utf8Length(*static_cast<const QString*>(value.constData()));
    }
  }
  utf8.Reset(textBytes);
  bool bound = true;
  for (size_t i = 0; i < binds.size() && bound; ++i) {
    bound = BindAsQtSql(statement, static_cast<int>(i + 1), binds[i], utf8);
  }
  const bool done = bound && sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return done;
}

// The write queue's statements prepared by SQLite itself, with their '?'
// as they are.
class SqliteGroupedWriter : public GroupedWriter {
 public:
  explicit SqliteGroupedWriter(sqlite3* db) : db_(db) {}
  ~SqliteGroupedWriter() override { FinalizeAll(); }

  bool Run(const std::string& sql, const std::vector<QVariant>& binds) override {
    sqlite3_stmt* statement = Prepared(sql);
    return statement != nullptr && RunBound(statement, binds, utf8_);
  }
  bool RunsTransactionSteps() const override { return true; }
  bool RunStep(TransactionStep, const std::string& statement) override {
    return statement.empty() || sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  // The queue's statement texts are few (a shape per table, its rows in
  // powers of two): more means texts that come and go, started again.
  static constexpr size_t kMaxStatements = 128;

  sqlite3_stmt* Prepared(const std::string& sql) {
    const auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    if (statements_.size() >= kMaxStatements) FinalizeAll();
    const QByteArray text = platform::AnsiToQString(sql).toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return nullptr;
    }
    statements_.emplace(sql, statement);
    return statement;
  }

  void FinalizeAll() {
    for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    statements_.clear();
  }

  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  Utf8Texts utf8_;
};

}  // namespace

std::unique_ptr<GroupedWriter> MakeSqliteGroupedWriter(const QSqlDatabase& db) {
  const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
  if (connection == nullptr) return nullptr;
  return std::make_unique<SqliteGroupedWriter>(connection);
}

}  // namespace engine::sql
