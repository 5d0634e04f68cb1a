/*
 * Keeps a statement's joined text and parameter list in step with its lines. A change of lines
 * closes the dataset first, then rebuilds the text and the parameters, carrying values over by
 * name. ExecSql and OpenCursor hand both to the database's connection.
 */
#include "engine/query.h"

#include "engine/database.h"
#include "engine/engine_error.h"
#include "engine/sql_text.h"
#include "platform/ansi_text.h"

namespace engine {

using platform::Ansi;

void Query::SetSql(std::vector<std::string> lines) {
  Close();
  // The same text again leaves the parameters as they are, their values
  // included, as parsing it again would: a stage that switches between two
  // statements per row need not read them each time.
  if (lines == lines_) return;
  lines_ = std::move(lines);
  SqlTextChanged();
}

void Query::AddSqlLine(std::string line) {
  Close();
  lines_.push_back(std::move(line));
  SqlTextChanged();
}

void Query::SqlTextChanged() {
  text_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text_ += '\n';
    text_ += lines_[i];
  }
  ParseParams();
}

std::string Query::SqlTextWithPlaceholders() const { return ReplaceSqlParams(SqlText()); }

// The reference points into the cache, so it holds only until the next call, which may erase or
// move entries. With four texts kept, the one added first goes, however recently it was used. For
// "a = :Id OR b = :ID" the result is the single name Id, as first spelled.
const std::vector<std::string>& Query::ParamNames(const std::string& text) {
  for (const auto& [known, names] : paramNames_) {
    if (known == text) return names;
  }
  constexpr size_t kTextsKept = 4;
  if (paramNames_.size() >= kTextsKept) paramNames_.erase(paramNames_.begin());
  std::vector<std::string> names;
  for (const SqlParamRef& ref : FindSqlParams(text)) {
    bool known = false;
    for (const std::string& name : names) {
      if (platform::EqualsIgnoreAsciiCase(name, ref.name)) known = true;
    }
    if (!known) names.push_back(ref.name);
  }
  paramNames_.emplace_back(text, std::move(names));
  return paramNames_.back().second;
}

void Query::ParseParams() {
  ParamList params;
  for (const std::string& name : ParamNames(text_)) {
    Param param{name, Value()};
    // Matching by name lets reordered parameters keep their values; params_ is replaced only once
    // the loops have read it.
    for (const Param& old : params_) {
      if (platform::EqualsIgnoreAsciiCase(old.name, name)) param.value = old.value;
    }
    params.push_back(std::move(param));
  }
  params_ = std::move(params);
}

// The reference points into params_, which a change of text replaces.
Value& Query::ParamByName(std::string_view name) {
  for (Param& p : params_) {
    if (platform::EqualsIgnoreAsciiCase(p.name, name)) return p.value;
  }
  throw EngineError(Ansi("Paramètre '") + std::string(name) + Ansi("' non trouvé"));
}

void Query::ExecSql() {
  rowsAffected_ = RequireDatabase().connection().Execute(SqlText(), params_);
}

std::unique_ptr<Cursor> Query::OpenCursor() {
  return RequireDatabase().connection().OpenQuery(SqlText(), params_, live_);
}

}  // namespace engine
