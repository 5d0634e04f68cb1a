// A read-only cursor on rows computed once: the result of a statement
// that picks rows, reads some columns or counts.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/driver.h"

namespace engine::paradox {

// Owns its rows, which nothing changes after construction, so later writes to the tables do not
// show here. It starts on no row: First, Last or Seek must succeed before Read.
class RowsCursor : public Cursor {
 public:
  RowsCursor(std::vector<FieldDef> fields, std::vector<std::vector<Value>> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {}

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool First() override { return MoveTo(0); }
  // Once past the end, or before any positioning, this stays false.
  bool Next() override { return onRow_ && MoveTo(position_ + 1); }
  // The cast comes before the subtraction, so an empty result gives -1, which MoveTo rejects.
  bool Last() override { return MoveTo(static_cast<int64_t>(rows_.size()) - 1); }
  void Read(std::vector<Value>& row) override;
  bool Updatable() const override { return false; }
  void Insert(const std::vector<Value>& row) override;
  void Update(const std::vector<Value>& row) override;
  bool Remove() override;
  bool Seek(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) override;

 private:
  bool MoveTo(int64_t position);
  // Being noreturn lets Remove, which returns bool, end with this call.
  [[noreturn]] void RefuseWrite() const;

  std::vector<FieldDef> fields_;
  std::vector<std::vector<Value>> rows_;
  bool onRow_ = false;
  // Meaningful only while onRow_ is true.
  int64_t position_ = 0;
};

}  // namespace engine::paradox
