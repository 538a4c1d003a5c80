// Hostile input and misbehaving compilers through the real window: what
// reaches the compiler and the log, how a job ends, and that the window
// keeps being served and gives back what a job took.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/compile_job_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace quillmarch::testing {
namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

std::string milliseconds(clock_type::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

// A repeating `after` timer and an `after idle` callback on the UI thread.
// The longest gap between two runs of each shows how long the event loop
// was kept from its other work (timers, and redrawing, which Tk does when idle).
class loop_probe {
public:
    explicit loop_probe(const tk::interpreter& tcl) : tcl_(tcl), last_tick_(clock_type::now()) {
        tcl_.create_command(tick_command, [this](const tk::command_arguments&) {
            tick();
            return tk::obj();
        });
        tcl_.create_command(idle_command, [this](const tk::command_arguments&) {
            idle_pending_ = false;
            longest_idle_wait_ = std::max(longest_idle_wait_, clock_type::now() - idle_asked_);
            return tk::obj();
        });
        schedule();
    }
    ~loop_probe() {
        tcl_.call({"after", "cancel", timer_});
        tcl_.call({"after", "cancel", idle_command});
        tcl_.call({"rename", tick_command, ""});
        tcl_.call({"rename", idle_command, ""});
    }
    loop_probe(const loop_probe&) = delete;
    loop_probe& operator=(const loop_probe&) = delete;

    clock_type::duration longest_tick_gap() const { return std::max(longest_gap_, clock_type::now() - last_tick_); }
    clock_type::duration longest_idle_wait() const { return longest_idle_wait_; }

private:
    static constexpr const char* tick_command = "quillmarch_test_tick";
    static constexpr const char* idle_command = "quillmarch_test_idle";

    void tick() {
        auto now = clock_type::now();
        longest_gap_ = std::max(longest_gap_, now - last_tick_);
        last_tick_ = now;
        if (!idle_pending_) {
            idle_pending_ = true;
            idle_asked_ = now;
            tcl_.call({"after", "idle", idle_command});
        }
        schedule();
    }
    void schedule() { timer_ = tcl_.call_text({"after", 20, tick_command}); }

    const tk::interpreter& tcl_;
    std::string timer_;
    clock_type::time_point last_tick_;
    clock_type::duration longest_gap_{};
    bool idle_pending_ = false;
    clock_type::time_point idle_asked_;
    clock_type::duration longest_idle_wait_{};
};

// What the process holds: open descriptors, threads, resident bytes.
struct process_usage {
    int descriptors = 0;
    int threads = 0;
    long resident_kib = 0;
};

int entries_in(const std::string& folder) {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

process_usage current_usage() {
    process_usage usage;
    usage.descriptors = entries_in("/proc/self/fd");
    usage.threads = entries_in("/proc/self/task");
    const std::string status = read_file("/proc/self/status");
    auto at = status.find("VmRSS:");
    if (at != std::string::npos) usage.resident_kib = std::stol(status.substr(at + 6));
    return usage;
}

std::vector<std::string> with_start_line(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {start_line};
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

class bad_input_test : public compile_job_test {
protected:
    bool wait_for_version_query() {
        return pump_until([&] { return fakes().calls("version") >= 1 && fakes().finished("version", 0); });
    }

    // Runs the job to its end while the probe watches the event loop.
    void expect_served_while_logging(Quillmarch& window, const std::string& script,
                                     const std::vector<std::string>& lines,
                                     clock_type::duration allowed_gap = 1s) {
        clock_type::duration took, tick_gap, idle_wait;
        {
            loop_probe probe(tcl());
            auto started = clock_type::now();
            start_job(window, script);
            ASSERT_TRUE(serve_until_job_end(window, 280s));
            took = clock_type::now() - started;
            tick_gap = probe.longest_tick_gap();
            idle_wait = probe.longest_idle_wait();
        }
        EXPECT_LT(tick_gap, allowed_gap) << "timer held back " << milliseconds(tick_gap) << " in a job of " << milliseconds(took);
        EXPECT_LT(idle_wait, allowed_gap) << "redrawing held back " << milliseconds(idle_wait);
        // Compared whole: a mismatch of 200 000 lines is not worth printing.
        EXPECT_TRUE(log_lines() == with_start_line(lines)) << "the log differs from the output";
    }
};

TEST_F(bad_input_test, script_paths_with_tabs_and_markup_reach_compiler_and_log_byte_exact) {
    const std::string watched = native_join(project(), "cwd");
    std::filesystem::create_directory(fs_path(watched));
    std::filesystem::current_path(fs_path(watched));
    Quillmarch& window = open_window();
    fakes().set("compile.exit", "1");

    struct path_case {
        std::string folder_name, file_name;
    };
    std::vector<path_case> cases = {
        {"[exec touch pwned] ${HOME};{x}", "a {b} [exec touch pwned];$d.py"},
        {"폴더 🚀", "스크립트 ✅.py"},
    };
    // Names Windows does not allow.
    if (!windows_host()) {
        cases.push_back({"in\tside", "a\tb.py"});
        cases.push_back({"\"q\"\\", "\\\"; \".py"});
        cases.push_back({"  ", "  .py"});  // blanks inside the path, not at its ends
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int n = static_cast<int>(i);
        const std::string folder = native_join(project(), cases[i].folder_name);
        const std::string script = make_script(native_join(folder, cases[i].file_name));
        SCOPED_TRACE("[" + script + "]");
        fakes().set("compile.out", "compiling " + script + "\n" + folder + " |\n");

        ASSERT_TRUE(run_job(window, script));
        ASSERT_EQ(fakes().calls("compile"), n + 1);
        const auto argv = fakes().argv("compile", n);
        EXPECT_EQ(argv.back(), script);
        EXPECT_EQ(argv[7], "--output-dir=" + native_join(folder, "build_out"));
        EXPECT_EQ(fakes().cwd("compile", n), child_folder_name(folder));
        EXPECT_EQ(fakes().env("compile", n)["TEMP"], native_join(folder, "nuitka_temp"));
        EXPECT_EQ(log_lines(), with_start_line({"compiling " + script, folder + " |"}));
        EXPECT_FALSE(file_exists(native_join(folder, "pwned")));
    }
    for (const std::string& place : {watched, project()}) EXPECT_FALSE(file_exists(native_join(place, "pwned"))) << place;
    EXPECT_TRUE(message_boxes.empty());
}

TEST_F(bad_input_test, nul_bytes_of_the_output_stay_in_the_log_as_u0000) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "1");
    const std::string nul(1, '\0');
    fakes().set("compile.out", "a" + nul + "b\n" + nul + "\n \t" + nul + " \n" + nul + nul + "end\n");

    ASSERT_TRUE(run_job(window, script));
    // U+0000 is no white space: a line of it alone is logged.
    EXPECT_EQ(log_lines(), with_start_line({"a" + nul + "b", nul, nul, nul + nul + "end"}));
    // Tk holds it as one character of its own.
    const std::string text = window.log_area.text.path;
    EXPECT_EQ(tcl().call_text({text, "count", "-chars", "2.0", "2.0 lineend"}), "3");
    EXPECT_EQ(tcl().call_text({"scan", tcl().call_text({text, "get", "2.1"}), "%c"}), "0");
}

TEST_F(bad_input_test, cr_lf_split_across_reads_ends_one_line) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "1");
    fakes().set("compile.out", "first\r");
    fakes().set("compile.late_out", "\nsecond\r\n");
    held_calls late(fakes(), "compile.late_");

    start_job(window, script);
    // The line goes out at its CR, before the LF has come.
    ASSERT_TRUE(pump_until([&] { return log_lines() == with_start_line({"first"}); }));
    late.release();
    ASSERT_TRUE(wait_for_job_end(window));
    EXPECT_EQ(log_lines(), with_start_line({"first", "second"}));
}

