/*
 * Opens a cursor on a named table, empties the table and searches it by its index fields. A search
 * turns the ';' list of index fields into positions, converts the key to the types of those fields
 * and hands both to the cursor's Seek. The positions are cached and the search buffers are
 * members, so repeated searches don't parse the list again.
 */
#include "engine/table.h"

#include "engine/database.h"
#include "engine/engine_error.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"

namespace engine {

using platform::Ansi;

std::unique_ptr<Cursor> Table::OpenCursor() {
  return RequireDatabase().connection().OpenTable(tableName_, indexFieldNames_);
}

void Table::EmptyTable() {
  const bool wasActive = Active();
  if (wasActive) {
    CheckBrowseMode();
    Close();
  }
  // If this throws, the dataset stays closed, as the reopening below is not reached.
  RequireDatabase().connection().EmptyTable(tableName_);
  if (wasActive) Open();
}

const std::vector<int>& Table::IndexFieldPositions() {
  if (indexPositionsValid_ && indexPositionsOpening_ == Openings() && indexPositionsNames_ == indexFieldNames_)
    return indexPositions_;
  std::vector<int> indexes;
  size_t start = 0;
  // The <= gives an empty list one pass, whose empty name is skipped; "A;B" gives starts 0 and 2,
  // then 4 ends the loop.
  while (start <= indexFieldNames_.size()) {
    size_t end = indexFieldNames_.find(';', start);
    if (end == std::string::npos) end = indexFieldNames_.size();
    std::string name = platform::Trim(std::string_view(indexFieldNames_).substr(start, end - start));
    if (!name.empty()) indexes.push_back(FieldByName(name).Index());
    start = end + 1;
  }
  indexPositions_ = std::move(indexes);
  indexPositionsNames_ = indexFieldNames_;
  indexPositionsOpening_ = Openings();
  indexPositionsValid_ = true;
  return indexPositions_;
}

bool Table::FindKey(const std::vector<Value>& key) {
  CheckBrowseMode();
  const std::vector<int>& positions = IndexFieldPositions();
  if (key.empty() || key.size() > positions.size()) {
    throw EngineError(Ansi("La recherche sur la table ") + tableName_ +
                      Ansi(" demande une valeur par champ de l'index (") + indexFieldNames_ + ")");
  }
  std::vector<int>& indexes = seekFields_;
  // One value for the index "A;B" searches A alone.
  indexes.assign(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(key.size()));
  std::vector<Value>& typedKey = seekKey_;
  typedKey.clear();
  for (size_t i = 0; i < key.size(); ++i) {
    typedKey.push_back(ConvertToFieldType(key[i], FieldDefs()[indexes[i]]));
  }
  if (!cursor().Seek(indexes, typedKey)) return false;
  SetCurrentRow(true, false);
  return true;
}

}  // namespace engine
