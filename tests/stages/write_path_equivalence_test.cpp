// The writes that a SQL session groups (many rows per statement) against
// the same run written row by row (QNIMPORT_ROW_AT_A_TIME=1): on a sample
// practice with a patient code twice (refused), a name longer than its
// column and a letter code twice, every table's rows, the log and the
// outcome are the same.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/destination_schema.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "tests/support/stage_run_test.h"
#include "tools/sample/sample_export.h"

namespace {

using testing_support::StageRunTest;
using testing_support::TestBase;

struct RunImage {
  app::RunOutcome outcome = app::RunOutcome::Completed;
  std::string message;
  std::vector<std::string> log;
  std::map<std::string, std::vector<std::string>> tables;  // rows as text, sorted
};

class WritePathEquivalence : public StageRunTest {
 protected:
  void WriteSample() {
    sample::SampleOptions options;
    options.exportFolder = QString::fromStdString(ExportFolder());
    options.scale = 0.01;
    options.seed = 7;
    sample::WriteSampleExport(options);
  }

  // Appends to an export file its first record again, and `extra` records.
  void Plant(const std::string& file, const std::vector<std::string>& extra) {
    QFile f(QString::fromStdString(ExportFolder() + "/" + file));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.readLine();
    const QByteArray first = f.readLine();
    ASSERT_FALSE(first.isEmpty()) << file;
    f.seek(f.size());
    f.write(first);
    for (const std::string& record : extra) f.write(QByteArray::fromStdString(platform::Ansi(record) + "\r\n"));
  }

  RunImage RunAndRead() {
    RunImage image;
    const app::RunResult result = Run();
    image.outcome = result.outcome;
    image.message = result.message;
    image.log = script().LogLines();
    for (const engine::TableSchema& table : database::DestinationTables()) {
      std::unique_ptr<engine::Cursor> cursor = base().Direct().OpenTable(table.name, "");
      std::vector<std::string>& rows = image.tables[table.name];
      std::vector<engine::Value> values;
      for (bool more = cursor->First(); more; more = cursor->Next()) {
        cursor->Read(values);
        std::string row;
        for (const engine::Value& v : values) {
          row += std::to_string(static_cast<int>(v.kind())) + ":" + engine::ValueToText(v) + "|";
        }
        rows.push_back(std::move(row));
      }
      std::sort(rows.begin(), rows.end());
    }
    base().CloseDirect();
    return image;
  }
};

TEST_P(WritePathEquivalence, GroupedWritesGiveTheRowsAndLogOfRowByRowWrites) {
  WriteSample();
  const std::string longName(80, 'L');
  Plant("GLB PATIENT.txt", {"99999;D1;1;" + longName + ";Jean"});
  Plant("COU COURRIER GENERE.txt", {});

  qunsetenv("QNIMPORT_ROW_AT_A_TIME");
  const RunImage grouped = RunAndRead();
  ReplaceBase(database::DestinationTables());
  script().ClearLogLines();
  qputenv("QNIMPORT_ROW_AT_A_TIME", "1");
  const RunImage rowByRow = RunAndRead();
  qunsetenv("QNIMPORT_ROW_AT_A_TIME");

  EXPECT_EQ(grouped.outcome, rowByRow.outcome);
  EXPECT_EQ(grouped.message, rowByRow.message);
  EXPECT_EQ(grouped.log, rowByRow.log);
  for (const auto& [table, rows] : rowByRow.tables) {
    EXPECT_EQ(grouped.tables.at(table), rows) << table;
  }
  // The planted refusal was met (the long name is cut to its field's size
  // before it is written).
  const std::string refused = platform::Ansi("n'a pas pu être importé");
  const auto refusals = std::count_if(grouped.log.begin(), grouped.log.end(), [&](const std::string& line) {
    return line.find(refused) != std::string::npos;
  });
  EXPECT_EQ(refusals, 1);
  EXPECT_GT(grouped.tables.at("MOTCONSU").size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(SqlBases, WritePathEquivalence, QN_WRITE_PATH_FLAVOURS);

}  // namespace