TEST_F(bad_input_test, two_hundred_thousand_lines_reach_the_log_while_the_loop_keeps_running) {
    // Under Wine a line takes some 5 ms (20 000 lines: 115 s, redrawing held
    // back up to 2.7 s); how much of that is Wine's own messaging needs a
    // real Windows to tell.
    if (windows_host()) GTEST_SKIP() << "timing under Wine";
    // Each line is a handoff to the UI thread and back, which the sanitizers
    // slow down severalfold; there a tenth of the lines takes the same paths.
    constexpr int line_count = sanitized ? 20000 : 200000;
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "3");
    std::string bytes;
    std::vector<std::string> lines;
    for (int i = 0; i < line_count; ++i) {
        lines.push_back("Nuitka: compiling module " + std::to_string(i));
        bytes += "  " + lines.back() + (i % 3 ? "\n" : "\r\n");
    }
    fakes().set("compile.out", bytes);
    expect_served_while_logging(window, script, lines);
}

// Tk 8.6 counts characters from the start of a wrapped line for each of its
// display lines: without the log's piecewise insert, bringing the end of a
// 1 MB line into view froze the window for some 40 s. The line is still one
// insert, so one pause of about a second remains.
TEST_F(bad_input_test, one_megabyte_line_reaches_the_log_while_the_loop_keeps_running) {
    if (windows_host()) GTEST_SKIP() << "Wine's text layout is too slow to judge; needs a real Windows";
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "3");
    // Multi-byte characters make the reads of the pipe cut through some of them.
    std::string line;
    while (line.size() < (1u << 20)) line += "module_name.sub 한글 🚀, ";
    line += "end";
    fakes().set("compile.out", line + "\n");
    expect_served_while_logging(window, script, {line}, 4s);
}

