// The interpreter the window chooses from the locator's answer, as the
// constructor leaves it in python_exe.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/startup.h"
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
    // Tells two empty results apart: with false, an empty chosen means that python_exe itself is
    // expected to be empty text.
    bool use_fallback = false;
};

// GoogleTest prints a failing parameter through this operator; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const search_case& c) { return out << c.name; }

// Only the first line counts, even when it is blank: "\n/usr/bin/python3\n" gives empty text and
// the second line is not tried, while wholly empty output falls back. A usable path is also
// ignored when the exit code is 1.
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

// The second base supplies GetParam, which a plain fixture does not have.
class interpreter_search_test : public window_test, public ::testing::WithParamInterface<search_case> {};

TEST_P(interpreter_search_test, python_exe_from_the_locator_answer) {
    const search_case& c = GetParam();
    if (windows_host() && c.locale)
        GTEST_SKIP() << "the ANSI code page decodes on Windows, not the locale (see win32_platform)";
    if (windows_host() && c.exit_code == cannot_start)
        GTEST_SKIP() << "the where.exe beside the test program is always found first";
    if (c.locale) platform::set_environment_variable("LC_ALL", c.locale);
    fakes().set("which.out", c.output);
    if (c.exit_code == cannot_start) {
        fakes().remove("bin/which");
        platform::set_environment_variable("PATH", fakes().bin());
    } else {
        fakes().set("which.exit", std::to_string(c.exit_code));
    }
    Quillmarch& window = open_window();
    const std::string expected =
        c.use_fallback ? native_join(test_binary_folder(), windows_host() ? "python.exe" : "python3") : c.chosen;
    EXPECT_EQ(window.python_exe, expected);
}

// The case name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(answers, interpreter_search_test, ::testing::ValuesIn(search_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using interpreter_search_window_test = window_test;

TEST_F(interpreter_search_window_test, locator_is_asked_for_every_python3_and_the_check_runs_its_first_answer) {
    // The folder name contains a blank, so the path has to survive both the search and the process
    // start in one piece.
    const std::string chosen =
        native_join(native_join(fakes().dir(), "first choice"), utf8_path(fs_path(fakes().python()).filename()));
    std::filesystem::create_directories(fs_path(chosen).parent_path());
    std::filesystem::copy_file(fs_path(fakes().python()), fs_path(chosen));
    make_executable(chosen);
    fakes().set("which.out", chosen + "\n" + fakes().python() + "\n");

    Quillmarch& window = open_window();
    // which needs -a to list every match; where.exe does so without a switch.
    const std::vector<std::string> locator_arguments =
        windows_host() ? std::vector<std::string>{"python"} : std::vector<std::string>{"-a", "python3"};
    EXPECT_EQ(split_nul(read_file(fakes().dir() + "/which.argv")), locator_arguments);
    EXPECT_EQ(window.python_exe, chosen);
    ASSERT_TRUE(wait_for_version_query());
    EXPECT_EQ(read_file(fakes().dir() + "/version.0.program"), chosen);
}

}  // namespace
}  // namespace quillmarch::testing
