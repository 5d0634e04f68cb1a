/*
 * Feeds SQL text to ParseLocalSql and compares what comes back with a short canonical string. The
 * Describe overloads flatten a parsed statement into that string, so a case is just a statement
 * beside its expected reading. The tests cover the statements of the import, then literals, letter
 * case and spacing, then statements that must be refused with an Unsupported error. No base is
 * opened and nothing is executed, so a pass says how a statement is read and nothing about its
 * effect.
 */
#include "engine/paradox/localsql/local_sql_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_error.h"
#include "import_statements.h"

namespace engine::paradox {
namespace {

using Kind = SqlStatement::Kind;
using Projection = SqlStatement::Projection;

// A parameter gets a leading colon and a text gets quotes, so the text 'NULL' cannot be mistaken
// for a null, nor '12' for an integer. Quotes inside a text are not doubled again. A literal of
// another kind gives "?", which matches no expected string here and so fails the case.
std::string Describe(const SqlOperand& operand) {
  if (operand.kind == SqlOperand::Kind::Parameter) return ":" + operand.parameterName;
  switch (operand.literal.kind()) {
    case Value::Kind::Null: return "NULL";
    case Value::Kind::Integer: return std::to_string(operand.literal.integer());
    case Value::Kind::Text: return "'" + operand.literal.text() + "'";
    default: return "?";
  }
}

// A compact, canonical form of a parsed statement, so that a table of
// cases can state what each statement must read as.
std::string Describe(const SqlStatement& s) {
  std::string out;
  // Assignments and conditions share this form and keep their parsed order. In a where clause the
  // comma stands for AND: X = 1 AND Y = 2 gives "X=1,Y=2".
  auto pairs = [](const std::vector<SqlColumnValue>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ",") + item.column + "=" + Describe(item.operand);
    return text;
  };
  auto names = [](const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
  };
  switch (s.kind) {
    case Kind::Select:
      out = "select ";
      // The count label is printed as the parser kept it, letter case included: one statement
      // expects Count(*) and another count(*).
      out += s.projection == Projection::AllFields ? "*"
             : s.projection == Projection::Count   ? "count[" + s.countLabel + "]"
                                                   : names(s.columns);
      out += " from " + s.table;
      break;
    case Kind::Insert: {
      // Columns and values are listed apart instead of paired, because an insert may name no
      // columns. It then reads as "T() values(...)" with the values still visible.
      std::string values;
      for (const auto& v : s.values) values += (values.empty() ? "" : ",") + Describe(v);
      out = "insert " + s.table + "(" + names(s.columns) + ") values(" + values + ")";
      break;
    }
    case Kind::Update: out = "update " + s.table + " set " + pairs(s.assignments); break;
    case Kind::Delete: out = "delete " + s.table; break;
  }
  // Added whatever the kind, so conditions wrongly attached to an insert would show up as a
  // mismatch too.
  if (!s.where.empty()) out += " where " + pairs(s.where);
  return out;
}

TEST(LocalSqlParser, ReadsEveryStatementOfTheImport) {
  using namespace import_statements;
  // Table, column and parameter names are expected in the letter case of the statement, as in
  // :ConsID or Letters_ID; nothing is folded to upper case.
  const std::pair<const char*, const char*> cases[] = {
      {kSelectAllIdValues, "select * from ID_VALUES"},
      {kSelectLastValue, "select LAST_VALUE from ID_VALUES where KEY_NAME=:key_name"},
      {kUpdateLastValue, "update ID_VALUES set LAST_VALUE=:last_value where KEY_NAME=:key_name"},
      {kInsertCounter, "insert ID_VALUES(KEY_NAME,LAST_VALUE) values(:key_name,:last_value)"},
      {kReadCounter, "select LAST_VALUE from ID_VALUES where KEY_NAME=:chaine"},
      {kCreateCounter, "insert ID_VALUES() values(:chaine,0)"},
      {kSelectAllPatients, "select * from PATIENTS"},
      {kReadAntecedents, "select AUTRES from ANTECED where PATIENTS_ID=:patients_id"},
      {kUpdateAntecedents, "update ANTECED set AUTRES=:autres where PATIENTS_ID=:patients_id"},
      {kCountConsultations,
       "select count[Count(*)] from MOTCONSU where PATIENTS_ID=:patientsID,DATE_CONSULTATION=:dateConsultation"},
      {kReadConsultation,
       "select * from MOTCONSU where PATIENTS_ID=:patientsID,DATE_CONSULTATION=:dateConsultation"},
      {kInsertConsultation,
       "insert MOTCONSU(MOTCONSU_ID,PATIENTS_ID,DATE_CONSULTATION,MEDECINS_ID,MOTIF_DE_CONSULTATION) "
       "values(:id,:patientsID,:dateConsultation,:medecinsID,:motif)"},
      {kUpdateConsultation,
       "update MOTCONSU set MEDECINS_ID=:medecinsID,MOTIF_DE_CONSULTATION=:motif where MOTCONSU_ID=:motconsu_id"},
      {kUpdateDetails, "update MOTCONSU set AUTRES=:autres where MOTCONSU_ID=:consid"},
      {kReadDetails, "select AUTRES from MOTCONSU where MOTCONSU_ID=:consid"},
      {kConsultationDate, "select DATE_CONSULTATION from MOTCONSU where MOTCONSU_ID=:ConsID"},
      {kInsertLetter,
       "insert LETTERS(Letters_ID,Patients_ID,Date_Consultation,FileName,Description) "
       "values(:lettersID,:patientsID,:dateconsultation,:filename,:description)"},
      {kCountPrescriptions,
       "select count[count(*)] from DATA2 where PATIENTS_ID=:patientsID,DATE_CONSULTATION=:dateConsultation"},
      {kUpdatePrescription,
       "update DATA2 set PRESCRIPTION=:prescription,AUTRES=:autres,MOTCONSU_ID=:motconsuID "
       "where PATIENTS_ID=:patientsID,DATE_CONSULTATION=:dateConsultation"},
      {kInsertPrescription,
       "insert DATA2(DATA2_ID,PATIENTS_ID,DATE_CONSULTATION,MOTCONSU_ID,PRESCRIPTION,AUTRES) "
       "values(:dataID,:patientsID,:dateConsultation,:motconsuID,:prescription,:autres)"},
  };
  for (const auto& [sql, expected] : cases) {
    EXPECT_EQ(Describe(ParseLocalSql(sql)), expected) << sql;
  }
  // A statement listed in kAll without a row in the table above must at least parse.
  for (const char* sql : kAll) EXPECT_NO_THROW(ParseLocalSql(sql)) << sql;
}

TEST(LocalSqlParser, ReadsLiteralsKeywordsInAnyCaseAndATrailingSemicolon) {
  // The minus sign belongs to the literal, giving the integer -12, and the final semicolon leaves
  // no trace in the result.
  EXPECT_EQ(Describe(ParseLocalSql("delete from CPBANKS where Medecins_ID = -12;")),
            "delete CPBANKS where Medecins_ID=-12");
  EXPECT_EQ(Describe(ParseLocalSql("Delete From CPBANKS")), "delete CPBANKS");
  // Keywords match in any case while the names A, b and t keep theirs, and a line break or a tab
  // separates words like a space. The doubled quote inside the literal becomes a single one, and
  // the \xE9 bytes come through unchanged.
  EXPECT_EQ(Describe(ParseLocalSql("sElEcT A, b\r\n\tFROM t WHERE a = 'l''\xE9t\xE9' AnD b = NULL")),
            "select A,b from t where a='l'\xE9t\xE9',b=NULL");
  // Edge literals: '' is an empty text and not NULL, -0 reads as 0, and the last number is the
  // largest signed 64-bit integer, which must still fit.
  EXPECT_EQ(Describe(ParseLocalSql("INSERT INTO T VALUES ('', -0, 9223372036854775807)")),
            "insert T() values('',0,9223372036854775807)");
}

TEST(LocalSqlParser, RefusesWhatItDoesNotSupportQuotingTheStatement) {
  // Most cases are close to an accepted form and break it at one point: a second table, an
  // operator other than "=", OR, a decimal number, a column where a value belongs, text after the
  // semicolon, or fewer values than columns. The number of twenty nines exceeds 64 bits and must
  // be refused, not wrapped.
  const char* const unsupported[] = {
      "",
      "DROP TABLE PATIENTS",
      "SELECT * FROM A, B",
      "SELECT * FROM A WHERE X > 1",
      "SELECT * FROM A WHERE X = 1 OR Y = 2",
      "SELECT * FROM A ORDER BY X",
      "SELECT DISTINCT X FROM A",
      "SELECT X FROM A WHERE X = 1.5",
      "SELECT X FROM A WHERE X = Y",
      "SELECT * FROM A WHERE X = 'not closed",
      "SELECT * FROM A; DELETE FROM A",
      "INSERT INTO A (X, Y) VALUES (1)",
      "INSERT INTO A VALUES ()",
      "UPDATE A SET X = 1 WHERE",
      "UPDATE A SET WHERE X = 1",
      "SELECT Count(X) FROM A",
      "SELECT * FROM \"patients.db\"",
      "SELECT * FROM A WHERE X = 99999999999999999999",
      "SELECT * FROM A WHERE X = :",
  };
  for (const char* sql : unsupported) {
    try {
      ParseLocalSql(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), EngineErrorCode::Unsupported) << sql;
      const std::string message = error.what();
      // rfind from position 0 can match only at the start, so this is a prefix test. The message
      // must open with the French sentence and the whole statement; what follows is left free.
      EXPECT_EQ(message.rfind(std::string("Instruction SQL non prise en charge : ") + sql, 0), 0u) << message;
    }
  }
}

}  // namespace
}  // namespace engine::paradox
