/*
 * Describes the tables of a destination base as plain data: fields with type and size, the number
 * of leading fields that form the key, and the field lists to index for searches. One function
 * builds each fixed table, DataTable builds those that share the consultation columns, and
 * DestinationTables joins them into one list, new at each call. FindTable and FindField then
 * search such descriptions by name. No engine is called here.
 */
#include "tools/base/destination_schema.h"

#include "platform/ansi_text.h"

namespace base {
namespace {

using engine::FieldDef;
using engine::FieldType;
using engine::TableSchema;

// Bytes of a memo kept in the row; the rest goes to the blob file.
constexpr int kMemoInRow = 40;
// Addresses come with their line breaks (CR) and may run over a few lines.
constexpr int kAddressSize = 255;
// FormatPhone gives "01 23 45 67 89" (14 characters) for ten digits.
constexpr int kPhoneSize = 20;

// Only text and memo fields carry a size; the kinds below whose width follows from their type pass
// 0.
FieldDef Alpha(std::string name, int size) { return {std::move(name), FieldType::Alpha, size}; }
FieldDef Memo(std::string name) { return {std::move(name), FieldType::Memo, kMemoInRow}; }
FieldDef Long(std::string name) { return {std::move(name), FieldType::Long, 0}; }
FieldDef Short(std::string name) { return {std::move(name), FieldType::Short, 0}; }
FieldDef Logical(std::string name) { return {std::move(name), FieldType::Logical, 0}; }
FieldDef Date(std::string name) { return {std::move(name), FieldType::Date, 0}; }
FieldDef Timestamp(std::string name) { return {std::move(name), FieldType::Timestamp, 0}; }
FieldDef Number(std::string name) { return {std::move(name), FieldType::Number, 0}; }

// Shared by the consultation table and the data tables, so that all of them can be searched by
// patient, then by date. It is built during static initialization, so DestinationTables must not
// be called from the static initializers of another source file.
const std::vector<std::string> kSearchByPatientAndDate = {"PATIENTS_ID", "DATE_CONSULTATION"};

// The destination application's own description of its tables and fields.
std::vector<TableSchema> MetaTables() {
  // The number after the fields counts how many of them, from the first, make up the key:
  // metafield is keyed by table and field name together, metatable by the table name alone.
  return {
      {"metatable",
       {Alpha("TABLE_NAME", 31), Alpha("LIBELLE", 80), Short("TYPE_TABLE"), Short("ORDRE")},
       1,
       {}},
      {"metafield",
       {Alpha("TABLE_NAME", 31), Alpha("FIELD_NAME", 31), Alpha("LIBELLE", 80), Long("FLAGS")},
       2,
       {}},
      {"tablelink",
       {Alpha("MASTER_TABLE", 31), Alpha("DETAIL_TABLE", 31), Alpha("LINK_FIELD", 31)},
       2,
       {}},
  };
}

TableSchema Users() {
  return {"MEDECINS",
          {Long("MEDECINS_ID"), Alpha("NOM", 40), Alpha("PRENOM", 40), Alpha("SPECIALISATION", 50),
           Alpha("SYSTEM_FLAGS", 40), Logical("FORCER_MODELE"), Logical("ACCESSTOSV"),
           Date("DATE_EUROSTART"), Long("MEDECINS_COMPTABLE_ID"), Alpha("ADRESSE", kAddressSize),
           Alpha("CP", 10), Alpha("VILLE", 50), Alpha("TELEPHONE", kPhoneSize)},
          1,
          {}};
}

TableSchema Correspondents() {
  return {"MEDTRAIT",
          {Long("MEDTRAIT_ID"), Alpha("NOM", 40), Alpha("PRENOM", 40), Alpha("SPECIALISATION", 50),
           Alpha("ADRESSE", kAddressSize), Alpha("CP", 10), Alpha("VILLE", 50), Alpha("PAYS", 40),
           Alpha("TEL", kPhoneSize), Alpha("TELBUREAU", kPhoneSize), Alpha("FAX", kPhoneSize)},
          1,
          {}};
}

// Builds the full field list with the optional fields in their usual places, then takes them out
// again when they are not wanted. The order of the remaining fields is thus the same in both
// cases.
TableSchema Patients(bool withOptionalFields) {
  // The indexes used below rely on the order in OptionalPatientFields: 0 is the mobile phone, 1
  // the maiden name, 2 the old file number. Reordering that list would move fields here without
  // any compile error.
  const std::vector<FieldDef>& optional = OptionalPatientFields();
  std::vector<FieldDef> fields = {
      Long("PATIENTS_ID"), Long("MEDECINS_ID"), Alpha("N_OMON", 20), Short("TITRE"),
      Alpha("NOM", 50), Alpha("PRENOM", 50), optional[1] /* NOM_DE_JEUNE_FILLE */, Short("SEXE"),
      Date("NE_LE"), Alpha("ADRESSE", kAddressSize), Alpha("CP", 10), Alpha("VILLE", 50),
      Alpha("TELEPHONE", kPhoneSize), Alpha("TELEPHONE_BUREAU", kPhoneSize),
      optional[0] /* TELEPHONE_PORTABLE */, Alpha("FAX", kPhoneSize),
      Alpha("N_SS", 20),  // fifteen digits and the blank after the thirteenth
      Alpha("NOM_DE_L_ASSURE", 100), optional[2] /* ANCIEN_NUMERO_DE_DOSSIER */,
      Memo("AUTRES_INFORMATIONS")};
  if (!withOptionalFields) {
    // Compares by exact name, which is enough because these entries were copied from the same
    // optional list.
    std::erase_if(fields, [&](const FieldDef& f) {
      for (const FieldDef& o : optional)
        if (o.name == f.name) return true;
      return false;
    });
  }
  return {"PATIENTS", std::move(fields), 1, {}};
}

TableSchema PatientCorrespondentLinks() {
  // The key is the link's own identifier, not the pair, so the key alone does not stop a patient
  // and a correspondent from being linked twice.
  return {"PATMEDTR", {Long("PATMEDTR_ID"), Long("PATIENTS_ID"), Long("MEDTRAIT_ID")}, 1, {}};
}

TableSchema Antecedents() {
  // Indexed by patient alone, as the table has no consultation date.
  return {"ANTECED",
          {Long("ANTECED_ID"), Long("PATIENTS_ID"), Alpha("PROFESSION_ACTUELLE", 50), Memo("AUTRES")},
          1,
          {{"PATIENTS_ID"}}};
}

TableSchema Consultations() {
  // The date here is a plain Date, whereas the data tables hold a Timestamp under the same field
  // name; code that copies or compares the two has to convert.
  return {"MOTCONSU",
          {Long("MOTCONSU_ID"), Long("PATIENTS_ID"), Date("DATE_CONSULTATION"), Long("MEDECINS_ID"),
           Memo("MOTIF_DE_CONSULTATION"), Memo("AUTRES")},
          1,
          {kSearchByPatientAndDate}};
}

TableSchema Images() {
  return {"IMAGES",
          {Long("IMAGES_ID"), Long("PATIENTS_ID"), Date("DATE_CONSULTATION"), Long("MOTCONSU_ID"),
           Alpha("FileName", 50), Alpha("Description", 100)},
          1,
          {}};
}

TableSchema Letters() {
  // FileName is "LET" + identifier + ".HED".
  return {"LETTERS",
          {Long("Letters_ID"), Long("Patients_ID"), Date("Date_Consultation"), Alpha("FileName", 50),
           Alpha("Description", 100)},
          1,
          {}};
}

TableSchema BankAccounts() {
  return {"CPBANKS",
          {Long("CPBANKS_ID"), Long("Medecins_ID"), Alpha("LIBELLE", 50), Alpha("CODE_BANQUE", 5),
           Alpha("CODE_GUICHET", 5), Alpha("NUMERO_COMPTE", 11), Alpha("CLE_RIB", 2)},
          1,
          {}};
}

TableSchema IdentifierCounters() {
  // Keyed by a text name rather than by a Long identifier, unlike the other tables outside the
  // metadata.
  return {"ID_VALUES", {Alpha("KEY_NAME", 31), Long("LAST_VALUE")}, 1, {}};
}

// A data table of consultation results: identifier, patient, date, consultation, then its own fields.
TableSchema DataTable(const std::string& name, std::vector<FieldDef> ownFields) {
  // For DATA1 this gives DATA1_ID, PATIENTS_ID, DATE_CONSULTATION and MOTCONSU_ID, then VEMS, CVF,
  // TIFFENEAU and AUTRES. The identifier must stay first, since the key is the first field alone.
  std::vector<FieldDef> fields = {Long(name + "_ID"), Long("PATIENTS_ID"),
                                  Timestamp("DATE_CONSULTATION"), Long("MOTCONSU_ID")};
  for (FieldDef& f : ownFields) fields.push_back(std::move(f));
  return {name, std::move(fields), 1, {kSearchByPatientAndDate}};
}

}  // namespace

const std::vector<FieldDef>& OptionalPatientFields() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference. Patients picks the entries by position: append new ones at the end, and place them
  // in its list too.
  static const std::vector<FieldDef> fields = {Alpha("TELEPHONE_PORTABLE", 19),
                                               Alpha("NOM_DE_JEUNE_FILLE", 50),
                                               Alpha("ANCIEN_NUMERO_DE_DOSSIER", 9)};
  return fields;
}

