/*
 * Checks the search that picks the prescriptions table from the settings file of a base folder.
 * Each case writes its own EDITOR.INI in a temporary folder, or writes none, and compares the
 * returned key with the expected one; "erreur" is the answer when no entry qualifies. The
 * parameterised cases cover the choice among entries, and a separate test covers a settings file
 * whose name has other letter case.
 */
#include "database/prescription_table.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace database {
namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;

// The name becomes part of the generated test's name, so it has to be unique and made of letters,
// digits and underscores.
struct DiscoveryCase {
  const char* name;
  const char* editorIni;  // nullptr: no file
  const char* expected;
};

class RechercherTablePrescriptionTest : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(RechercherTablePrescriptionTest, FindsTheFirstPlainKeyDescribedAsPrescriptions) {
  const DiscoveryCase& c = GetParam();
  TempFolder base;
  if (c.editorIni != nullptr) WriteBytes(base.File("EDITOR.INI"), c.editorIni);
  EXPECT_EQ(RechercherTablePrescription(base.Path()), c.expected);
  // The folder as typed, without its trailing separator, gives the same.
  std::string folder = base.Path();
  folder.pop_back();
  EXPECT_EQ(RechercherTablePrescription(folder), c.expected);
}

// The first qualifying entry in the file wins: DATA2 is returned although the description of DATA3
// is an exact match. A fragment is enough, as "les prescrip." shows, but the byte E9 in place of
// the plain letter spoils the match.
INSTANTIATE_TEST_SUITE_P(
    Cases, RechercherTablePrescriptionTest,
    testing::Values(
        DiscoveryCase{"first_in_file_order",
                      "[DataBases]\r\nDATA1=Consultations\r\nDATA2=Ordonnances et prescriptions\r\n"
                      "DATA3=Prescriptions\r\n",
                      "DATA2"},
        DiscoveryCase{"accented_description_does_not_qualify",
                      "[DataBases]\r\nDATA1=Pr\xE9scriptions\r\nDATA2=PRESCRIPTIONS\r\n", "DATA2"},
        DiscoveryCase{"only_descriptions_are_searched", "[DataBases]\r\nPrescriptions=Divers\r\n",
                      "erreur"},
        DiscoveryCase{"key_keeps_its_case", "[databases]\r\n  Data7 = les prescrip.\r\n", "Data7"},
        DiscoveryCase{"key_that_is_no_plain_name_is_passed_over",
                      "[DataBases]\r\nDATA1; DROP=Prescriptions\r\nDATA 2=Prescriptions\r\n"
                      "DATA3=Prescriptions\r\n",
                      "DATA3"},
        DiscoveryCase{"empty_description", "[DataBases]\r\nDATA1=\r\n", "erreur"},
        DiscoveryCase{"no_section", "[Other]\r\nDATA1=Prescriptions\r\n", "erreur"},
        DiscoveryCase{"no_file", nullptr, "erreur"}),
    [](const testing::TestParamInfo<DiscoveryCase>& info) { return std::string(info.param.name); });

TEST(RechercherTablePrescription, SettingsFileNameOfWindowsOriginIsFoundInAnyCase) {
  TempFolder base;
  WriteBytes(base.File("Editor.ini"), "[DataBases]\r\nDATA4=Prescriptions\r\n");
  EXPECT_EQ(RechercherTablePrescription(base.Path()), "DATA4");
}

}  // namespace
}  // namespace database
