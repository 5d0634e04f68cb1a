// Measures the Paradox table files against SQLite on the two heaviest write
// patterns of an import, in one run:
//   - appends: rows of a consultation-like keyed table (three integers, a
//     date, a 200-byte memo), identifiers ascending;
//   - memo appends by primary key: a row found by its key, its memo read,
//     a line added to it and the row written back, on random rows of an
//     antecedents-like table.
// SQLite does the same through its C API, one transaction per 10,000 rows,
// with synchronous=OFF (the Paradox files are not synced per row either).
//
//   bench_paradox [FOLDER] [APPENDS] [MEMO_APPENDS] [MEMO_ROWS]
//   (defaults: a temporary folder, 1000000, 400000, 100000)
#include <sqlite3.h>
#include <sys/resource.h>

#include <QDate>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "engine/paradox/files/paradox_table.h"

namespace {

using engine::FieldType;
using engine::Value;
using engine::paradox::ParadoxTable;
using Clock = std::chrono::steady_clock;

// Applies to SQLite alone; the Paradox loops have no transactions.
constexpr int kRowsPerTransaction = 10000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Processor time used so far (user and system), which a busy machine does
// not inflate as it does the elapsed time.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Whole seconds and microseconds are summed apart: 1 s and 500,000 µs give 1.5.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
  double elapsed;
  double processor;
};

// Runs the work once and returns both times. Whatever must not count, such as creating tables or
// preparing statements, has to stay outside the callable.
template <typename Work>
Timing Measure(Work work) {
  // The processor time is read first and last, so its span encloses the elapsed one.
  const double processorBefore = ProcessorSeconds();
  const auto start = Clock::now();
  work();
  return {Seconds(start), ProcessorSeconds() - processorBefore};
}

// Text of exactly 200 bytes that differs by row number. The padding grows 22 bytes at a time and
// overshoots, then the resize cuts it; with one byte per accented letter the cut cannot split a
// character.
std::string Motive(long i) {
  std::string text = "Consultation " + std::to_string(i) + " : toux persistante, dyspn\xE9" "e d'effort, ";
  while (text.size() < 200) text += "auscultation normale. ";
  text.resize(200);
  return text;
}

// A line of 24 to 26 characters before its line break. The "c" is written as an escape because a
// plain one would be taken as part of the hexadecimal number before it.
std::string Label(long i) { return "Ant\xE9\x63\xE9" "dent n\xB0 " + std::to_string(i % 997) + " : asthme"; }

// Dates climb one day per row and start again after 9000 rows, so many rows share a date.
QDate DayOf(long i) { return QDate(2000, 1, 1).addDays(i % 9000); }

