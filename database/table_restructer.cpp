/*
 * Extends an existing table in two phases: a field list is filled from the table's present
 * definitions and lengthened with new entries, then the connection is asked to add the entries
 * marked crADD, one call for each. AddFieldToTable runs the whole sequence for one text field and
 * skips the restructure when the name is already there. SetTable must come before AddField,
 * because it empties the list.
 */
#include "database/table_restructer.h"

#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/driver.h"
#include "engine/engine_error.h"
#include "engine/table.h"
#include "platform/ansi_text.h"

namespace database {

namespace {

engine::Connection& ConnectionOf(engine::Table& table) {
  engine::Database* database = table.database();
  if (database == nullptr) {
    throw engine::EngineError(platform::Ansi("La table ") + table.TableName() +
                              platform::Ansi(" n'est rattachée à aucune base de données."));
  }
  return database->connection();
}

}  // namespace

void TTableRestructer::SetTable(engine::Table* table) {
  table_ = table;
  if (table_ == nullptr) return;
  if (!table_->Active()) table_->Open();
  const std::vector<engine::FieldDef> fields =
      ConnectionOf(*table_).TableFields(table_->TableName());
  // Clearing also drops the crADD entries of an earlier run, so a restructurer reused for another
  // table does not add them again.
  fieldList_.ClearFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    auto field = std::make_unique<TBDEField>();
    field->Desc = fields[i];
    field->FieldNumber = static_cast<int>(i) + 1;
    field->Operation = CROpType::crCOPY;
    fieldList_.Add(std::move(field));
  }
}

std::unique_ptr<TBDEField> TTableRestructer::CreateField(const std::string& name,
                                                         engine::FieldType kind, int units1,
                                                         int /*units2*/) {
  auto field = std::make_unique<TBDEField>();
  // The cut counts bytes: a name of 35 keeps its first 31.
  field->Desc.name = name.substr(0, kMaxFieldNameLength);
  field->Desc.type = kind;
  field->Desc.size = units1;
  field->FieldNumber = 0;
  field->Operation = CROpType::crADD;
  return field;
}

void TTableRestructer::AddField(const std::string& name, engine::FieldType kind, int units1,
                                int units2) {
  fieldList_.Add(CreateField(name, kind, units1, units2));
}

void TTableRestructer::Restructure() {
  if (table_ == nullptr) {
    throw engine::EngineError(platform::Ansi("Aucune table à restructurer."));
  }
  // Fetched before the close, so a table without a connected database raises while it is still
  // open.
  engine::Connection& connection = ConnectionOf(*table_);
  // The table's files are rewritten: nobody may hold the table meanwhile.
  table_->Close();
  for (int i = 0; i < fieldList_.Count(); ++i) {
    const TBDEField& field = fieldList_[i];
    if (field.Operation == CROpType::crADD) connection.AddField(table_->TableName(), field.Desc);
  }
}

void AddFieldToTable(TTableRestructer& restructer, engine::Table& restructTable,
                     const std::string& tableName, const std::string& fieldName, int size) {
  restructTable.SetTableName(tableName);
  restructTable.Open();
  // The name lookup relies on the index that Open fills and Close empties, so the table must be
  // open here.
  if (restructTable.FindField(fieldName) == nullptr) {
    restructer.SetTable(&restructTable);
    restructer.AddField(fieldName, engine::FieldType::Alpha, size, 0);
    restructer.Restructure();
  }
  // Matters when the field was already present; after Restructure the table is closed and this
  // changes nothing.
  restructTable.Close();
}

bool TableHasField(const engine::Dataset& table, const std::string& fieldName) {
  const std::string wanted = platform::UpperAscii(fieldName);
  for (const engine::FieldDef& def : table.FieldDefs()) {
    if (platform::UpperAscii(def.name) == wanted) return true;
  }
  return false;
}

}  // namespace database
