// Splits a local SQL statement into words, parameters, literals and
// symbols. Keywords are not told apart from names here: the parser does it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::paradox {

struct SqlToken {
  enum class Kind {
    Word,       // a keyword or a name: letters, digits, '_' (not first a digit)
    Parameter,  // ":name"; text holds the name without the colon
    String,     // '...' with '' for a quote inside; text holds the content
    Integer,    // decimal digits
    Symbol,     // one of ( ) , = * ; -
    End,
  };
  Kind kind = Kind::End;
  std::string text;
  size_t offset = 0;  // where the token starts in the statement
};

// Raises EngineError (Unsupported) quoting the statement for a character
// that no token can start with or a text literal left open.
std::vector<SqlToken> TokenizeLocalSql(std::string_view sql);

// The error raised for any statement outside the local SQL, quoting it;
// `near` (when not empty) names where reading stopped.
[[noreturn]] void ThrowUnsupportedSql(std::string_view sql, std::string_view near = {});

}  // namespace engine::paradox
