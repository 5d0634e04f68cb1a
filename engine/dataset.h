// The dataset front shared by tables and queries: a cursor on rows, a
// buffer for the current row, fields by name, and the append/edit/post
// cycle.
//
//   t.Append();                          // a new, empty row (all null)
//   t.FieldByName("NOM").SetString(nom);
//   t.Post();                            // written; a refusal raises EngineError
//
// After a refused Post the dataset stays in its appending or editing state:
// the caller Cancels. Nothing is buffered between posts: each Post writes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/driver.h"
#include "engine/field.h"

namespace engine {

class Database;

class Dataset {
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  Dataset() = default;
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  // The database every open goes to. The run gives the same one to all.
  void SetDatabase(Database* database) { database_ = database; }
  Database* database() const { return database_; }

  void Open();
  void Close();
  bool Active() const { return state_ != State::Inactive; }
  State state() const { return state_; }

  void First();
  void Next();
  void Last();
  bool Eof() const { return eof_; }
  // Whether the dataset holds no row at all (Bof and Eof at once).
  bool IsEmpty();

  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();  // the following row becomes current

  int FieldCount() const { return static_cast<int>(defs_.size()); }
  Field& FieldAt(int index) { return fields_.at(index); }
  // Without regard to the case of the letters a to z; raises EngineError
  // (FieldNotFound) naming the field when the dataset has none of that name.
  Field& FieldByName(std::string_view name);
  Field* FindField(std::string_view name);
  const std::vector<FieldDef>& FieldDefs() const { return defs_; }

 protected:
  virtual std::unique_ptr<Cursor> OpenCursor() = 0;
  Cursor& cursor();
  void RequireActive() const;

 private:
  friend class Field;
  void LoadCurrentRow();

  Database* database_ = nullptr;
  std::unique_ptr<Cursor> cursor_;
  State state_ = State::Inactive;
  bool eof_ = true;
  std::vector<FieldDef> defs_;
  std::vector<Field> fields_;
  std::unordered_map<std::string, int> fieldIndexByUpperName_;
  std::vector<Value> row_;
  std::vector<Value> savedRow_;  // the row as read, restored by Cancel
};

}  // namespace engine
