// The compiler's run: its output in the log, the report of its end, and the
// start button given back after every job.
#include <cstring>

#include "support/compile_job_fixture.h"

namespace quillmarch::testing {
namespace {

using compile_run_test = compile_job_test;

// The start line heads the log of a job that gets as far as its compiler call, so the tests below
// name only what follows it.
std::vector<std::string> with_start_line(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {start_line};
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

// Every option as built, except the text, which from the first job on has the rocket.
void expect_restored(const tk::interpreter& tcl, const std::map<std::string, std::string>& built) {
    auto restored = widget_options(tcl, ".run");
    EXPECT_EQ(restored["-state"], "normal");
    EXPECT_EQ(restored["-text"], restored_text);
    EXPECT_EQ(restored["-background"], "#27ae60");
    // The text was checked above and is put back so that the full comparison can find any other
    // option that changed.
    restored["-text"] = built.at("-text");
    EXPECT_EQ(restored, built);
}

// Output is split at CR and LF, trimmed at both ends, and dropped where nothing is left. The cases
// cover this together with odd separators and broken UTF-8.
TEST_F(compile_run_test, output_lines_are_logged_trimmed_and_non_blank) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    // A failing exit adds no lines of its own, so the log is exactly the start line and the
    // output.
    fakes().set("compile.exit", "3");

    std::string many_bytes;
    std::vector<std::string> many_lines;
    for (int i = 0; i < 2000; ++i) {
        // The two leading spaces must vanish: "  step 7 of 2000" is logged as "step 7 of 2000".
        many_bytes += "  step " + std::to_string(i) + " of 2000\n";
        many_lines.push_back("step " + std::to_string(i) + " of 2000");
    }

    struct output_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // In the CR case the pieces between breaks are 10%, 20%, " 30% ", done and some empty ones,
    // which leaves four lines. Of the invalid bytes, ff and fe give one replacement character
    // apiece, while the cut-off pair e2 82 gives one together. Literals are split after escapes
    // such as \x0b because a following d would be read as another hex digit.
    const std::vector<output_case> cases = {
        {"nothing", "", {}},
        {"many lines", many_bytes, many_lines},
        {"progress rewritten with CR", "10%\r20%\r\r 30% \r\n\rdone\n", {"10%", "20%", "30%", "done"}},
        {"CR LF and lone LF", "a\r\nb\n\nc\r\n", {"a", "b", "c"}},
        {"white-space lines", "a\n   \n\t\t\n\u00A0\u3000\n\x0b\x0c\nb\n", {"a", "b"}},
        {"white space around, kept inside", " \t x  y\tz \u3000\n", {"x  y\tz"}},
        {"zero-width space is text", "\u200B\n\uFEFF\n", {"\u200B", "\uFEFF"}},
        {"other separators stay in the line", "a\u2028b\u0085c\x0b" "d\x0c" "e\x1c" "f\n",
         {"a\u2028b\u0085c\x0b" "d\x0c" "e\x1c" "f"}},
        {"invalid UTF-8", "ok\xff\xfe" "end\n\xe2\x82\nx\xc3\n",
         {"ok" + replacement_character + replacement_character + "end", replacement_character,
          "x" + replacement_character}},
        {"last line without an end", "first\n  last  ", {"first", "last"}},
        {"last piece after CR", "first\rlast", {"first", "last"}},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes().set("compile.out", c.bytes);
        // A hand-over per line, 2000 of them: slow under Wine, so a longer wait.
        start_job(window, script);
        // Waits for the flag and the button both, so the log is read only when the job has given
        // the button back.
        ASSERT_TRUE(pump_until([&] { return !window.is_compiling && cget(".run", "-state") == "normal"; },
                               std::chrono::seconds(60)));
        EXPECT_EQ(log_lines(), with_start_line(c.lines));
    }
    EXPECT_TRUE(message_boxes.empty());
    EXPECT_EQ(fakes().calls("xdg-open"), 0);
}

// Success has several steps: two log lines, the opened folder and the box. The job counts as
// running until the box is closed.
TEST_F(compile_run_test, successful_build_opens_the_folder_and_holds_the_job_until_the_box_closes) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    const std::string out_dir = native_join(project(), "build_out");
    fakes().set("compile.out", "building\n  done  \n");
    // With this key the fake compiler makes the output folder; without it a zero exit ends in an
    // error line, as the next test shows.
    fakes().set("compile.make_output_dir", "");
    const auto built = widget_options(tcl(), ".run");

