// The ":name" parameters of a statement's text.
//
// A parameter is a colon followed by a name ([A-Za-z_][A-Za-z0-9_]*)
// outside quotes ('...' and "..."). A double colon ("x::int") is no
// parameter. Names are compared without regard to the case of a to z.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct SqlParamRef {
  size_t offset = 0;  // of the colon
  size_t length = 0;  // colon included
  std::string name;   // without the colon, as written
};

// The parameters in order of appearance; a name used twice appears twice.
std::vector<SqlParamRef> FindSqlParams(std::string_view sql);

// The text with every parameter replaced by `placeholder`.
std::string ReplaceSqlParams(std::string_view sql, std::string_view placeholder = "?");

// Whether `name` is a plain identifier ([A-Za-z_][A-Za-z0-9_]*), fit to be
// written into generated SQL.
bool IsPlainIdentifier(std::string_view name);

}  // namespace engine
