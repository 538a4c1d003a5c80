// The program as a process: its log files, the toolkit folders beside it,
// its standard streams, and how it ends when the window is closed.
#include <gtest/gtest.h>
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_child.h"
#include "support/standins.h"
#include "x_window.h"

namespace quillmarch::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* dialog_error = "file dialog broken on purpose";

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every line break is CR LF, and there is at least one.
::testing::AssertionResult crlf_breaks_only(const std::string& text) {
    if (!contains(text, "\r\n")) return ::testing::AssertionFailure() << "no CR LF in: " << text;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return ::testing::AssertionFailure() << "bare LF at " << i << " in: " << text;
    return ::testing::AssertionSuccess();
}

// On X11 tk_getOpenFile is ::tk::dialog::file::, autoloaded from tkfbox.tcl
// of the tk folder beside the program; in this copy it fails.
void break_file_dialog(const program_copy& copy) {
    write_file(copy.dir() + "/tk/tkfbox.tcl",
               "namespace eval ::tk::dialog::file {}\n"
               "proc ::tk::dialog::file:: {args} { error \"file dialog broken on purpose\" }\n");
}

// Where a toolkit installed on the system keeps its script libraries; the
// toolkit falls back on them when the folders beside the program fail.
std::vector<std::string> system_script_folders() {
    std::vector<std::string> found;
    for (const char* parent : {"/usr/share/tcltk", "/usr/share", "/usr/lib", "/usr/lib/tcltk",
                               "/usr/lib/tcltk/x86_64-linux-gnu", "/usr/local/lib/tcltk",
                               "/usr/local/share/tcltk", "/usr/local/lib"}) {
        // Tk 8 carries the version number of its Tcl.
        for (const std::string name : {std::string("tcl") + TCL_VERSION, std::string("tk") + TCL_VERSION}) {
            std::string folder = std::string(parent) + "/" + name;
            std::error_code ignored;
            if (fs::is_directory(folder, ignored)) found.push_back(folder);
        }
    }
    return found;
}

class startup_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        fakes_ = std::make_unique<standins>();
        x_ = std::make_unique<x_client>();
    }

    void TearDown() override {
        if (!fakes_) return;
        // Held stand-ins poll for these; let them end before their folder goes.
        fakes_->set("version.release", "");
        fakes_->set("compile.release", "");
        wait_until([&] {
            for (const char* mode : {"version", "compile"})
                for (int n = 0; n < fakes_->calls(mode); ++n)
                    if (!fakes_->finished(mode, n)) return false;
            return true;
        }, 5s);
    }

    standins& fakes() { return *fakes_; }
    x_client& x() { return *x_; }

    std::optional<x_window_id> wait_for_window(program_child& child) {
        std::optional<x_window_id> window;
        wait_until([&] { return !child.running() || (window = x().find_main_window(child.pid())); }, 30s);
        return window;
    }

    // The browse button of the script entry, found by the layout: the second
    // section of "." from the top is the selection box, and in its grid the
    // button is the upper widget of the right column. Widgets are shown a
    // moment after the top-level window.
    std::optional<x_window_id> script_browse_button(x_window_id window) {
        auto dot = x().children(window);
        if (dot.size() != 1) return std::nullopt;
        auto sections = x().children(dot[0].id);
        if (sections.size() != 7) return std::nullopt;
        auto by_y = [](const auto& a, const auto& b) { return a.y < b.y; };
        std::sort(sections.begin(), sections.end(), by_y);
        auto widgets = x().children(sections[1].id);
        if (widgets.size() != 6) return std::nullopt;
        std::sort(widgets.begin(), widgets.end(), [](const auto& a, const auto& b) {
            return a.x != b.x ? a.x > b.x : a.y < b.y;
        });
        return widgets[0].id;
    }

    bool click_script_browse(x_window_id window) {
        std::optional<x_window_id> button;
        if (!wait_until([&] { return (button = script_browse_button(window)).has_value(); }, 10s)) return false;
        x().click(*button);
        return true;
    }

    void close_and_expect_exit_0(program_child& child, x_window_id window) {
        x().request_close(window);
        EXPECT_EQ(child.wait_for_exit(10s), std::optional<int>(0));
    }

private:
    std::unique_ptr<standins> fakes_;
    std::unique_ptr<x_client> x_;
};

