#include "engine/dataset.h"

#include "engine/database.h"
#include "engine/engine_error.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"

namespace engine {

using platform::Ansi;

Dataset::~Dataset() = default;

Database& Dataset::RequireDatabase() const {
  if (database_ == nullptr) {
    throw EngineError(Ansi("Aucune base de données n'est associée à l'ensemble de données"));
  }
  return *database_;
}

void Dataset::Open() {
  if (Active()) return;
  RequireDatabase();
  std::unique_ptr<Cursor> cursor = OpenCursor();
  defs_ = cursor->Fields();
  fields_.clear();
  fields_.reserve(defs_.size());
  fieldIndexByUpperName_.clear();
  for (int i = 0; i < static_cast<int>(defs_.size()); ++i) {
    fields_.emplace_back(this, i);
    fieldIndexByUpperName_.emplace(platform::UpperAscii(defs_[i].name), i);
  }
  cursor_ = std::move(cursor);
  ++openings_;
  state_ = State::Browse;
  modified_ = false;
  First();
}

void Dataset::Close() {
  cursor_.reset();
  state_ = State::Inactive;
  eof_ = true;
  hasRow_ = false;
  modified_ = false;
  fields_.clear();
  fieldIndexByUpperName_.clear();
  defs_.clear();
  row_.clear();
  rowHeld_ = false;
  savedRow_.clear();
  savedRowHeld_ = false;
}

Cursor& Dataset::cursor() {
  RequireActive();
  return *cursor_;
}

void Dataset::RequireActive() const {
  if (!Active()) {
    throw EngineError(Ansi("Impossible d'effectuer cette opération sur un ensemble de données fermé"));
  }
}

void Dataset::RequireUpdatable() {
  if (!cursor().Updatable()) {
    throw EngineError(Ansi("Impossible de modifier un ensemble de données en lecture seule"));
  }
}

void Dataset::SetCurrentRow(bool onRow, bool eof) {
  eof_ = eof;
  hasRow_ = onRow;
  // While the row is held, row_ still contains older values; reads must go through RowValue or
  // LoadRow.
  rowHeld_ = onRow && cursor_->HoldRow();
  if (rowHeld_) return;
  if (onRow) {
    cursor_->Read(row_);
  } else {
    row_.assign(defs_.size(), Value());
  }
}

void Dataset::LoadRow() {
  if (!rowHeld_) return;
  cursor_->ReadHeld(row_);
  rowHeld_ = false;
}

const Value& Dataset::RowValue(int index) {
  LoadRow();
  return row_.at(index);
}

void Dataset::CheckBrowseMode() {
  RequireActive();
  if (state_ != State::Edit && state_ != State::Insert) return;
  if (modified_) {
    // If Post raises, the move or append that called this is not carried out.
    Post();
  } else {
    Cancel();
  }
}

void Dataset::First() {
  CheckBrowseMode();
  const bool onRow = cursor_->First();
  SetCurrentRow(onRow, !onRow);
}

void Dataset::Next() {
  CheckBrowseMode();
  if (!hasRow_) {
    eof_ = true;
    return;
  }
  if (cursor_->Next()) {
    SetCurrentRow(true, false);
    return;
  }
  // No row after the current one: it stays current, and the cursor must
  // stand on it again for Edit and Delete.
  SetCurrentRow(cursor_->Last(), true);
}

void Dataset::Last() {
  CheckBrowseMode();
  SetCurrentRow(cursor_->Last(), true);
}

bool Dataset::IsEmpty() {
  if (!Active()) return true;
  return !hasRow_ && state_ != State::Insert;
}

void Dataset::Append() {
  CheckBrowseMode();
  RequireUpdatable();
  // A held row need not be read: the cursor does not move during an append, so Cancel only has to
  // mark it held again.
  savedRowHeld_ = rowHeld_;
  if (!rowHeld_) savedRow_ = row_;
  savedEof_ = eof_;
  savedHasRow_ = hasRow_;
  row_.assign(defs_.size(), Value());
  rowHeld_ = false;
  state_ = State::Insert;
  modified_ = false;
}

void Dataset::Edit() {
  RequireActive();
  if (state_ == State::Edit || state_ == State::Insert) return;
  if (!hasRow_) {
    Append();
    return;
  }
  RequireUpdatable();
  // A row the cursor holds stays held until it moves or writes, which
  // Cancel would undo anyway: no copy of it is kept here.
  const bool held = rowHeld_;
  LoadRow();
  savedRowHeld_ = held;
  if (!held) savedRow_ = row_;
  savedEof_ = eof_;
  savedHasRow_ = hasRow_;
  state_ = State::Edit;
  modified_ = false;
}

void Dataset::Post() {
  RequireActive();
  if (state_ == State::Insert) {
    cursor_->Insert(row_);
  } else if (state_ == State::Edit) {
    cursor_->Update(row_);
  } else {
    return;
  }
  // Reached only when the cursor accepted the write; a refusal leaves state, buffer and modified_
  // as they were, ready for a correction or a Cancel.
  state_ = State::Browse;
  modified_ = false;
  SetCurrentRow(true, false);
}

void Dataset::Cancel() {
  RequireActive();
  if (state_ != State::Edit && state_ != State::Insert) return;
  // A row the cursor held is held still: nothing was written since.
  rowHeld_ = savedRowHeld_;
  if (!rowHeld_) row_ = savedRow_;
  eof_ = savedEof_;
  hasRow_ = savedHasRow_;
  state_ = State::Browse;
  modified_ = false;
}

void Dataset::Delete() {
  RequireActive();
  if (state_ == State::Insert) {
    Cancel();
    return;
  }
  if (!hasRow_) {
    throw EngineError(Ansi("Impossible d'effectuer cette opération sur un ensemble de données vide"));
  }
  RequireUpdatable();
  // Returns to Browse without moving the cursor, so Remove still applies to the row that was being
  // edited.
  if (state_ == State::Edit) Cancel();
  // With rows A, B, C, deleting B makes C current and Eof false; deleting C then makes A current
  // and Eof true. When no row is left, Last returns false and none is current.
  if (cursor_->Remove()) {
    SetCurrentRow(true, false);
  } else {
    SetCurrentRow(cursor_->Last(), true);
  }
}

Field* Dataset::FindField(std::string_view name) {
  // Upper-cased into a buffer kept from one call to the next.
  upperName_.assign(name);
  for (char& c : upperName_) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  auto it = fieldIndexByUpperName_.find(upperName_);
  if (it == fieldIndexByUpperName_.end()) return nullptr;
  return &fields_[it->second];
}

Field& Dataset::FieldByName(std::string_view name) {
  Field* field = FindField(name);
  if (field == nullptr) {
    throw EngineError(Ansi("Champ '") + std::string(name) + Ansi("' non trouvé"),
                      EngineErrorCode::FieldNotFound);
  }
  return *field;
}

void Dataset::SetFieldValue(int index, Value value) {
  if (state_ != State::Edit && state_ != State::Insert) {
    throw EngineError(Ansi("L'ensemble de données n'est pas en mode édition ou insertion"),
                      EngineErrorCode::NotEditing);
  }
  row_.at(index) = ConvertToFieldType(std::move(value), defs_.at(index));
  modified_ = true;
}

}  // namespace engine