void Check(int code, sqlite3* db, const char* what) {
  // A step that succeeds returns SQLITE_ROW or SQLITE_DONE rather than SQLITE_OK, so all three
  // count as success.
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    std::fprintf(stderr, "SQLite: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The statement itself serves as the description in the error message.
void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

sqlite3* OpenSqlite(const std::string& path) {
  // Starts from no file, so that CREATE TABLE cannot meet a table left by an earlier run. Removing
  // a missing file is not an error.
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
  Exec(db, "PRAGMA synchronous=OFF");
  return db;
}

// The table is created before the clock starts; the measured part is building the rows, inserting
// them and closing the table. SqliteAppends stores the same values.
Timing ParadoxAppends(const std::string& folder, long rows) {
  auto table = ParadoxTable::Create(folder + "/MOTCONSU.DB",
                                    {"MOTCONSU",
                                     {{"MOTCONSU_ID", FieldType::Long, 0},
                                      {"PATIENTS_ID", FieldType::Long, 0},
                                      {"MEDECINS_ID", FieldType::Long, 0},
                                      {"DATE_CONSULTATION", FieldType::Date, 0},
                                      {"MOTIF_DE_CONSULTATION", FieldType::Memo, 40}},
                                     1,
                                     {}},
                                    {7, 1252, 4});
  return Measure([&] {
    std::vector<Value> row(5);
    for (long i = 1; i <= rows; ++i) {
      row[0] = Value::Integer(i);
      // Patients cycle through 1 to 50,000 and doctors through 1 to 7: row 1 has patient 2, row
      // 50,000 has patient 1.
      row[1] = Value::Integer(i % 50000 + 1);
      row[2] = Value::Integer(i % 7 + 1);
      row[3] = Value::Date(DayOf(i));
      row[4] = Value::Text(Motive(i));
      table->InsertRow(row);
    }
    // Releases the table inside the measured work, so that the cost of closing it is counted.
    table.reset();
  });
}

Timing SqliteAppends(const std::string& folder, long rows) {
  sqlite3* db = OpenSqlite(folder + "/motconsu.sqlite");
  Exec(db,
       "CREATE TABLE MOTCONSU (MOTCONSU_ID INTEGER PRIMARY KEY, PATIENTS_ID INTEGER, MEDECINS_ID INTEGER, "
       "DATE_CONSULTATION TEXT, MOTIF_DE_CONSULTATION TEXT)");
  sqlite3_stmt* insert = nullptr;
  // Prepared once, outside the measure, and reused for each row.
  Check(sqlite3_prepare_v2(db, "INSERT INTO MOTCONSU VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr), db, "prepare");
  const Timing timing = Measure([&] {
  Exec(db, "BEGIN");
  for (long i = 1; i <= rows; ++i) {
    char day[16];
    const QDate date = DayOf(i);
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    const std::string motive = Motive(i);
    sqlite3_bind_int64(insert, 1, i);
    sqlite3_bind_int64(insert, 2, i % 50000 + 1);
    sqlite3_bind_int64(insert, 3, i % 7 + 1);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The date buffer and the memo belong to
    // this turn of the loop.
    sqlite3_bind_text(insert, 4, day, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, motive.c_str(), static_cast<int>(motive.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    // A statement must be reset before new values can be bound to it.
    sqlite3_reset(insert);
    // One call commits and opens the next transaction. A million rows commit 100 times here, and
    // the COMMIT after the loop closes the last, empty transaction; for other counts it saves the
    // remaining rows.
    if (i % kRowsPerTransaction == 0) Exec(db, "COMMIT; BEGIN");
  }
  Exec(db, "COMMIT");
  });
  // Statements are finalized first, because sqlite3_close refuses a connection that still has
  // some.
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return timing;
}

// Times only the read, append and write-back cycles; filling the table with empty memos comes
// before. The defaults give 400,000 appends on 100,000 rows, about four lines per row.
Timing ParadoxMemoAppends(const std::string& folder, long appends, long rows) {
  auto table = ParadoxTable::Create(folder + "/ANTECED.DB",
                                    {"ANTECED",
                                     {{"ANTECED_ID", FieldType::Long, 0},
                                      {"PATIENTS_ID", FieldType::Long, 0},
                                      {"AUTRES", FieldType::Memo, 40}},
                                     1,
                                     {}},
                                    {7, 1252, 4});
  // Identifiers run from 1 to rows without gaps, which the random choice below depends on.
  for (long i = 1; i <= rows; ++i) table->InsertRow({Value::Integer(i), Value::Integer(i), Value()});
  // The same fixed seed as in SqliteMemoAppends, so both engines update the same rows in the same
  // order.
  std::mt19937 random(42);
  return Measure([&] {
    std::vector<Value> row;
    for (long i = 0; i < appends; ++i) {
      // Gives 1 to rows, the identifiers inserted above; rows must be at least 1 for the remainder
      // to exist.
      const long id = static_cast<long>(random() % rows) + 1;
      // Dereferenced without a test, since every identifier drawn was inserted.
      const auto position = table->FindPrimaryKey({Value::Integer(id)});
      table->ReadRow(*position, row);
      std::string memo = row[2].IsNull() ? std::string() : row[2].text();
      // A line with its break takes 26 to 28 bytes, so the first fits in the 40 declared for the
      // field and the second goes past them.
      memo += Label(i) + "\r\n";
      row[2] = Value::Text(std::move(memo));
      table->UpdateRow(*position, row);
    }
    table.reset();
  });
}

// Counterpart of ParadoxMemoAppends: same rows, same seed and same lines, with a SELECT and an
// UPDATE by primary key for each append.
Timing SqliteMemoAppends(const std::string& folder, long appends, long rows) {
  sqlite3* db = OpenSqlite(folder + "/anteced.sqlite");
  Exec(db, "CREATE TABLE ANTECED (ANTECED_ID INTEGER PRIMARY KEY, PATIENTS_ID INTEGER, AUTRES TEXT)");
  // The fill is a single transaction, committed before the measured one begins.
  Exec(db, "BEGIN");
  sqlite3_stmt* fill = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO ANTECED VALUES (?, ?, NULL)", -1, &fill, nullptr), db, "prepare");
  for (long i = 1; i <= rows; ++i) {
    sqlite3_bind_int64(fill, 1, i);
    sqlite3_bind_int64(fill, 2, i);
    Check(sqlite3_step(fill), db, "fill");
    sqlite3_reset(fill);
  }
  sqlite3_finalize(fill);
  Exec(db, "COMMIT");
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* update = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT AUTRES FROM ANTECED WHERE ANTECED_ID = ?", -1, &select, nullptr), db, "prepare");
  Check(sqlite3_prepare_v2(db, "UPDATE ANTECED SET AUTRES = ? WHERE ANTECED_ID = ?", -1, &update, nullptr), db,
        "prepare");
  std::mt19937 random(42);
  const Timing timing = Measure([&] {
  Exec(db, "BEGIN");
  for (long i = 0; i < appends; ++i) {
    const long id = static_cast<long>(random() % rows) + 1;
    sqlite3_bind_int64(select, 1, id);
    Check(sqlite3_step(select), db, "select");
    // A NULL memo, as in a row not yet touched, comes back as a null pointer and is taken as empty
    // text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    std::string memo = text != nullptr ? text : "";
    // Comes after the copy into memo, because the reset ends the life of the text pointer.
    sqlite3_reset(select);
    memo += Label(i) + "\r\n";
    sqlite3_bind_text(update, 1, memo.c_str(), static_cast<int>(memo.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(update, 2, id);
    Check(sqlite3_step(update), db, "update");
    sqlite3_reset(update);
    // The index starts at 0 here, so one is added to commit after 10,000 full rows.
    if ((i + 1) % kRowsPerTransaction == 0) Exec(db, "COMMIT; BEGIN");
  }
  Exec(db, "COMMIT");
  });
  sqlite3_finalize(select);
  sqlite3_finalize(update);
  sqlite3_close(db);
  return timing;
}

// Both engines handled the same count, so the ratio of rows per second is the inverse ratio of the
// times: 2 s for Paradox against 3 s for SQLite prints 1.50.
void Report(const char* what, long count, Timing paradox, Timing sqlite) {
  std::printf("%s, %ld rows\n", what, count);
  std::printf("  elapsed:   Paradox %9.0f rows/s (%6.2f s)  SQLite %9.0f rows/s (%6.2f s)  ratio %.2f\n",
              count / paradox.elapsed, paradox.elapsed, count / sqlite.elapsed, sqlite.elapsed,
              sqlite.elapsed / paradox.elapsed);
  std::printf("  processor: Paradox %9.0f rows/s (%6.2f s)  SQLite %9.0f rows/s (%6.2f s)  ratio %.2f\n",
              count / paradox.processor, paradox.processor, count / sqlite.processor, sqlite.processor,
              sqlite.processor / paradox.processor);
}

}  // namespace

int main(int argc, char** argv) {
  // Removed with its contents when main returns. A folder given as argument is kept, with the
  // tables in it.
  QTemporaryDir scratch;
  const std::string folder = argc > 1 ? argv[1] : scratch.path().toStdString();
  const long appends = argc > 2 ? std::atol(argv[2]) : 1000000;
  const long memoAppends = argc > 3 ? std::atol(argv[3]) : 400000;
  const long memoRows = argc > 4 ? std::atol(argv[4]) : 100000;
  std::filesystem::create_directories(folder);
  // Clears the Paradox files of an earlier run in the same folder; OpenSqlite does so for its own
  // files.
  for (const char* name : {"MOTCONSU.DB", "MOTCONSU.MB", "MOTCONSU.PX", "ANTECED.DB", "ANTECED.MB", "ANTECED.PX"})
    std::filesystem::remove(folder + "/" + name);
  std::printf("folder %s; ratio = Paradox rows/s over SQLite rows/s (above 1: Paradox faster)\n", folder.c_str());
  // The four measurements run one after the other, as the processor time covers the whole process
  // and would mix any that overlapped.
  const Timing paradoxAppends = ParadoxAppends(folder, appends);
  const Timing sqliteAppends = SqliteAppends(folder, appends);
  Report("Appends to a keyed table with a 200-byte memo", appends, paradoxAppends, sqliteAppends);
  const Timing paradoxMemo = ParadoxMemoAppends(folder, memoAppends, memoRows);
  const Timing sqliteMemo = SqliteMemoAppends(folder, memoAppends, memoRows);
  Report("Memo appends by primary key", memoAppends, paradoxMemo, sqliteMemo);
  return 0;
}