TEST_F(bad_input_test, compiler_that_dies_or_cannot_run_ends_the_job_without_success) {
    if (windows_host()) GTEST_SKIP() << "signals and execute permission are POSIX";
    Quillmarch& window = open_window();
    ASSERT_TRUE(wait_for_version_query());
    const std::string script = make_script(project() + "/app.py");
    const auto built = widget_options(tcl(), ".run");

    struct fault_case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(const std::vector<std::string>&)> check_log;
    };
    const std::vector<fault_case> cases = {
        {"killed by SIGKILL after its output, with an output folder",
         [&] {
             fakes().set("compile.out", "half done\n");
             fakes().set("compile.signal", "KILL");
             fakes().set("compile.make_output_dir", "");
         },
         [&](const std::vector<std::string>& lines) { EXPECT_EQ(lines, with_start_line({"half done"})); }},
        {"interpreter file not executable",
         [&] {
             fakes().remove("compile.signal");
             std::filesystem::permissions(fakes().python(), std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::group_read);
         },
         [&](const std::vector<std::string>& lines) {
             ASSERT_EQ(lines.size(), 2u);
             EXPECT_EQ(lines[0], start_line);
             EXPECT_EQ(lines[1].rfind(error_prefix, 0), 0u) << lines[1];
             EXPECT_NE(lines[1].find(std::strerror(EACCES)), std::string::npos) << lines[1];
         }},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        ASSERT_TRUE(run_job(window, script));
        c.check_log(log_lines());
        EXPECT_TRUE(message_boxes.empty());
        pump_for(100ms);
        EXPECT_EQ(fakes().calls("xdg-open"), 0);
        auto restored = widget_options(tcl(), ".run");
        EXPECT_EQ(restored["-text"], restored_text);
        restored["-text"] = built.at("-text");
        EXPECT_EQ(restored, built);
    }
}

TEST_F(bad_input_test, unwritable_script_folder_gives_the_error_line_only) {
    if (windows_host()) GTEST_SKIP() << "uses /proc";
    Quillmarch& window = open_window();
    // Root may write anywhere on disk, but not into /proc.
    const std::string script = "/proc/version";

    ASSERT_TRUE(run_job(window, script));
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(error_prefix, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("/proc/nuitka_temp"), std::string::npos) << lines[0];
    EXPECT_EQ(fakes().calls("compile"), 0);
    EXPECT_FALSE(file_exists("/proc/nuitka_temp"));
    EXPECT_EQ(cget(".run", "-text"), restored_text);
    EXPECT_EQ(cget(".run", "-state"), "normal");
}

TEST_F(bad_input_test, fifty_jobs_in_a_row_give_back_descriptors_threads_and_memory) {
    if (windows_host()) GTEST_SKIP() << "counts what /proc/self shows";
    Quillmarch& window = open_window();
    ASSERT_TRUE(wait_for_version_query());
    const std::string script = make_script(project() + "/app.py");
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += "  building part " + std::to_string(i) + " of the program\n";
    fakes().set("compile.out", bytes);
    fakes().set("compile.make_output_dir", "");

    constexpr int warm_up = 10, jobs = 50;
    process_usage before;
    for (int job = 0; job < jobs; ++job) {
        SCOPED_TRACE("job " + std::to_string(job));
        start_job(window, script);
        ASSERT_TRUE(serve_until_job_end(window, 60s));
        // The opener runs on its own; let it end before counting.
        ASSERT_TRUE(pump_until([&] { return fakes().calls("xdg-open") == job + 1; }));
        ASSERT_EQ(log_lines().size(), 300u + 3u);
        if (job + 1 == warm_up) {
            pump_for(300ms);
            before = current_usage();
        }
    }
    ASSERT_EQ(message_boxes.size(), static_cast<std::size_t>(jobs));

    // Threads of ended jobs and reapers of ended openers go away by themselves.
    process_usage after;
    pump_until([&] {
        after = current_usage();
        return after.threads <= before.threads && after.descriptors <= before.descriptors;
    }, 5s);
    EXPECT_EQ(after.descriptors, before.descriptors);
    EXPECT_EQ(after.threads, before.threads);
    // Sanitizers keep freed memory aside and map shadow memory: there the
    // resident size says nothing about leaks.
    if (!sanitized)
        EXPECT_LT(after.resident_kib - before.resident_kib, 2048)
            << before.resident_kib << " KiB after " << warm_up << " jobs, " << after.resident_kib << " KiB after "
            << jobs;
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#endif
}

}  // namespace
}  // namespace quillmarch::testing
