/*
 * Builds in memory the rows a new base starts with; no table is opened or written here. The user
 * and account rows are literals, while the counter rows are derived from the table schemas. In
 * each TableRows the values follow the order of the field names beside them, so a field added to
 * one list needs its value at the same place in every row.
 */
#include "tools/base/base_content.h"

#include <QDate>

#include "database/destination_schema.h"
#include "database/names.h"

namespace base {
namespace {

namespace names = database::names;

using engine::Value;

Value Text(const char* ansi) { return Value::Text(ansi); }

TableRows FirstUser() {
  return {names::kMedecins,
          {names::kMedecinsId, names::kNom, names::kPrenom, names::kSpecialisation, names::kSystemFlags,
           names::kForcerModele, names::kAccessToSv, names::kDateEurostart, names::kMedecinsComptableId},
          {{Value::Integer(1), Text("ADMINISTRATEUR"), Text(""), Text("Pneumologue"),
            Text("*US PA RE CO CM SR AN"), Value::Logical(false), Value::Logical(false),
            Value::Date(QDate(2002, 2, 1)), Value::Integer(1)}}};
}

TableRows BankAccounts() {
  auto row = [](int id, int user, const char* label, const char* bank, const char* branch,
                const char* account, const char* key) {
    return std::vector<Value>{Value::Integer(id), Value::Integer(user), Text(label), Text(bank),
                              Text(branch), Text(account), Text(key)};
  };
  return {names::kCpbanks,
          {"CPBANKS_ID", names::kMedecinsIdMixedCase, "LIBELLE", "CODE_BANQUE", "CODE_GUICHET", "NUMERO_COMPTE",
           "CLE_RIB"},
          {row(1, 1, "Compte professionnel", "30002", "00550", "0000157841Z", "25"),
           row(2, 1, "Caisse du cabinet", "", "", "", ""),
           row(3, 2, "Compte professionnel", "10096", "18017", "00035419301", "47"),
           row(4, 3, "Compte professionnel", "20041", "01007", "1234567K023", "61")}};
}

TableRows Counters() {
  TableRows counters{names::kIdValues, {names::kKeyName, names::kLastValue}, {}};
  for (const engine::TableSchema& table : database::DestinationTables()) {
    // A counter fits only a key made of one integer field, so tables with a composite or a text
    // key get no row. The field count is tested first, which makes looking at the first field
    // meaningful.
    if (table.keyFieldCount != 1 || table.fields.front().type != engine::FieldType::Long) continue;
    // These numbers must equal the highest identifiers inserted above: accounts end at 4 and users
    // at 1. A row added there needs its number raised here.
    int64_t last = table.name == names::kCpbanks ? 4 : table.name == names::kMedecins ? 1 : 0;
    counters.rows.push_back({Value::Text(table.name), Value::Integer(last)});
  }
  return counters;
}

}  // namespace

std::vector<TableRows> InitialContent() { return {FirstUser(), BankAccounts(), Counters()}; }

}  // namespace base
