/*
 * Reads the statement by recursive descent: the whole text is cut into tokens first, then the
 * opening keyword picks the method that fills one SqlStatement clause by clause. The Accept
 * methods step over a token when it matches and otherwise leave the position alone, while the
 * Expect methods raise instead. Progress is held in a single position that moves forward and stops
 * on the End token. Errors found here go through Fail, which quotes the source text at that
 * position.
 */
#include "engine/paradox/localsql/local_sql_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "engine/paradox/localsql/local_sql_lexer.h"
#include "platform/ansi_text.h"

namespace engine::paradox {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view sql) : sql_(sql), tokens_(TokenizeLocalSql(sql)) {}

  // The Parse methods start just after their verb, which AcceptKeyword has consumed. One closing
  // ';' is allowed, and anything behind it, a second ';' included, raises.
  SqlStatement Statement() {
    SqlStatement statement;
    if (AcceptKeyword("SELECT")) {
      ParseSelect(statement);
    } else if (AcceptKeyword("INSERT")) {
      ParseInsert(statement);
    } else if (AcceptKeyword("UPDATE")) {
      ParseUpdate(statement);
    } else if (AcceptKeyword("DELETE")) {
      ParseDelete(statement);
    } else {
      Fail();
    }
    AcceptSymbol(';');
    if (Current().kind != SqlToken::Kind::End) Fail();
    return statement;
  }

 private:
  void ParseSelect(SqlStatement& s) {
    s.kind = SqlStatement::Kind::Select;
    if (AcceptSymbol('*')) {
      s.projection = SqlStatement::Projection::AllFields;
    } else if (IsKeyword(Current(), "COUNT") && IsSymbol(Peek(1), '(')) {
      // COUNT is not reserved, so it is taken as the function just when '(' follows: SELECT count
      // FROM t reads a column named count. The label is cut from the source, so its case and inner
      // blanks stay as written.
      const size_t start = Current().offset;
      Advance();
      ExpectSymbol('(');
      ExpectSymbol('*');
      const size_t end = Current().offset + 1;
      ExpectSymbol(')');
      s.projection = SqlStatement::Projection::Count;
      s.countLabel = std::string(sql_.substr(start, end - start));
    } else {
      s.projection = SqlStatement::Projection::Columns;
      s.columns = NameList();
    }
    ExpectKeyword("FROM");
    s.table = Name();
    OptionalWhere(s);
  }

  void ParseInsert(SqlStatement& s) {
    s.kind = SqlStatement::Kind::Insert;
    ExpectKeyword("INTO");
    s.table = Name();
    if (AcceptSymbol('(')) {
      s.columns = NameList();
      ExpectSymbol(')');
    }
    ExpectKeyword("VALUES");
    ExpectSymbol('(');
    s.values.push_back(Operand());
    while (AcceptSymbol(',')) s.values.push_back(Operand());
    ExpectSymbol(')');
    // Without a column list the number of values cannot be checked here, since the parser does not
    // know the table's fields.
    if (!s.columns.empty() && s.columns.size() != s.values.size()) Fail();
  }

  void ParseUpdate(SqlStatement& s) {
    s.kind = SqlStatement::Kind::Update;
    s.table = Name();
    ExpectKeyword("SET");
    do {
      s.assignments.push_back(ColumnValue());
    } while (AcceptSymbol(','));
    OptionalWhere(s);
  }

  void ParseDelete(SqlStatement& s) {
    s.kind = SqlStatement::Kind::Delete;
    ExpectKeyword("FROM");
    s.table = Name();
    OptionalWhere(s);
  }

  void OptionalWhere(SqlStatement& s) {
    if (!AcceptKeyword("WHERE")) return;
    do {
      s.where.push_back(ColumnValue());
    } while (AcceptKeyword("AND"));
  }

  SqlColumnValue ColumnValue() {
    SqlColumnValue item;
    item.column = Name();
    ExpectSymbol('=');
    item.operand = Operand();
    return item;
  }

  SqlOperand Operand() {
    SqlOperand operand;
    // The reference stays good after Advance, which moves the position and leaves the token list
    // untouched.
    const SqlToken& token = Current();
    if (token.kind == SqlToken::Kind::Parameter) {
      operand.kind = SqlOperand::Kind::Parameter;
      operand.parameterName = token.text;
      Advance();
    } else if (token.kind == SqlToken::Kind::String) {
      operand.literal = Value::Text(token.text);
      Advance();
    } else if (token.kind == SqlToken::Kind::Integer) {
      operand.literal = Value::Integer(IntegerLiteral(token, false));
      Advance();
    } else if (IsSymbol(token, '-') && Peek(1).kind == SqlToken::Kind::Integer) {
      // The sign and the digits are two tokens with blanks dropped between them, so -5 and - 5
      // read alike.
      Advance();
      operand.literal = Value::Integer(IntegerLiteral(Current(), true));
      Advance();
    } else if (IsKeyword(token, "NULL")) {
      // NULL leaves the operand as built: a Literal whose value was not set.
      Advance();
    } else {
      Fail();
    }
    return operand;
  }

  int64_t IntegerLiteral(const SqlToken& token, bool negative) {
    // The sign is joined before the conversion because the lowest 64-bit number has no positive
    // counterpart: -9223372036854775808 is read, while 9223372036854775808 overflows and raises.
    const std::string text = negative ? "-" + token.text : token.text;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) Fail();
    return value;
  }

  std::vector<std::string> NameList() {
    std::vector<std::string> names{Name()};
    while (AcceptSymbol(',')) names.push_back(Name());
    return names;
  }

  std::string Name() {
    const SqlToken& token = Current();
    if (token.kind != SqlToken::Kind::Word || IsReserved(token.text)) Fail();
    std::string name = token.text;
    Advance();
    return name;
  }

  // These words cannot name a table or a column, in any case of letters. This is what makes a
  // missing name show: in SELECT FROM t, FROM is refused as a column.
  static bool IsReserved(std::string_view word) {
    static const char* const kReserved[] = {"SELECT", "FROM",   "WHERE", "AND",  "INSERT", "INTO",
                                            "VALUES", "UPDATE", "SET",   "DELETE", "NULL"};
    for (const char* reserved : kReserved) {
      if (platform::EqualsIgnoreAsciiCase(word, reserved)) return true;
    }
    return false;
  }

  static bool IsKeyword(const SqlToken& token, std::string_view keyword) {
    return token.kind == SqlToken::Kind::Word && platform::EqualsIgnoreAsciiCase(token.text, keyword);
  }
  static bool IsSymbol(const SqlToken& token, char symbol) {
    return token.kind == SqlToken::Kind::Symbol && token.text[0] == symbol;
  }

  bool AcceptKeyword(std::string_view keyword) {
    if (!IsKeyword(Current(), keyword)) return false;
    Advance();
    return true;
  }
  void ExpectKeyword(std::string_view keyword) {
    if (!AcceptKeyword(keyword)) Fail();
  }
  bool AcceptSymbol(char symbol) {
    if (!IsSymbol(Current(), symbol)) return false;
    Advance();
    return true;
  }
  void ExpectSymbol(char symbol) {
    if (!AcceptSymbol(symbol)) Fail();
  }

  const SqlToken& Current() const { return tokens_[position_]; }
  // Looking past the end gives the End token, so callers need no bounds test.
  const SqlToken& Peek(size_t ahead) const {
    return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
  }
  void Advance() {
    if (position_ + 1 < tokens_.size()) ++position_;
  }

  [[noreturn]] void Fail() const {
    const SqlToken& token = Current();
    if (token.kind == SqlToken::Kind::End) ThrowUnsupportedSql(sql_);
    // The quoted part runs from this token to the start of the next, less trailing blanks. Cutting
    // it from the source keeps the colon or quotes that the token's text lacks: for SELECT a :b
    // FROM t it is :b.
    const size_t end = Peek(1).offset;
    std::string_view near = sql_.substr(token.offset, end - token.offset);
    while (!near.empty() && (near.back() == ' ' || near.back() == '\n' || near.back() == '\r' || near.back() == '\t')) {
      near.remove_suffix(1);
    }
    ThrowUnsupportedSql(sql_, near);
  }

  std::string_view sql_;
  std::vector<SqlToken> tokens_;
  size_t position_ = 0;
};

}  // namespace

SqlStatement ParseLocalSql(std::string_view sql) { return Parser(sql).Statement(); }

}  // namespace engine::paradox
