/*
 * Turns a statement's text into a WriteStatement in two passes: the text is first cut into tokens,
 * then a reader walks them left to right against the insert or the update grammar. Both passes are
 * strict, so a character or token outside the grammar gives nullopt rather than a partial result.
 * The reader's position is the state the parsing steps share, and it moves only past tokens that
 * matched.
 */
#include "engine/sql/write_statement.h"

#include <cctype>

#include "platform/ansi_text.h"

namespace engine::sql {
namespace {

// Splits the text into words, quoted names ("name" or [name]), '?' and
// punctuation; false on anything else (literals, comments, operators).
bool Tokens(const std::string& sql, std::vector<std::string>& tokens) {
  size_t at = 0;
  while (at < sql.size()) {
    // Unsigned, because std::isalpha is undefined for negative values other than EOF, which bytes
    // above 127 would give where char is signed.
    const unsigned char c = static_cast<unsigned char>(sql[at]);
    if (c <= ' ') {
      ++at;
    } else if (std::isalpha(c) || c == '_') {
      size_t end = at;
      while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) ++end;
      tokens.push_back(sql.substr(at, end - at));
      at = end;
    } else if (c == '"' || c == '[') {
      // The quotes stay in the token, so a quoted "SET" can never match the keyword. A doubled
      // quote is not read as an escape: "a""b" becomes two tokens, which the parsers refuse.
      const size_t end = sql.find(c == '"' ? '"' : ']', at + 1);
      if (end == std::string::npos || end == at + 1) return false;
      tokens.push_back(sql.substr(at, end + 1 - at));
      at = end + 1;
    } else if (c == '?' || c == '(' || c == ')' || c == ',' || c == '=' || c == '.' || c == '*') {
      tokens.emplace_back(1, static_cast<char>(c));
      ++at;
    } else {
      return false;
    }
  }
  return true;
}

class TokenReader {
 public:
  explicit TokenReader(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}

  bool AtEnd() const { return at_ == tokens_.size(); }
  // Consumes the token only on a match, so callers can also use it to test for an optional part.
  // `expected` must be in upper case, as only the token is folded.
  bool Take(const char* expected) {
    if (AtEnd() || platform::UpperAscii(tokens_[at_]) != expected) return false;
    ++at_;
    return true;
  }
  bool Name(std::string& name) {
    if (AtEnd() || !IsName(tokens_[at_]) || IsKeyword(tokens_[at_])) return false;
    name = tokens_[at_++];
    return true;
  }
  bool TableName(std::string& name) {
    if (!Name(name)) return false;
    std::string second;
    if (Take(".")) {
      if (!Name(second)) return false;
      // Spaces around the dot are lost: dbo . T gives dbo.T. A third part is refused by the
      // caller, which expects another token there.
      name += "." + second;
    }
    return true;
  }

 private:
  static bool IsName(const std::string& t) {
    return t[0] == '"' || t[0] == '[' || std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_';
  }
  static bool IsKeyword(const std::string& t) {
    const std::string upper = platform::UpperAscii(t);
    for (const char* k : {"INSERT", "INTO", "VALUES", "UPDATE", "SET", "WHERE", "AND", "OR",
                          "DEFAULT", "NULL", "RETURNING", "FROM", "SELECT"}) {
      if (upper == k) return true;
    }
    return false;
  }

  std::vector<std::string> tokens_;
  size_t at_ = 0;
};

std::optional<WriteStatement> ParseInsert(TokenReader& r) {
  WriteStatement s;
  s.kind = WriteStatement::Kind::Insert;
  if (!r.Take("INTO") || !r.TableName(s.table) || !r.Take("(")) return std::nullopt;
  do {
    std::string column;
    if (!r.Name(column)) return std::nullopt;
    s.columns.push_back(std::move(column));
  } while (r.Take(","));
  if (!r.Take(")") || !r.Take("VALUES") || !r.Take("(")) return std::nullopt;
  size_t values = 0;
  do {
    if (!r.Take("?")) return std::nullopt;
    ++values;
  } while (r.Take(","));
  if (!r.Take(")") || values != s.columns.size()) return std::nullopt;
  s.returning = r.Take("RETURNING") && r.Take("*");
  // A second row, as in VALUES (?), (?), leaves its comma unread and is refused here, so an insert
  // accepted has one row.
  if (!r.AtEnd()) return std::nullopt;
  return s;
}

std::optional<WriteStatement> ParseUpdate(TokenReader& r) {
  WriteStatement s;
  s.kind = WriteStatement::Kind::Update;
  if (!r.TableName(s.table) || !r.Take("SET")) return std::nullopt;
  do {
    std::string column;
    if (!r.Name(column) || !r.Take("=") || !r.Take("?")) return std::nullopt;
    s.columns.push_back(std::move(column));
  } while (r.Take(","));
  // An update without a condition is refused, so conditionColumns is never empty in a result.
  if (!r.Take("WHERE")) return std::nullopt;
  do {
    std::string column;
    if (!r.Name(column) || !r.Take("=") || !r.Take("?")) return std::nullopt;
    s.conditionColumns.push_back(std::move(column));
  } while (r.Take("AND"));
  s.returning = r.Take("RETURNING") && r.Take("*");
  // Conditions joined by OR end the loop above and are refused here.
  if (!r.AtEnd()) return std::nullopt;
  return s;
}

}  // namespace

std::optional<WriteStatement> ParseWriteStatement(const std::string& sql) {
  std::vector<std::string> tokens;
  if (!Tokens(sql, tokens) || tokens.empty()) return std::nullopt;
  TokenReader reader(std::move(tokens));
  if (reader.Take("INSERT")) return ParseInsert(reader);
  if (reader.Take("UPDATE")) return ParseUpdate(reader);
  return std::nullopt;
}

}  // namespace engine::sql
