// A dataset on one table of the database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dataset.h"

namespace engine {

class Table : public Dataset {
 public:
  void SetTableName(std::string name) { tableName_ = std::move(name); }
  const std::string& TableName() const { return tableName_; }
  // Fields searched by FindKey, separated by ';' ("PATIENTS_ID;DATE_CONSULTATION").
  void SetIndexFieldNames(std::string names) { indexFieldNames_ = std::move(names); }
  const std::string& IndexFieldNames() const { return indexFieldNames_; }

  // Deletes every row of the table at once; the table may be closed.
  void EmptyTable();
  // Moves to the first row whose index fields equal `key`, one value per
  // index field (or fewer: the first index fields only), each converted to
  // its field's type first; false when there is none (the current row is
  // then unchanged).
  bool FindKey(const std::vector<Value>& key);

 protected:
  std::unique_ptr<Cursor> OpenCursor() override;

 private:
  // The positions of the index fields, found once per opening and names.
  const std::vector<int>& IndexFieldPositions();

  std::string tableName_;
  std::string indexFieldNames_;
  std::vector<int> indexPositions_;
  std::string indexPositionsNames_;
  uint64_t indexPositionsOpening_ = 0;
  bool indexPositionsValid_ = false;
  // FindKey's buffers, kept from one search to the next.
  std::vector<int> seekFields_;
  std::vector<Value> seekKey_;
};

}  // namespace engine
