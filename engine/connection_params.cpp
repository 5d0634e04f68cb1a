/*
 * Splits and combines parameter lines that stay plain strings, parsed again at each use. Lookup
 * and merge both take names from ParamLineName, so they agree on which lines match.
 */
#include "engine/connection_params.h"

#include "platform/ansi_text.h"

namespace engine {

std::string ParamLineName(std::string_view line) {
  // Without '=', find gives npos and substr takes the whole line: "PATH" is a name with an empty
  // value.
  return platform::Trim(line.substr(0, line.find('=')));
}

std::string ParamLineValue(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

std::optional<std::string> FindParam(const std::vector<std::string>& params,
                                     std::string_view name) {
  std::optional<std::string> found;
  for (const std::string& line : params) {
    // No early exit, so after PATH=/a and PATH=/b the result is /b.
    if (platform::EqualsIgnoreAsciiCase(ParamLineName(line), name)) found = ParamLineValue(line);
  }
  return found;
}

std::string ParamOrEmpty(const std::vector<std::string>& params, std::string_view name) {
  return FindParam(params, name).value_or(std::string());
}

std::vector<std::string> MergeParams(const std::vector<std::string>& base,
                                     const std::vector<std::string>& overrides) {
  std::vector<std::string> merged = base;
  for (const std::string& own : overrides) {
    const std::string name = ParamLineName(own);
    bool replaced = false;
    for (std::string& line : merged) {
      // Duplicates are all replaced, so no older value stays behind for a later lookup.
      if (platform::EqualsIgnoreAsciiCase(ParamLineName(line), name)) {
        line = own;
        replaced = true;
      }
    }
    if (!replaced) merged.push_back(own);
  }
  return merged;
}

}  // namespace engine
