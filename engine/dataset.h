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
// Moving (First, Next, Last, FindKey) or appending while a row is being
// appended or edited posts it first when a field was written, and cancels
// it otherwise. Close cancels it.
//
// Walking and deleting visit every row once:
//
//   t.First();
//   while (!t.Eof()) { if (keep) t.Next(); else t.Delete(); }
//
// The Field references of FieldByName and FieldAt stay valid until Close.
#pragma once

#include <cstdint>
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

  // Eof is true when the dataset holds no row, when Next found no row after
  // the current one (which stays current), after Last, and after Delete of
  // the last row (the row before it becomes current).
  void First();
  void Next();
  void Last();
  bool Eof() const { return eof_; }
  // Whether the dataset holds no row at all (Bof and Eof at once).
  bool IsEmpty();

  // Append starts a new row with every field null; Edit the editing of the
  // current row (on an empty dataset it appends). Post writes the row, which
  // then becomes current as the database holds it; Cancel drops it and makes
  // the row current again that was current before. Post outside appending
  // or editing does nothing. A dataset that cannot be changed (a query not
  // live, a statement on several tables) raises EngineError.
  void Append();
  void Edit();
  void Post();
  void Cancel();
  // Deletes the current row; the following row becomes current. While
  // appending, Delete only cancels the new row.
  void Delete();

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
  // Posts or cancels a pending append or edit (see above).
  void CheckBrowseMode();
  // Makes the cursor's row current after a move that found one (`onRow`),
  // or no row current. A cursor that holds its row is read only when a
  // value of the row is used.
  void SetCurrentRow(bool onRow, bool eof);
  Database& RequireDatabase() const;
  // How many times the dataset was opened: what depends on its fields is
  // found again after each opening.
  uint64_t Openings() const { return openings_; }

 private:
  friend class Field;
  void SetFieldValue(int index, Value value);
  const Value& RowValue(int index);
  // Reads the current row when the cursor still holds it.
  void LoadRow();
  void RequireUpdatable();

  Database* database_ = nullptr;
  uint64_t openings_ = 0;
  std::unique_ptr<Cursor> cursor_;
  State state_ = State::Inactive;
  bool eof_ = true;
  bool hasRow_ = false;    // the cursor stands on the current row
  bool modified_ = false;  // a field was written since Append or Edit
  std::vector<FieldDef> defs_;
  std::vector<Field> fields_;
  std::unordered_map<std::string, int> fieldIndexByUpperName_;
  std::string upperName_;  // FindField's name, upper-cased
  std::vector<Value> row_;
  bool rowHeld_ = false;  // row_ is not read yet: the cursor holds the row
  // What Cancel restores: the row current before Append or Edit (or the
  // row the cursor holds).
  std::vector<Value> savedRow_;
  bool savedRowHeld_ = false;
  bool savedEof_ = true;
  bool savedHasRow_ = false;
};

}  // namespace engine
