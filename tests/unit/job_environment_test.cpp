/*
 * Checks how the environment handed to the compiler is made from the program's own. In Windows
 * style names are upper-cased and merged, and TEMP and TMP get the given folder; in POSIX style
 * names stay as they are and TMPDIR is set as well. The comparison includes the order: existing
 * entries keep their place, new ones go to the end.
 */
#include "app/compile/job_environment.h"

#include <gtest/gtest.h>

namespace quillmarch {
namespace {

const std::string temp = R"(C:/work\nuitka_temp)";

TEST(job_environment, windows_names_become_upper_case_and_temp_is_replaced_in_place) {
    const environment program = {
        {"Path", R"(C:\Windows)"}, {"Temp", "old"}, {"HOME", "h"}, {"tmp", "older"},
        {"my_var1", "Mixed Case"},
    };
    const environment expected = {
        {"PATH", R"(C:\Windows)"}, {"TEMP", temp}, {"HOME", "h"}, {"TMP", temp},
        {"MY_VAR1", "Mixed Case"},
    };
    EXPECT_EQ(make_compiler_environment(program, temp, path_style::windows), expected);
}

TEST(job_environment, windows_keeps_each_name_once_with_the_later_value) {
    // Path and PATH become one entry that keeps the first position but takes the value "second".
    // TEMP and temp merge too and then get the job's folder, while the absent TMP is appended.
    const environment program = {
        {"Path", "first"}, {"X", "x"}, {"PATH", "second"}, {"TEMP", "a"}, {"temp", "b"},
    };
    const environment expected = {
        {"PATH", "second"}, {"X", "x"}, {"TEMP", temp}, {"TMP", temp},
    };
    EXPECT_EQ(make_compiler_environment(program, temp, path_style::windows), expected);
}

TEST(job_environment, windows_upper_cases_ascii_letters_only_and_sets_no_tmpdir) {
    // The two bytes after "caf" form a non-ASCII letter and must pass unchanged. A name that
    // begins with an equals sign is kept whole.
    const environment program = {{"caf\xC3\xA9", "v"}, {"=C:", R"(C:\work)"}, {"tmpdir", "t"}};
    const environment expected = {
        {"CAF\xC3\xA9", "v"}, {"=C:", R"(C:\work)"}, {"TMPDIR", "t"}, {"TEMP", temp},
        {"TMP", temp},
    };
    EXPECT_EQ(make_compiler_environment(program, temp, path_style::windows), expected);
}

TEST(job_environment, posix_keeps_names_and_sets_all_three) {
    // Case counts here, so Temp is a different variable from TEMP and keeps its value.
    const environment program = {{"Temp", "old"}, {"TMPDIR", "/tmp"}, {"path", "p"}};
    const environment expected = {
        {"Temp", "old"}, {"TMPDIR", "/w/nuitka_temp"}, {"path", "p"},
        {"TEMP", "/w/nuitka_temp"}, {"TMP", "/w/nuitka_temp"},
    };
    EXPECT_EQ(make_compiler_environment(program, "/w/nuitka_temp", path_style::posix), expected);
}

TEST(job_environment, empty_program_environment) {
    EXPECT_EQ(make_compiler_environment({}, "nuitka_temp", path_style::windows),
              (environment{{"TEMP", "nuitka_temp"}, {"TMP", "nuitka_temp"}}));
    EXPECT_EQ(make_compiler_environment({}, "nuitka_temp", path_style::posix),
              (environment{{"TEMP", "nuitka_temp"}, {"TMP", "nuitka_temp"},
                           {"TMPDIR", "nuitka_temp"}}));
}

}  // namespace
}  // namespace quillmarch
