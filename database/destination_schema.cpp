/*
 * Builds the destination base's tables as plain values, without opening a connection. Small
 * helpers make single fields, one function per table puts them in order, and DestinationTables()
 * gathers the results into a vector that the caller owns. Field order matters: the number after
 * the field list says how many leading fields form the primary key, and the last member lists the
 * search indexes. Patients() takes three of its fields from OptionalPatientFields() by position,
 * so those two must change together.
 */
#include "database/destination_schema.h"

#include "database/names.h"
#include "platform/ansi_text.h"

namespace database {

// The table list reads as the base: its names unqualified.
using namespace names;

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

// Alpha alone takes its size from the caller. Memo always uses kMemoInRow, and the other kinds
// pass 0.
FieldDef Alpha(std::string name, int size) { return {std::move(name), FieldType::Alpha, size}; }
FieldDef Memo(std::string name) { return {std::move(name), FieldType::Memo, kMemoInRow}; }
FieldDef Long(std::string name) { return {std::move(name), FieldType::Long, 0}; }
FieldDef Short(std::string name) { return {std::move(name), FieldType::Short, 0}; }
FieldDef Logical(std::string name) { return {std::move(name), FieldType::Logical, 0}; }
FieldDef Date(std::string name) { return {std::move(name), FieldType::Date, 0}; }
FieldDef Timestamp(std::string name) { return {std::move(name), FieldType::Timestamp, 0}; }
FieldDef Number(std::string name) { return {std::move(name), FieldType::Number, 0}; }

// One index over two fields, patient first and then date. Consultations() and DataTable() share
// it.
const std::vector<std::string> kSearchByPatientAndDate = {kPatientsId, kDateConsultation};

// The destination application's own description of its tables and fields.
std::vector<TableSchema> MetaTables() {
  // The two-field keys let a value repeat in the first column: metafield holds one row per table
  // and field name, tablelink one per pair of master and detail table.
  return {
      {kMetatable,
       {Alpha("TABLE_NAME", 31), Alpha("LIBELLE", 80), Short("TYPE_TABLE"), Short("ORDRE")},
       1,
       {}},
      {kMetafield,
       {Alpha("TABLE_NAME", 31), Alpha("FIELD_NAME", 31), Alpha("LIBELLE", 80), Long("FLAGS")},
       2,
       {}},
      {kTablelink,
       {Alpha("MASTER_TABLE", 31), Alpha("DETAIL_TABLE", 31), Alpha("LINK_FIELD", 31)},
       2,
       {}},
  };
}

TableSchema Users() {
  return {kMedecins,
          {Long(kMedecinsId), Alpha(kNom, 40), Alpha(kPrenom, 40), Alpha(kSpecialisation, 50),
           Alpha(kSystemFlags, 40), Logical(kForcerModele), Logical(kAccessToSv),
           Date(kDateEurostart), Long(kMedecinsComptableId), Alpha(kAdresse, kAddressSize),
           Alpha(kCp, 10), Alpha(kVille, 50), Alpha(kTelephone, kPhoneSize)},
          1,
          {}};
}

TableSchema Correspondents() {
  return {kMedtrait,
          {Long(kMedtraitId), Alpha(kNom, 40), Alpha(kPrenom, 40), Alpha(kSpecialisation, 50),
           Alpha(kAdresse, kAddressSize), Alpha(kCp, 10), Alpha(kVille, 50), Alpha(kPays, 40),
           Alpha(kTel, kPhoneSize), Alpha(kTelBureau, kPhoneSize), Alpha(kFax, kPhoneSize)},
          1,
          {}};
}

// The full list is built first and then thinned, so the remaining fields keep the same relative
// order whichever way the option is set. PATIENTS_ID stays first in both cases, as the one-field
// key requires.
TableSchema Patients(bool withOptionalFields) {
  // The positions used below follow the order of OptionalPatientFields(): 0 is the mobile
  // telephone, 1 the maiden name, 2 the old file number. Reordering that list would silently swap
  // columns here.
  const std::vector<FieldDef>& optional = OptionalPatientFields();
  std::vector<FieldDef> fields = {
      Long(kPatientsId), Long(kMedecinsId), Alpha(kNOmon, 20), Short(kTitre),
      Alpha(kNom, 50), Alpha(kPrenom, 50), optional[1] /* NOM_DE_JEUNE_FILLE */, Short(kSexe),
      Date(kNeLe), Alpha(kAdresse, kAddressSize), Alpha(kCp, 10), Alpha(kVille, 50),
      Alpha(kTelephone, kPhoneSize), Alpha(kTelephoneBureau, kPhoneSize),
      optional[0] /* TELEPHONE_PORTABLE */, Alpha(kFax, kPhoneSize),
      Alpha(kNSs, 20),  // fifteen digits and the blank after the thirteenth
      Alpha(kNomDeLAssure, 100), optional[2] /* ANCIEN_NUMERO_DE_DOSSIER */,
      Memo(kAutresInformations)};
  // Removal goes by name, so the fields may stand anywhere in the list: of the 20 fields, 17 are
  // left.
  if (!withOptionalFields) {
    std::erase_if(fields, [&](const FieldDef& f) {
      for (const FieldDef& o : optional)
        if (o.name == f.name) return true;
      return false;
    });
  }
  return {kPatients, std::move(fields), 1, {}};
}

TableSchema PatientCorrespondentLinks() {
  // The key is the link's own identifier, so it does not stop the same patient and correspondent
  // from being linked twice.
  return {kPatmedtr, {Long(kPatmedtrId), Long(kPatientsId), Long(kMedtraitId)}, 1, {}};
}

TableSchema Antecedents() {
  // The key is ANTECED_ID, so the index on PATIENTS_ID is what serves a search by patient.
  return {kAnteced,
          {Long(kAntecedId), Long(kPatientsId), Alpha(kProfessionActuelle, 50), Memo(kAutres)},
          1,
          {{kPatientsId}}};
}

TableSchema Consultations() {
  return {kMotconsu,
          {Long(kMotconsuId), Long(kPatientsId), Date(kDateConsultation), Long(kMedecinsId),
           Memo(kMotifDeConsultation), Memo(kAutres)},
          1,
          {kSearchByPatientAndDate}};
}

TableSchema Images() {
  return {kImages,
          {Long("IMAGES_ID"), Long(kPatientsId), Date(kDateConsultation), Long(kMotconsuId),
           Alpha(kFileName, 50), Alpha(kDescription, 100)},
          1,
          {}};
}

// A letter is tied to its patient and date only; unlike an image it has no MOTCONSU_ID.
TableSchema Letters() {
  // FileName is "LET" + identifier + ".HED".
  return {kLetters,
          {Long(kLettersId), Long(kPatientsIdMixedCase), Date(kDateConsultationMixedCase), Alpha(kFileName, 50),
           Alpha(kDescription, 100)},
          1,
          {}};
}

TableSchema BankAccounts() {
  // The account parts are text, which keeps leading zeros: 5 + 5 + 11 + 2 = 23 characters.
  return {kCpbanks,
          {Long("CPBANKS_ID"), Long(kMedecinsIdMixedCase), Alpha("LIBELLE", 50), Alpha("CODE_BANQUE", 5),
           Alpha("CODE_GUICHET", 5), Alpha("NUMERO_COMPTE", 11), Alpha("CLE_RIB", 2)},
          1,
          {}};
}

TableSchema IdentifierCounters() {
  // LireIDValues inserts its row without naming columns, so KEY_NAME must stay first and
  // LAST_VALUE second, and a further field here would need that statement changed as well.
  return {kIdValues, {Alpha(kKeyName, 31), Long(kLastValue)}, 1, {}};
}

// A data table of consultation results: identifier, patient, date, consultation, then its own fields.
TableSchema DataTable(const std::string& name, std::vector<FieldDef> ownFields) {
  // For "DATA1" the first field becomes "DATA1_ID". DATE_CONSULTATION is a Timestamp here but a
  // Date in MOTCONSU, which matters when rows of the two are compared by date.
  std::vector<FieldDef> fields = {Long(name + "_ID"), Long(kPatientsId),
                                  Timestamp(kDateConsultation), Long(kMotconsuId)};
  for (FieldDef& f : ownFields) fields.push_back(std::move(f));
  return {name, std::move(fields), 1, {kSearchByPatientAndDate}};
}

}  // namespace

