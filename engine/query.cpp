/*
 * Holds a SQL statement as lines together with the parameters found in it, and passes both to the
 * database connection. Each change of text closes the dataset before the lines change and parses
 * again after, which keeps params_ in step with lines_. ExecSql and OpenCursor send the text with
 * its parameter names still in place.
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
  lines_ = std::move(lines);
  ParseParams();
}

void Query::AddSqlLine(std::string line) {
  Close();
  lines_.push_back(std::move(line));
  ParseParams();
}

std::string Query::SqlText() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines_[i];
  }
  return text;
}

std::string Query::SqlTextWithPlaceholders() const { return ReplaceSqlParams(SqlText()); }

void Query::ParseParams() {
  // Built apart from params_, which still supplies the old values until the end. With ":id" and
  // later ":ID", one parameter named id results.
  ParamList params;
  for (const SqlParamRef& ref : FindSqlParams(SqlText())) {
    bool known = false;
    for (const Param& p : params) {
      if (platform::EqualsIgnoreAsciiCase(p.name, ref.name)) known = true;
    }
    if (known) continue;
    Param param{ref.name, Value()};
    for (const Param& old : params_) {
      if (platform::EqualsIgnoreAsciiCase(old.name, ref.name)) param.value = old.value;
    }
    params.push_back(std::move(param));
  }
  params_ = std::move(params);
}

// The reference points into params_, so the next SetSql or AddSqlLine invalidates it.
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
