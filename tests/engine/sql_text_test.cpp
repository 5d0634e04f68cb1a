// Finding the :name parameters of a statement.
#include "engine/sql_text.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

std::vector<std::string> Names(const std::string& sql) {
  std::vector<std::string> names;
  for (const SqlParamRef& ref : FindSqlParams(sql)) names.push_back(ref.name);
  return names;
}

TEST(SqlTextTest, ParametersOutsideQuotesInOrder) {
  struct Case {
    std::string sql;
    std::vector<std::string> names;
    std::string placeholders;
  };
  // A name used twice is listed twice, because each occurrence becomes its own ? and needs its own
  // value in that position. A colon counts only when a name follows it: the cast x::int, a lone
  // colon and :1 stay as they are. A doubled quote does not end a literal, so :no in 'it''s :no'
  // is still text, and an unclosed quote hides everything up to the end of the statement.
  const std::vector<Case> cases = {
      {"UPDATE MOTCONSU SET \nMEDECINS_ID=:medecinsID,\nMOTIF_DE_CONSULTATION=:motif\nWHERE MOTCONSU_ID=:motconsu_id",
       {"medecinsID", "motif", "motconsu_id"},
       "UPDATE MOTCONSU SET \nMEDECINS_ID=?,\nMOTIF_DE_CONSULTATION=?\nWHERE MOTCONSU_ID=?"},
      {"INSERT INTO ID_VALUES values (:chaine, 0)", {"chaine"}, "INSERT INTO ID_VALUES values (?, 0)"},
      {"SELECT ':no' , \"a:b\" FROM T WHERE X = :yes", {"yes"}, "SELECT ':no' , \"a:b\" FROM T WHERE X = ?"},
      {"SELECT 'it''s :no' FROM T WHERE X=:a AND Y=:a", {"a", "a"}, "SELECT 'it''s :no' FROM T WHERE X=? AND Y=?"},
      {"SELECT x::int, '10:30' FROM T", {}, "SELECT x::int, '10:30' FROM T"},
      {"SELECT : FROM T WHERE A = :1", {}, "SELECT : FROM T WHERE A = :1"},
      {"SELECT 'unclosed :p", {}, "SELECT 'unclosed :p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(c.sql), c.names) << c.sql;
    EXPECT_EQ(ReplaceSqlParams(c.sql), c.placeholders);
  }
}

TEST(SqlTextTest, PlainIdentifiers) {
  for (const char* good : {"PATIENTS", "Letters_ID", "_x1"}) EXPECT_TRUE(IsPlainIdentifier(good)) << good;
  // The byte C9 is a letter in the Windows Western code page, yet it is refused: only ASCII
  // letters count. The empty name is refused too.
  for (const char* bad : {"", "1A", "A B", "A;DROP", "A.B", "\xC9T", "A-B"}) {
    EXPECT_FALSE(IsPlainIdentifier(bad)) << bad;
  }
}

}  // namespace
}  // namespace engine