TEST_F(startup_test, log_files_are_created_or_emptied_and_closing_exits_with_0) {
    for (bool earlier_run : {false, true}) {
        SCOPED_TRACE(earlier_run ? "logs of an earlier run" : "no logs yet");
        temp_folder cwd;
        if (earlier_run) {
            write_file(cwd / "error_log.txt", "old error\r\n");
            write_file(cwd / "output_log.txt", "old output\r\n");
        }
        program_child child({.cwd = cwd.path()});
        auto window = wait_for_window(child);
        ASSERT_TRUE(window) << "no window; exit " << child.wait_for_exit(0ms).value_or(999);
        for (const char* name : {"error_log.txt", "output_log.txt"}) {
            EXPECT_TRUE(fs::is_regular_file(cwd / name)) << name;
            EXPECT_EQ(read_file(cwd / name), "") << name;
        }
        close_and_expect_exit_0(child, *window);
        EXPECT_EQ(read_file(cwd / "error_log.txt"), "");
    }
}

TEST_F(startup_test, error_in_a_button_command_goes_to_error_log_and_the_window_goes_on) {
    program_copy copy;
    break_file_dialog(copy);
    temp_folder cwd;
    program_child child({.program = copy.program(), .cwd = cwd.path()});
    auto window = wait_for_window(child);
    ASSERT_TRUE(window);

    ASSERT_TRUE(click_script_browse(*window));
    ASSERT_TRUE(wait_until([&] { return contains(read_file(cwd / "error_log.txt"), dialog_error); }, 10s))
        << read_file(cwd / "error_log.txt");
    std::string report = read_file(cwd / "error_log.txt");
    EXPECT_TRUE(crlf_breaks_only(report));
    // The report carries the toolkit's trace down to the command that failed.
    EXPECT_TRUE(contains(report, "tk_getOpenFile")) << report;

    // Still served: the same window is there, a second click is reported
    // too, and the window closes normally.
    EXPECT_EQ(x().find_main_window(child.pid()), window);
    ASSERT_TRUE(click_script_browse(*window));
    auto count = [&] {
        std::string text = read_file(cwd / "error_log.txt");
        int n = 0;
        for (auto at = text.find(dialog_error); at != std::string::npos; at = text.find(dialog_error, at + 1)) ++n;
        return n;
    };
    EXPECT_TRUE(wait_until([&] { return count() >= 2; }, 10s));
    EXPECT_TRUE(child.running());
    close_and_expect_exit_0(child, *window);
}

TEST_F(startup_test, unwritable_working_folder_leaves_reports_on_the_inherited_stderr) {
    // Root may write anywhere on disk, but not into /proc.
    const std::string unwritable = "/proc";
    ASSERT_FALSE(fs::exists(unwritable + "/error_log.txt"));
    program_copy copy;
    break_file_dialog(copy);
    temp_folder out;
    program_child child({.program = copy.program(), .cwd = unwritable, .stderr_path = out / "stderr.txt"});
    auto window = wait_for_window(child);
    ASSERT_TRUE(window);
    EXPECT_FALSE(fs::exists(unwritable + "/error_log.txt"));
    EXPECT_FALSE(fs::exists(unwritable + "/output_log.txt"));

    ASSERT_TRUE(click_script_browse(*window));
    EXPECT_TRUE(wait_until([&] { return contains(read_file(out / "stderr.txt"), dialog_error); }, 10s))
        << read_file(out / "stderr.txt");
    EXPECT_TRUE(child.running());
    close_and_expect_exit_0(child, *window);
}

TEST_F(startup_test, folder_named_output_log_leaves_error_log_in_use_and_the_folder_alone) {
    program_copy copy;
    break_file_dialog(copy);
    temp_folder cwd;
    fs::create_directory(cwd / "output_log.txt");
    write_file(cwd / "output_log.txt/kept.txt", "kept");
    program_child child({.program = copy.program(), .cwd = cwd.path()});
    auto window = wait_for_window(child);
    ASSERT_TRUE(window);

    ASSERT_TRUE(click_script_browse(*window));
    EXPECT_TRUE(wait_until([&] { return contains(read_file(cwd / "error_log.txt"), dialog_error); }, 10s));
    close_and_expect_exit_0(child, *window);
    EXPECT_TRUE(fs::is_directory(cwd / "output_log.txt"));
    EXPECT_EQ(read_file(cwd / "output_log.txt/kept.txt"), "kept");
}

