// Adding fields to a table of the destination base, keeping its rows.
//
//   TTableRestructer restructer;
//   engine::Table restructTable;
//   restructTable.SetDatabase(&DB1);
//   AddFieldToTable(restructer, restructTable, "PATIENTS", "TELEPHONE_PORTABLE", 19);
//
// The restructurer loads a table's fields in table order (crCOPY), takes new
// fields at the end (crADD) and has the connection add each new field: a
// Paradox table is rewritten with the longer field list, a SQL server table
// gets ALTER TABLE ... ADD. The former fields keep their order and data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/field_def.h"

namespace engine {
class Dataset;
class Table;
}  // namespace engine

namespace database {

// What a restructure does with one field.
enum class CROpType { crNOOP = 0, crADD = 1, crCOPY = 2 };

// The widest field name a restructure takes (longer names are cut).
inline constexpr std::size_t kMaxFieldNameLength = 31;

struct TBDEField {
  engine::FieldDef Desc;
  int FieldNumber = 0;  // 1-based position in the table; 0 for a new field
  CROpType Operation = CROpType::crADD;
};

// The fields of one restructure, in table order; owns them.
class TBDEFieldList {
 public:
  void Add(std::unique_ptr<TBDEField> field) { fields_.push_back(std::move(field)); }
  void ClearFields() { fields_.clear(); }
  int Count() const { return static_cast<int>(fields_.size()); }
  TBDEField& operator[](int index) { return *fields_.at(index); }
  const TBDEField& operator[](int index) const { return *fields_.at(index); }

 private:
  std::vector<std::unique_ptr<TBDEField>> fields_;
};

class TTableRestructer {
 public:
  engine::Table* Table() const { return table_; }
  // Stores the table; unless null, opens it (an open table stays open) and
  // reloads FieldList with one crCOPY field per field of the table.
  void SetTable(engine::Table* table);

  TBDEFieldList& FieldList() { return fieldList_; }
  const TBDEFieldList& FieldList() const { return fieldList_; }

  // A new crADD field, in no list yet. `units1` is a text field's size,
  // `units2` the decimal places (not kept by our field definitions).
  static std::unique_ptr<TBDEField> CreateField(const std::string& name,
                                                engine::FieldType kind, int units1,
                                                int units2);
  // Appends CreateField(...) to the end of FieldList.
  void AddField(const std::string& name, engine::FieldType kind, int units1, int units2);

  // Closes the table and has its connection add every crADD field of
  // FieldList, in list order. The table is left closed; FieldList keeps its
  // contents. Raises engine::EngineError when the engine refuses.
  void Restructure();

 private:
  engine::Table* table_ = nullptr;
  TBDEFieldList fieldList_;
};

// Adds a text field of `size` characters to table `tableName` unless the
// table has a field of that name (without regard to case), through
// `restructer` and `restructTable`, whose database the caller has set.
// `restructTable` is closed afterwards.
void AddFieldToTable(TTableRestructer& restructer, engine::Table& restructTable,
                     const std::string& tableName, const std::string& fieldName,
                     int size);

// True when the dataset's field definitions hold `fieldName`, comparing
// the letters a to z without regard to case (an é and an É differ).
bool TableHasField(const engine::Dataset& table, const std::string& fieldName);

}  // namespace database