    struct seen_while_open {
        bool compiling = false;
        std::string state, text;
        std::vector<std::string> log;
    };
    std::vector<seen_while_open> seen;
    // Runs while the box is open, the one time when the state of the unfinished job can be
    // recorded. The log is copied, as the widget may change later.
    on_message_box = [&](const message_box&) {
        seen.push_back({window.is_compiling.load(), cget(".run", "-state"), cget(".run", "-text"), log_lines()});
    };

    ASSERT_TRUE(run_job(window, script));
    // The empty line is the program's own, set before the success line. Blank lines from the
    // compiler would have been dropped.
    const std::vector<std::string> expected_log = {start_line, "building", "done", "", success_line};
    EXPECT_EQ(log_lines(), expected_log);

    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].icon, "info");
    EXPECT_EQ(message_boxes[0].title, "성공");
    EXPECT_EQ(message_boxes[0].message, "EXE 변환 성공!");
    EXPECT_TRUE(message_boxes[0].type.empty() || message_boxes[0].type == "ok") << message_boxes[0].type;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].compiling);
    EXPECT_EQ(seen[0].state, "disabled");
    EXPECT_EQ(seen[0].text, busy_text);
    EXPECT_EQ(seen[0].log, expected_log);

    // Waits for at least one call, then runs on a little and asks for exactly one, so that a
    // second opening would be noticed.
    ASSERT_TRUE(pump_until([&] { return fakes().calls("xdg-open") >= 1; }));
    pump_for(std::chrono::milliseconds(200));
    ASSERT_EQ(fakes().calls("xdg-open"), 1);
    EXPECT_EQ(fakes().argv("xdg-open", 0), std::vector<std::string>{out_dir});
    expect_restored(tcl(), built);
}

// A zero exit is reported as success before the folder is used, so the success line stays in the
// log even though an error line follows.
TEST_F(compile_run_test, exit_zero_without_output_folder_ends_with_an_error_line) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.out", "built elsewhere\n");
    const auto built = widget_options(tcl(), ".run");

    ASSERT_TRUE(run_job(window, script));
    const auto lines = log_lines();
    // Start line, one output line, the empty line, the success line and the error line make five.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1),
              (std::vector<std::string>{start_line, "built elsewhere", "", success_line}));
    EXPECT_EQ(lines[4].rfind(error_prefix, 0), 0u) << lines[4];
    EXPECT_GT(lines[4].size(), error_prefix.size());
    // The missing folder ends the job before the success box is reached.
    EXPECT_TRUE(message_boxes.empty());
    pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fakes().calls("xdg-open"), 0);
    expect_restored(tcl(), built);
}

TEST_F(compile_run_test, failed_build_ends_with_the_compilers_own_lines) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.out", "/usr/bin/python3: No module named nuitka\n");
    fakes().set("compile.exit", "3");
    // The folder exists here, so it is the exit code alone that keeps it from being opened.
    fakes().set("compile.make_output_dir", "");
    const auto built = widget_options(tcl(), ".run");

    ASSERT_TRUE(run_job(window, script));
    // No error line is added for a failed build: what the compiler printed is the whole report.
    EXPECT_EQ(log_lines(), with_start_line({"/usr/bin/python3: No module named nuitka"}));
    EXPECT_TRUE(message_boxes.empty());
    pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fakes().calls("xdg-open"), 0);
    expect_restored(tcl(), built);
}

TEST_F(compile_run_test, end_of_job_gives_the_button_its_start_colour_again) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "1");
    held_calls hold(fakes(), "compile.");

    start_job(window, script);
    ASSERT_TRUE(wait_for_compile_call(1));
    // Changed while the job is running. The end must therefore set the start colour itself and not
    // keep whatever it finds.
    tcl().call({".run", "configure", "-bg", "#123456"});
    hold.release();
    ASSERT_TRUE(wait_for_job_end(window));
    // Tk treats -bg as a short form of -background, so this reads the option that expect_restored
    // compares.
    EXPECT_EQ(cget(".run", "-bg"), "#27ae60");
    EXPECT_EQ(cget(".run", "-text"), restored_text);
}

