// A dataset on the rows of a SQL statement, with named parameters.
//
// The statement is kept as lines, joined with line breaks when it runs.
// Parameters are the ":name" words of the text outside quotes, one per
// name whatever its case and however often it appears; giving new text
// closes the query and keeps the values of parameters of the same name. A
// parameter never given a value is null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/dataset.h"

namespace engine {

class Query : public Dataset {
 public:
  void SetSql(std::vector<std::string> lines);
  void SetSql(std::string text) { SetSql(std::vector<std::string>{std::move(text)}); }
  void AddSqlLine(std::string line);
  const std::vector<std::string>& SqlLines() const { return lines_; }
  const std::string& SqlText() const { return text_; }  // the lines joined with "\n"
  // The text as it goes to the server: each parameter written as '?'.
  std::string SqlTextWithPlaceholders() const;

  // A live query's rows can be appended, edited and deleted when the
  // statement reads all fields of one table ("SELECT * FROM T", optionally
  // with WHERE or ORDER BY); any other live query is read-only.
  void SetRequestLive(bool live) { live_ = live; }

  // Raises EngineError when the statement has no parameter of that name.
  Value& ParamByName(std::string_view name);
  const ParamList& Params() const { return params_; }

  // Runs a statement that returns no rows.
  void ExecSql();
  int64_t RowsAffected() const { return rowsAffected_; }

 protected:
  std::unique_ptr<Cursor> OpenCursor() override;

 private:
  // After the lines changed: the text and the parameters.
  void SqlTextChanged();
  void ParseParams();
  // The parameter names of `text`, each once, in order of appearance. The
  // names of the last few texts are kept: a stage may switch between two
  // statements row after row.
  const std::vector<std::string>& ParamNames(const std::string& text);

  std::vector<std::string> lines_;
  std::string text_;
  std::vector<std::pair<std::string, std::vector<std::string>>> paramNames_;
  ParamList params_;
  bool live_ = false;
  int64_t rowsAffected_ = 0;
};

}  // namespace engine
