// The interpreter the window chooses from the locator's answer, as the
// constructor leaves it in python_exe.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/window_checks.h"

namespace quillmarch::testing {
namespace {

constexpr int cannot_start = -1;

struct search_case {
    const char* name;
    const char* locale;  // LC_ALL for the search; null leaves the environment's
    std::string output;  // the locator's standard output
    int exit_code;       // or cannot_start: no locator on PATH
    std::string chosen;  // empty with use_fallback
    bool use_fallback = false;
};

std::ostream& operator<<(std::ostream& out, const search_case& c) { return out << c.name; }

const search_case search_cases[] = {
    {"several_paths_first_wins", nullptr, "/opt/first/python3\n/usr/bin/python3\n/usr/local/bin/python3\n", 0,
     "/opt/first/python3"},
    {"cr_lf_line_ends", nullptr, "/opt/first/python3\r\n/usr/bin/python3\r\n", 0, "/opt/first/python3"},
    {"lone_cr_line_ends", nullptr, "/opt/first/python3\r/usr/bin/python3\r", 0, "/opt/first/python3"},
    {"vertical_tab_ends_a_line", nullptr, "/opt/first/python3\v/usr/bin/python3\n", 0, "/opt/first/python3"},
    {"last_line_without_end", nullptr, "/opt/first/python3", 0, "/opt/first/python3"},
    {"blanks_and_tabs_around_trimmed_inside_kept", nullptr, " \t /opt/my python/python3 \t\r\n/usr/bin/python3\n", 0,
     "/opt/my python/python3"},
    {"unicode_spaces_trimmed_in_utf8_locale", "C.UTF-8", "\xC2\xA0/opt/파이썬/python3\xE3\x80\x80\n", 0,
     "/opt/파이썬/python3"},
    {"blank_first_line_gives_empty_text", nullptr, "\n/usr/bin/python3\n", 0, ""},
    {"white_first_line_gives_empty_text", nullptr, " \t\r\n/usr/bin/python3\n", 0, ""},
    {"exit_code_1_falls_back", nullptr, "/opt/first/python3\n", 1, "", true},
    {"empty_output_falls_back", nullptr, "", 0, "", true},
    {"locator_cannot_be_started_falls_back", nullptr, "/opt/first/python3\n", cannot_start, "", true},
    {"undecodable_byte_falls_back", "C", "/opt/\xFF/python3\n", 0, "", true},
    {"korean_not_decodable_in_ascii_locale_falls_back", "C", "/opt/파이썬/python3\n", 0, "", true},
};

class interpreter_search_test : public window_test, public ::testing::WithParamInterface<search_case> {};

TEST_P(interpreter_search_test, python_exe_from_the_locator_answer) {
    const search_case& c = GetParam();
    if (c.locale) setenv("LC_ALL", c.locale, 1);
    fakes().set("which.out", c.output);
    if (c.exit_code == cannot_start) {
        fakes().remove("bin/which");
        setenv("PATH", fakes().bin().c_str(), 1);
    } else {
        fakes().set("which.exit", std::to_string(c.exit_code));
    }
    Quillmarch& window = open_window();
    const std::string expected = c.use_fallback ? test_binary_folder() + "/python3" : c.chosen;
    EXPECT_EQ(window.python_exe, expected);
}

INSTANTIATE_TEST_SUITE_P(answers, interpreter_search_test, ::testing::ValuesIn(search_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using interpreter_search_window_test = window_test;

TEST_F(interpreter_search_window_test, locator_is_asked_for_every_python3_and_the_check_runs_its_first_answer) {
    const std::string chosen = fakes().dir() + "/first choice/python3";
    std::filesystem::create_directories(std::filesystem::path(chosen).parent_path());
    std::filesystem::copy_file(fakes().python(), chosen);
    make_executable(chosen);
    fakes().set("which.out", chosen + "\n" + fakes().python() + "\n");

    Quillmarch& window = open_window();
    EXPECT_EQ(split_nul(read_file(fakes().dir() + "/which.argv")), (std::vector<std::string>{"-a", "python3"}));
    EXPECT_EQ(window.python_exe, chosen);
    ASSERT_TRUE(wait_for_version_query());
    EXPECT_EQ(read_file(fakes().dir() + "/version.0.program"), chosen);
}

}  // namespace
}  // namespace quillmarch::testing