TEST_F(compile_run_test, compiler_that_cannot_start_gives_the_start_line_and_an_error_line) {
    const std::string missing = project() + "/no such python/python3";
    // Set before the window opens, since that is when the Python path is looked up and kept in
    // python_exe.
    fakes().set("which.out", missing + "\n");
    Quillmarch& window = open_window();
    ASSERT_EQ(window.python_exe, missing);
    // The check thread fails the same way; its line must come before the press clears the log.
    ASSERT_TRUE(pump_until([&] { return log_lines() == std::vector<std::string>{install_line}; }));
    const std::string script = make_script(project() + "/app.py");
    const auto built = widget_options(tcl(), ".run");

    ASSERT_TRUE(run_job(window, script));
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], start_line);
    EXPECT_EQ(lines[1].rfind(error_prefix, 0), 0u) << lines[1];
    // The reason from the system must be in the line, not just the prefix, so that the user learns
    // that the program was not found.
    EXPECT_NE(lines[1].find(file_not_found_text()), std::string::npos) << lines[1];
    EXPECT_TRUE(message_boxes.empty());
    expect_restored(tcl(), built);

    // The temporary folder was made before the start failed; the next job goes the same way.
    EXPECT_TRUE(std::filesystem::is_directory(fs_path(project() + "/nuitka_temp")));
    ASSERT_TRUE(run_job(window, script));
    // Two lines again and not four: the press emptied the log, and the earlier failure did not
    // block the new job.
    EXPECT_EQ(log_lines().size(), 2u);
}

TEST_F(compile_run_test, lines_reach_the_log_while_the_compiler_runs) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.out", "early one\nearly two\n");
    fakes().set("compile.late_out", "late\n");
    fakes().set("compile.exit", "3");
    // The prefix matches only the late part, so the first two lines are written freely while the
    // call itself stays unfinished.
    held_calls late(fakes(), "compile.late_");

    start_job(window, script);
    // If output were read only at the compiler's end, this wait would run out, since that end is
    // held back until the release below.
    ASSERT_TRUE(pump_until([&] { return log_lines() == with_start_line({"early one", "early two"}); }));
    EXPECT_FALSE(fakes().finished("compile", 0));
    EXPECT_TRUE(window.is_compiling);
    EXPECT_EQ(cget(".run", "-state"), "disabled");

    late.release();
    ASSERT_TRUE(wait_for_job_end(window));
    EXPECT_EQ(log_lines(), with_start_line({"early one", "early two", "late"}));
}

// Three jobs share one window: success, failure, success. Lines, boxes and opened folders must
// follow the job they belong to.
TEST_F(compile_run_test, second_job_runs_after_the_first_with_its_own_lines) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    const auto built = widget_options(tcl(), ".run");
    fakes().set("compile.out", "first\n");
    fakes().set("compile.make_output_dir", "");
    ASSERT_TRUE(run_job(window, script));
    ASSERT_EQ(message_boxes.size(), 1u);

    fakes().set("compile.out", "second\n");
    fakes().set("compile.exit", "2");
    ASSERT_TRUE(run_job(window, script));
    EXPECT_EQ(fakes().calls("compile"), 2);
    EXPECT_EQ(log_lines(), with_start_line({"second"}));
    // The count is still that of the first job: a failed build shows no box.
    EXPECT_EQ(message_boxes.size(), 1u);
    expect_restored(tcl(), built);

    // Without the key the fake compiler exits with zero again. Its output setting is untouched, so
    // "second" is expected once more.
    fakes().remove("compile.exit");
    ASSERT_TRUE(run_job(window, script));
    EXPECT_EQ(log_lines(), with_start_line({"second", "", success_line}));
    EXPECT_EQ(message_boxes.size(), 2u);
    // The first and third job opened the folder, the failed one did not, which makes two calls.
    ASSERT_TRUE(pump_until([&] { return fakes().calls("xdg-open") == 2; }));
}

}  // namespace
}  // namespace quillmarch::testing
