// Tables written through the driver's statements and cursors read back by
// an independent reader (pxlib), primary index included.
#include <gtest/gtest.h>

#include "paradox_test_base.h"
#include "tests/engine/paradox/localsql/import_statements.h"
#include "tests/support/pxlib_reader.h"

namespace paradox_test {
namespace {

using namespace import_statements;
using testing_support::ReadWithPxlib;

using PxlibReadBack = ParadoxBase;

// Writes a consultation table with inserts, updates, a cursor removal and a cursor insert, then
// has pxlib read the files and compares every row. Agreement shows that the files are valid for a
// reader that shares none of the driver's assumptions. The connection must be closed before the
// files are read.
TEST_F(PxlibReadBack, ConsultationsWrittenByStatementsAndCursorsReadTheSame) {
  db().CreateTable({"MOTCONSU",
                    {{"MOTCONSU_ID", FieldType::Long, 0},
                     {"PATIENTS_ID", FieldType::Long, 0},
                     {"DATE_CONSULTATION", FieldType::Date, 0},
                     {"MEDECINS_ID", FieldType::Long, 0},
                     {"MOTIF_DE_CONSULTATION", FieldType::Memo, 40},
                     {"AUTRES", FieldType::Memo, 40}},
                    1,
                    {}});
  // Far longer than the 40 characters a memo keeps in its record, so the text has to be stored in
  // the .MB file.
  const std::string longMotif(3000, 'x');
  // Keys arrive out of order and must be sorted in the file. Identifier 30 gives patient 31 on 3
  // March; AUTRES is not given and stays null.
  for (int id : {30, 10, 20, 40}) {
    db().Execute(kInsertConsultation, {{"id", I(id)},
                                       {"patientsID", I(id + 1)},
                                       {"dateConsultation", D(2001, 3, id / 10)},
                                       {"medecinsID", I(3)},
                                       {"motif", T(id == 20 ? longMotif : "Toux")}});
  }
  db().Execute(kUpdateConsultation, {{"medecinsID", I(4)}, {"motif", T("Toux\rContr\xF4le")}, {"motconsu_id", I(30)}});
  db().Execute(kUpdateDetails, {{"autres", T("D\xE9tail")}, {"consid", I(10)}});
  auto table = db().OpenTable("MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION");
  // Patient 41 on 4 March is row 40, the highest key so far, hence no next row after its removal.
  ASSERT_TRUE(table->Seek({1, 2}, {I(41), D(2001, 3, 4)}));
  EXPECT_FALSE(table->Remove()) << "the last row in key order";
  // Key 5 goes before all the others, at the start of the table.
  table->Insert({I(5), I(6), D(2001, 3, 7), Null(), Null(), Null()});
  connection_.reset();

  const auto read = ReadWithPxlib(Folder() + "MOTCONSU.DB", Folder() + "MOTCONSU.MB", Folder() + "MOTCONSU.PX");
  EXPECT_EQ(read.errors, "");
  // Text as stored in code page 437: \xF4 is 0x93 there, \xE9 is 0x82.
  const Rows expected = {
      {I(5), I(6), D(2001, 3, 7), Null(), Null(), Null()},
      {I(10), I(11), D(2001, 3, 1), I(3), T("Toux"), T("D\x82tail")},
      {I(20), I(21), D(2001, 3, 2), I(3), T(longMotif), Null()},
      {I(30), I(31), D(2001, 3, 3), I(4), T("Toux\rContr\x93le"), Null()},
  };
  // Four inserts, one removal and one more insert leave four rows; the count in the header must
  // agree.
  EXPECT_EQ(read.headerRecordCount, 4);
  EXPECT_EQ(read.rows, expected);
}

}  // namespace
}  // namespace paradox_test
