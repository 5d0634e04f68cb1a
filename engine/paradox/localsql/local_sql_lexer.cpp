/*
 * Walks the statement once from left to right, chooses a token's kind from its first character and
 * copies its text, so the tokens do not depend on the caller's buffer. Blanks are dropped, but
 * offsets are kept so that the parser can cut the original wording back out. An End token closes
 * the list even for an empty statement. Input that fits no token leaves by ThrowUnsupportedSql,
 * without a partial list.
 */
#include "engine/paradox/localsql/local_sql_lexer.h"

#include "engine/engine_error.h"

namespace engine::paradox {

namespace {

// Plain ASCII ranges, whatever the locale: an accented letter is refused outside a quoted text.
bool IsWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

void ThrowUnsupportedSql(std::string_view sql, std::string_view near) {
  std::string message = "Instruction SQL non prise en charge : ";
  message.append(sql);
  if (!near.empty()) {
    message += " (pr\xE8s de '";
    message.append(near);
    message += "')";
  }
  throw EngineError(message, EngineErrorCode::Unsupported);
}

std::vector<SqlToken> TokenizeLocalSql(std::string_view sql) {
  std::vector<SqlToken> tokens;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    SqlToken token;
    token.offset = i;
    if (IsWordStart(c)) {
      size_t end = i + 1;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      token.kind = SqlToken::Kind::Word;
      token.text = sql.substr(i, end - i);
      i = end;
    } else if (IsDigit(c)) {
      size_t end = i + 1;
      while (end < sql.size() && IsDigit(sql[end])) ++end;
      // Digits that run into a letter are refused rather than split in two: 12ab raises with 12a
      // quoted.
      if (end < sql.size() && IsWordChar(sql[end])) ThrowUnsupportedSql(sql, sql.substr(i, end + 1 - i));
      token.kind = SqlToken::Kind::Integer;
      token.text = sql.substr(i, end - i);
      i = end;
    } else if (c == ':') {
      size_t end = i + 1;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      if (end == i + 1) ThrowUnsupportedSql(sql, ":");
      token.kind = SqlToken::Kind::Parameter;
      token.text = sql.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '\'') {
      std::string content;
      size_t j = i + 1;
      for (;;) {
        if (j >= sql.size()) ThrowUnsupportedSql(sql, sql.substr(i, 20));
        if (sql[j] == '\'') {
          // A doubled quote stands for one: 'l''eau' gives l'eau. The bound is tested first, so a
          // quote that ends the statement closes the text.
          if (j + 1 < sql.size() && sql[j + 1] == '\'') {
            content += '\'';
            j += 2;
            continue;
          }
          break;
        }
        content += sql[j++];
      }
      token.kind = SqlToken::Kind::String;
      token.text = std::move(content);
      i = j + 1;
    } else if (c == '(' || c == ')' || c == ',' || c == '=' || c == '*' || c == ';' || c == '-') {
      // A minus is a token of its own; the parser joins it to the digits.
      token.kind = SqlToken::Kind::Symbol;
      token.text = std::string(1, c);
      ++i;
    } else {
      ThrowUnsupportedSql(sql, sql.substr(i, 1));
    }
    tokens.push_back(std::move(token));
  }
  SqlToken end;
  end.offset = sql.size();
  tokens.push_back(end);
  return tokens;
}

}  // namespace engine::paradox
