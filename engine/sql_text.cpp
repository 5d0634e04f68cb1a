/*
 * Finds named parameters in one scan from left to right and can put a placeholder in their place.
 * FindSqlParams gives offsets into the text it received, and ReplaceSqlParams uses them to copy
 * the stretches in between unchanged. Names are tested against ASCII ranges, so the locale plays
 * no part.
 */
#include "engine/sql_text.h"

namespace engine {
namespace {

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The offset just past the quoted text that starts at `start`; a quote
// written twice stands for itself. An unclosed quote runs to the end.
size_t SkipQuoted(std::string_view sql, size_t start) {
  const char quote = sql[start];
  size_t i = start + 1;
  while (i < sql.size()) {
    if (sql[i] == quote) {
      // In 'it''s' the pair is stepped over as one, so the scan stays inside the text until the
      // last quote.
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

}  // namespace

std::vector<SqlParamRef> FindSqlParams(std::string_view sql) {
  std::vector<SqlParamRef> refs;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      i = SkipQuoted(sql, i);
      continue;
    }
    // Both colons are passed together; stepping over one alone would make the second start a
    // parameter named int.
    if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      i += 2;  // a cast such as x::int
      continue;
    }
    if (c == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
      size_t end = i + 2;
      while (end < sql.size() && IsNameChar(sql[end])) ++end;
      refs.push_back({i, end - i, std::string(sql.substr(i + 1, end - i - 1))});
      i = end;
      continue;
    }
    ++i;
  }
  return refs;
}

std::string ReplaceSqlParams(std::string_view sql, std::string_view placeholder) {
  std::string out;
  out.reserve(sql.size());
  size_t copied = 0;
  for (const SqlParamRef& ref : FindSqlParams(sql)) {
    // For "a = :x" the offset is 4 and the length 2: "a = " is copied, then the placeholder, and
    // copying resumes at 6.
    out.append(sql.substr(copied, ref.offset - copied));
    out.append(placeholder);
    copied = ref.offset + ref.length;
  }
  out.append(sql.substr(copied));
  return out;
}

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char c : name) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

}  // namespace engine
