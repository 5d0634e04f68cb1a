/*
 * Creates the tables of a base and fills in their first rows over a connection that the caller has
 * already opened. Rows arrive as lists of named fields and are rearranged into the field order
 * that the opened table reports, so the content need not follow the schema's order or name all its
 * fields.
 */
#include "tools/base/destination_base.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "platform/ansi_text.h"
#include "tools/base/base_content.h"

namespace base {
namespace {

size_t FieldIndex(const std::vector<engine::FieldDef>& fields, const std::string& table,
                  const std::string& name) {
  for (size_t at = 0; at < fields.size(); ++at) {
    if (platform::EqualsIgnoreAsciiCase(fields[at].name, name)) return at;
  }
  throw engine::EngineError("Champ " + name + " absent de la table " + table);
}

void InsertRows(engine::Connection& connection, const TableRows& content) {
  std::unique_ptr<engine::Cursor> cursor = connection.OpenTable(content.table, "");
  const std::vector<engine::FieldDef>& fields = cursor->Fields();
  std::vector<size_t> places;
  // Positions are looked up once per table, before any insertion, so an unknown field name raises
  // the error while the table is still untouched.
  for (const std::string& name : content.fields) places.push_back(FieldIndex(fields, content.table, name));
  for (const std::vector<engine::Value>& values : content.rows) {
    // One value per field of the table: those the content does not name keep a default Value.
    std::vector<engine::Value> row(fields.size());
    for (size_t i = 0; i < places.size(); ++i) row[places[i]] = values[i];
    cursor->Insert(row);
  }
}

}  // namespace

void CreateDestinationBase(engine::Connection& connection, const database::SchemaOptions& options) {
  // All tables exist before the first row goes in.
  for (const engine::TableSchema& table : database::DestinationTables(options)) connection.CreateTable(table);
  for (const TableRows& content : InitialContent()) InsertRows(connection, content);
}

}  // namespace base
