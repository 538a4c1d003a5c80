// The start-up check for the compiler and its installation, seen through the
// stand-in interpreter, the log pane and the program's error stream.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/window_checks.h"

namespace quillmarch::testing {
namespace {

const std::vector<std::string> version_query = {"-m", "nuitka", "--version"};
const std::vector<std::string> installation = {"-m", "pip", "install", "nuitka", "zstandard"};

class compiler_check_test : public window_test {
protected:
    std::string program_of(const std::string& mode, int n) {
        return read_file(fakes().dir() + "/" + mode + "." + std::to_string(n) + ".program");
    }

    // Waits until the error log holds a report, then a little longer so a
    // second report would show.
    std::string wait_for_report(const std::string& error_log) {
        // An ASSERT needs a function that returns void, so a timeout is only recorded here and the
        // caller goes on with whatever the file holds, perhaps nothing.
        EXPECT_TRUE(pump_until([&] { return !read_file(error_log).empty(); }));
        pump_for(std::chrono::milliseconds(300));
        return read_file(error_log);
    }
};

// Matches do not overlap, because the search resumes behind the whole match: "aaaa" holds "aa"
// twice, not three times. part has to be non-empty, as an empty one would match at the same place
// again and again.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Every line break of a log file is CR LF.
bool crlf_only(const std::string& text) {
    // A line feed at index 0 has no CR before it and fails; testing i == 0 first also keeps i - 1
    // from wrapping around.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    // Text without any line feed fails as well, so an empty report cannot pass: "a\r\n" is
    // accepted, "a\n" and "a" are not.
    return text.find('\n') != std::string::npos;
}

TEST_F(compiler_check_test, compiler_present_one_version_query_and_nothing_else) {
    fakes().set("version.out", "2.4.8\nCommercial: None\n");
    // The capture is in place before the window opens, because a child process inherits the output
    // handle as it is when the child starts.
    captured_stream output(1, fakes().dir() + "/stdout.txt");
    Quillmarch& window = open_window();
    bool query_ended = wait_for_version_query();
    // An installation started by mistake would follow the end of the query, so it gets time to
    // show before the calls are counted.
    pump_for(std::chrono::milliseconds(300));
    std::string inherited_output = output.text();

    ASSERT_TRUE(query_ended);
    // The version text is captured and dropped.
    EXPECT_EQ(inherited_output.find("2.4.8"), std::string::npos);
    EXPECT_EQ(fakes().calls("version"), 1);
    EXPECT_EQ(program_of("version", 0), window.python_exe);
    EXPECT_EQ(fakes().argv("version", 0), version_query);
    EXPECT_EQ(fakes().calls("install"), 0);
    EXPECT_EQ(log_text(), "");
}

TEST_F(compiler_check_test, compiler_absent_logs_one_line_then_installs_and_adds_nothing_more) {
    fakes().set("version.exit", "1");
    fakes().set("install.out", "Successfully installed nuitka zstandard\n");
    // Holds the installer between its start and its end until install.release is set, which gives
    // the test a fixed moment at which to read the log.
    fakes().set("install.hold", "");
    const std::string error_log = redirect_program_streams_into_test_folder();
    captured_stream output(1, fakes().dir() + "/stdout.txt");

    Quillmarch& window = open_window();
    // The line is in the pane before the installer starts.
    bool installer_started = pump_until([&] { return fakes().calls("install") == 1; });
    std::string log_when_installer_started = log_text();
    fakes().set("install.release", "");
    bool installer_ended = pump_until([&] { return fakes().finished("install", 0); });
    pump_for(std::chrono::milliseconds(300));
    std::string inherited_output = output.text();

    ASSERT_TRUE(installer_started);
    ASSERT_TRUE(installer_ended);
    EXPECT_EQ(log_when_installer_started, install_log_line + "\n");
    EXPECT_EQ(log_lines(), std::vector<std::string>{install_log_line});
    EXPECT_EQ(fakes().calls("version"), 1);
    EXPECT_EQ(fakes().calls("install"), 1);
    EXPECT_EQ(program_of("install", 0), window.python_exe);
    EXPECT_EQ(fakes().argv("install", 0), installation);
    // The installer's output is not captured: it goes where the program's own
    // output handle goes, and never into the log.
    EXPECT_NE(inherited_output.find("Successfully installed nuitka zstandard"), std::string::npos);
    EXPECT_EQ(read_file(error_log), "");
    EXPECT_EQ(read_file(fakes().dir() + "/run/output_log.txt"), "");
}

TEST_F(compiler_check_test, failed_installation_is_reported_on_the_error_stream_only) {
    fakes().set("version.exit", "1");
    // The failing query is what leads to the installation, so both exit codes are needed to reach
    // the second failure.
    fakes().set("install.exit", "1");
    const std::string error_log = redirect_program_streams_into_test_folder();
    Quillmarch& window = open_window();
    const std::string report = wait_for_report(error_log);

    EXPECT_EQ(log_lines(), std::vector<std::string>{install_log_line});
    EXPECT_EQ(fakes().calls("version"), 1);
    EXPECT_EQ(fakes().calls("install"), 1);
    // Both failures are named: the query's and the installation's.
    EXPECT_NE(report.find("--version"), std::string::npos) << report;
    EXPECT_NE(report.find("zstandard"), std::string::npos) << report;
    EXPECT_TRUE(crlf_only(report)) << report;

    // The window goes on.
    set_entry_text(window.file_path_entry, "");
    // With an empty script path the start button answers with a message box, which shows that the
    // window still reacts after the failed check.
    press(window.run_btn.path);
    EXPECT_EQ(message_boxes.size(), 1u);
}

TEST_F(compiler_check_test, interpreter_that_cannot_start_gives_one_line_and_two_start_failures) {
    // The folder "gone" is not created, so the locator's answer is accepted as the interpreter but
    // starting it fails.
    const std::string missing = fakes().dir() + "/gone/python3";
    fakes().set("which.out", missing + "\n");
    const std::string error_log = redirect_program_streams_into_test_folder();
    Quillmarch& window = open_window();
    ASSERT_EQ(window.python_exe, missing);
    const std::string report = wait_for_report(error_log);

    EXPECT_EQ(log_lines(), std::vector<std::string>{install_log_line});
    EXPECT_EQ(fakes().calls("version") + fakes().calls("install"), 0);
    // One start failure comes from the query and one from the installation, which is tried even
    // though the query never ran.
    EXPECT_GE(occurrences(report, file_not_found_text()), 2) << report;
    EXPECT_GE(occurrences(report, missing), 2) << report;
    EXPECT_TRUE(crlf_only(report)) << report;
}

TEST_F(compiler_check_test, hanging_version_query_holds_neither_window_nor_compile_job) {
    // The query starts but does not end before version.release is set at the bottom, so the whole
    // compile job runs beside it.
    fakes().set("version.hold", "");
    fakes().set("compile.make_output_dir", "");
    const std::string script = fakes().dir() + "/project/app.py";
    std::filesystem::create_directories(fs_path(fakes().dir() + "/project"));
    write_file(script, "print(1)\n");

    Quillmarch& window = open_window();
    // The query must be under way before the button is pressed; otherwise the job could be over
    // before the check had begun, and nothing would be proved.
    ASSERT_TRUE(pump_until([&] { return fakes().calls("version") == 1; }));
    set_entry_text(window.file_path_entry, script);
    press(window.run_btn.path);
    ASSERT_TRUE(wait_for_job_end(window));

    EXPECT_EQ(fakes().calls("compile"), 1);
    EXPECT_FALSE(fakes().finished("version", 0));
    EXPECT_EQ(fakes().calls("install"), 0);
    // front() on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(log_lines().empty());
    EXPECT_EQ(log_lines().front(), "🚀 컴파일러 최적화 모드 가동...");
    fakes().set("version.release", "");
}

}  // namespace
}  // namespace quillmarch::testing