const std::vector<std::string>& ParadoxMarkerTables() {
  // Bare table names without an extension; a caller that looks for files has to add it.
  static const std::vector<std::string> names = {"metatable", "metafield", "tablelink", "patients",
                                                 "medecins"};
  return names;
}

std::vector<TableSchema> DestinationTables(const SchemaOptions& options) {
  std::vector<TableSchema> tables = MetaTables();
  // The elements of a braced list are const, so the loop takes each one by value; that copy can
  // then be moved into the result. A data table added here also needs its line in EditorIniText,
  // which describes the DATA tables one by one.
  for (TableSchema t :
       {Users(), Correspondents(), Patients(options.optionalPatientFields),
        PatientCorrespondentLinks(), Antecedents(), Consultations(), Images(), Letters(),
        BankAccounts(), IdentifierCounters(),
        DataTable("DATA1", {Number("VEMS"), Number("CVF"), Number("TIFFENEAU"), Memo("AUTRES")}),
        DataTable(std::string(kPrescriptionTable), {Memo("PRESCRIPTION"), Memo("AUTRES")}),
        DataTable("DATA4", {Memo("RESULTATS"), Memo("AUTRES")})})
    tables.push_back(std::move(t));
  return tables;
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged. Do
// not keep the result of a search in a temporary list such as DestinationTables() itself. Null
// when no name matches.
const TableSchema* FindTable(const std::vector<TableSchema>& tables, std::string_view name) {
  for (const TableSchema& t : tables)
    if (platform::EqualsIgnoreAsciiCase(t.name, name)) return &t;
  return nullptr;
}

// Same terms as FindTable: null when absent, otherwise a pointer into the table passed in.
const FieldDef* FindField(const TableSchema& table, std::string_view name) {
  for (const FieldDef& f : table.fields)
    if (platform::EqualsIgnoreAsciiCase(f.name, name)) return &f;
  return nullptr;
}

}  // namespace base
