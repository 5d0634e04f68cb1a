// The parameters of a database: "NAME=value" lines such as "USER NAME=sa".
// Names are compared without regard to the case of a to z, blanks around a
// name ignored; the value is everything after the first '='.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string ParamLineName(std::string_view line);
std::string ParamLineValue(std::string_view line);

// The value of the last line of that name, or nothing when there is none.
std::optional<std::string> FindParam(const std::vector<std::string>& params,
                                     std::string_view name);
// The same, "" when absent.
std::string ParamOrEmpty(const std::vector<std::string>& params, std::string_view name);

// The first lines with each line of `overrides` put in place of the line of
// the same name, or added after them.
std::vector<std::string> MergeParams(const std::vector<std::string>& base,
                                     const std::vector<std::string>& overrides);

}  // namespace engine
