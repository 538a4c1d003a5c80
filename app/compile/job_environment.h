// The environment of the compiler process: a copy of the program's own with
// the temporary folder pointed into the script's folder.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/compile/path_rules.h"

namespace quillmarch {

using environment = std::vector<std::pair<std::string, std::string>>;

// Windows: every name upper-cased (ASCII letters), each name kept once (a
// later entry wins, in the place of the first), then TEMP and TMP set to
// temp_folder. POSIX: names kept as they are, then TEMP, TMP and TMPDIR set.
// Setting replaces the value in place, or appends the variable.
environment make_compiler_environment(const environment& program_environment,
                                      std::string_view temp_folder, path_style style);

}  // namespace quillmarch