// Built at the first call and kept until the program ends, so references to the list or its fields
// stay valid.
const std::vector<FieldDef>& OptionalPatientFields() {
  static const std::vector<FieldDef> fields = {Alpha(kTelephonePortable, 19),
                                               Alpha(kNomDeJeuneFille, 50),
                                               Alpha(kAncienNumeroDeDossier, 9)};
  return fields;
}

const std::vector<std::string>& ParadoxMarkerTables() {
  // The last two are spelled in lower case instead of using kPatients and kMedecins, because these
  // names stand for files such as patients.db.
  static const std::vector<std::string> markers = {kMetatable, kMetafield, kTablelink, "patients", "medecins"};
  return markers;
}

std::vector<TableSchema> DestinationTables(const SchemaOptions& options) {
  std::vector<TableSchema> tables = MetaTables();
  // Elements of a braced list are const, so each is copied into t and only that copy is moved. The
  // 3 description tables and these 13 make 16.
  for (TableSchema t :
       {Users(), Correspondents(), Patients(options.optionalPatientFields),
        PatientCorrespondentLinks(), Antecedents(), Consultations(), Images(), Letters(),
        BankAccounts(), IdentifierCounters(),
        DataTable("DATA1", {Number("VEMS"), Number("CVF"), Number("TIFFENEAU"), Memo(kAutres)}),
        DataTable(std::string(kPrescriptionTable), {Memo(kPrescription), Memo(kAutres)}),
        DataTable("DATA4", {Memo("RESULTATS"), Memo(kAutres)})})
    tables.push_back(std::move(t));
  return tables;
}

// The result points into `tables`: it is valid only while that vector lives and is not changed, so
// a temporary such as DestinationTables() must not be passed if the pointer is kept.
const TableSchema* FindTable(const std::vector<TableSchema>& tables, std::string_view name) {
  for (const TableSchema& t : tables)
    if (platform::EqualsIgnoreAsciiCase(t.name, name)) return &t;
  return nullptr;
}

// The pointer belongs to `table` and has the same limits as the one FindTable returns.
const FieldDef* FindField(const TableSchema& table, std::string_view name) {
  for (const FieldDef& f : table.fields)
    if (platform::EqualsIgnoreAsciiCase(f.name, name)) return &f;
  return nullptr;
}

}  // namespace database