TEST_F(startup_test, missing_toolkit_folder_ends_start_up_with_exit_1_and_a_report) {
    // The system's own script libraries are hidden from the child, or the
    // toolkit would find them instead of the missing folder.
    if (!can_hide_folders()) GTEST_SKIP() << "needs a private mount namespace";
    for (const char* missing : {"tcl", "tk"}) {
        SCOPED_TRACE(missing);
        program_copy copy;
        fs::remove_all(copy.dir() + "/" + missing);
        temp_folder cwd;
        write_file(cwd / "error_log.txt", "old error\r\n");
        write_file(cwd / "output_log.txt", "old output\r\n");

        program_child child({.program = copy.program(), .cwd = cwd.path(),
                             .hidden_folders = system_script_folders()});
        // No window: start-up ends by itself.
        ASSERT_EQ(child.wait_for_exit(30s), std::optional<int>(1));
        std::string report = read_file(cwd / "error_log.txt");
        EXPECT_FALSE(contains(report, "old error")) << report;
        // The toolkit's own message, which names the folder it looked in first.
        EXPECT_TRUE(contains(report, copy.dir() + "/" + missing)) << report;
        EXPECT_TRUE(crlf_breaks_only(report));
        EXPECT_EQ(read_file(cwd / "output_log.txt"), "");
    }
}

TEST_F(startup_test, toolkit_variables_set_by_the_caller_are_replaced_for_the_program_and_its_children) {
    program_copy copy;
    temp_folder cwd;
    program_child child({.program = copy.program(), .cwd = cwd.path(),
                         .environment = {{"TCL_LIBRARY", "/nowhere/tcl"}, {"TK_LIBRARY", "/nowhere/tk"}}});
    auto window = wait_for_window(child);
    ASSERT_TRUE(window);
    // The compiler check's version query is a child of the program.
    ASSERT_TRUE(wait_until([&] { return fakes().calls("version") >= 1; }, 10s));
    auto env = fakes().env("version", 0);
    EXPECT_EQ(env["TCL_LIBRARY"], copy.dir() + "/tcl");
    EXPECT_EQ(env["TK_LIBRARY"], copy.dir() + "/tk");
    close_and_expect_exit_0(child, *window);
}

TEST_F(startup_test, closing_while_the_compiler_check_waits_ends_at_once_and_leaves_its_child_running) {
    fakes().set("version.hold", "");
    temp_folder cwd;
    program_child child({.cwd = cwd.path()});
    auto window = wait_for_window(child);
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_until([&] { return fakes().calls("version") == 1; }, 10s));

    auto closed_at = std::chrono::steady_clock::now();
    x().request_close(*window);
    // Neither joined nor stopped: the held query would keep a join waiting.
    EXPECT_EQ(child.wait_for_exit(3s), std::optional<int>(0));
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 3s);
    EXPECT_FALSE(fakes().finished("version", 0));

    // The query was not killed with the program: released, it runs to its end.
    fakes().set("version.release", "");
    EXPECT_TRUE(wait_until([&] { return fakes().finished("version", 0); }, 10s));
}

TEST_F(startup_test, started_without_standard_streams_gets_the_null_device_and_keeps_its_logs_apart) {
    program_copy copy;
    break_file_dialog(copy);
    temp_folder cwd;
    program_child child({.program = copy.program(), .cwd = cwd.path(), .close_standard_streams = true});
    auto window = wait_for_window(child);
    ASSERT_TRUE(window) << "no window; exit " << child.wait_for_exit(0ms).value_or(999);

    const std::string fds = "/proc/" + std::to_string(child.pid()) + "/fd/";
    for (int fd = 0; fd <= 2; ++fd) {
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(fds + std::to_string(fd), error).string(), "/dev/null") << "fd " << fd;
    }
    // The log files are open on descriptors of their own, above the three.
    int logs_open = 0;
    for (const auto& entry : fs::directory_iterator(fds)) {
        std::error_code error;
        std::string target = fs::read_symlink(entry.path(), error).string();
        if (target == cwd / "error_log.txt" || target == cwd / "output_log.txt") {
            ++logs_open;
            EXPECT_GT(std::stoi(entry.path().filename().string()), 2) << target;
        }
    }
    EXPECT_EQ(logs_open, 2);

    ASSERT_TRUE(click_script_browse(*window));
    EXPECT_TRUE(wait_until([&] { return contains(read_file(cwd / "error_log.txt"), dialog_error); }, 10s))
        << read_file(cwd / "error_log.txt");
    close_and_expect_exit_0(child, *window);
}

}  // namespace
}  // namespace quillmarch::testing
