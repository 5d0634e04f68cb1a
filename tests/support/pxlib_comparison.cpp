/*
 * Reads the same table through pxlib and through the engine, then compares the two value by value,
 * with pxlib's text first brought to the engine's encoding.
 */
#include "tests/support/pxlib_comparison.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/paradox/files/code_page.h"
#include "platform/files.h"
#include "tests/support/pxlib_reader.h"

namespace testing_support {

void ExpectPxlibReadsAsTheEngine(TestBase& base, const std::string& table) {
  SCOPED_TRACE(table);
  const PxlibTable independent = ReadFolderTableWithPxlib(base.Folder(), table, false);
  // Also guards the dereference of `db` below, since a missing .DB is reported as an error here.
  ASSERT_EQ(independent.errors, "");
  const auto db = platform::FindFileIgnoringCase(base.Folder(), table + ".DB");
  const int codePage = TableCodePage(*db);
  const std::vector<std::vector<engine::Value>> rows = base.TableRows(table);
  // Fatal, because the loops index pxlib's rows by the engine's counts.
  ASSERT_EQ(independent.rows.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(independent.rows[r].size(), rows[r].size()) << "row " << r;
    for (size_t f = 0; f < rows[r].size(); ++f) {
      engine::Value read = independent.rows[r][f];
      if (read.kind() == engine::Value::Kind::Text) {
        // Memo, blob and Bytes values are of kind Text too, so they go through the same
        // conversion.
        read = engine::Value::Text(engine::paradox::CodePageToAnsi(read.text(), codePage));
      }
      EXPECT_EQ(read, rows[r][f]) << "row " << r << " field " << independent.fieldNames[f];
    }
  }
}

}  // namespace testing_support
