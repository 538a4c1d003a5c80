// The start press: which script paths start a job, and what the press changes.
#include <filesystem>

#include "support/compile_job_fixture.h"

namespace quillmarch::testing {
namespace {

// Adds the check of the warning box to the job fixture, for the presses that are turned down.
class compile_request_test : public compile_job_test {
protected:
    static void expect_warning_box(const message_box& box) {
        EXPECT_EQ(box.icon, "warning");
        EXPECT_EQ(box.title, "주의");
        EXPECT_EQ(box.message, "파이썬 파일을 선택해 주세요.");
        // An empty type or parent means the option was not given; Tk then uses ok and the main
        // window, so both forms describe the same box.
        EXPECT_TRUE(box.type.empty() || box.type == "ok") << box.type;
        EXPECT_TRUE(box.parent.empty() || box.parent == ".") << box.parent;
    }
};

// A rejected press may show its warning and nothing else. The check is made once before any job
// and then repeated after one, when the log and button have something to lose.
TEST_F(compile_request_test, absent_script_paths_warn_and_change_nothing) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    // MinGW's std::filesystem makes no links: on Windows the dangling one is left out.
    const std::string dangling = windows_host() ? project() + "/gone.py" : project() + "/dangling.py";
    if (!windows_host()) std::filesystem::create_symlink(project() + "/gone.py", dangling);
    // One line of output gives the log content that the later rejected presses must leave in
    // place.
    fakes().set("compile.out", "earlier job\n");
    fakes().set("compile.exit", "1");

    // Compares the state before and after one press. A failed ASSERT leaves only this lambda, so
    // the remaining texts are still tried.
    auto expect_rejected = [&](const std::string& text) {
        SCOPED_TRACE("entry: [" + text + "]");
        const auto lines_before = log_lines();
        const auto button_before = widget_options(tcl(), ".run");
        const std::size_t boxes_before = message_boxes.size();
        const int calls_before = fakes().calls("compile");

        start_job(window, text);
        // Counted straight after the press, without running the loop first: the warning belongs to
        // the press itself, not to a job thread.
        ASSERT_EQ(message_boxes.size(), boxes_before + 1);
        expect_warning_box(message_boxes.back());
        EXPECT_FALSE(window.is_compiling);
        // Gives a job started by mistake time to reach the compiler or change the log and button
        // before they are compared.
        pump_for(std::chrono::milliseconds(100));
        EXPECT_EQ(fakes().calls("compile"), calls_before);
        EXPECT_EQ(log_lines(), lines_before);
        EXPECT_EQ(widget_options(tcl(), ".run"), button_before);
        // The warning does not tidy the entry: even white space around the text is kept for the
        // user to correct.
        EXPECT_EQ(entry_text(window.file_path_entry), text);
    };

    // Before any job the button keeps the text it was built with.
    expect_rejected("");
    EXPECT_EQ(cget(".run", "-text"), built_text);

    // After a job its lines stay through rejected presses.
    ASSERT_TRUE(run_job(window, script));
    ASSERT_EQ(log_lines(), (std::vector<std::string>{start_line, "earlier job"}));
    // Longer than the 255 that common file systems allow for a name, so looking it up gives an
    // error and not a plain "not there". That too has to end in the warning.
    const std::string long_name(300, 'n');
    // The items are spelled as std::string because a braced list in a loop needs a single type. A
    // path below the script file is included, since a file cannot hold another.
    for (const std::string& text : {
             std::string(""), std::string("   "), std::string(" \t\u00A0\u3000\u2003 "),
             std::string("\u200B"), std::string("\uFEFF"),
             // Zero-width space and byte order mark are not white space: they stay in the path.
             "\u200B" + script, script + "\uFEFF",
             project() + "/missing.py", dangling, script + "/inner.py",
             project() + "/" + long_name + ".py"}) {
        expect_rejected(text);
    }
    // From the first finished job on the button carries the restored text, and rejected presses do
    // not bring the built one back.
    EXPECT_EQ(cget(".run", "-text"), restored_text);
}

// Trimming touches only the ends of the entry. What remains is passed on as typed, and its parent
// folder decides the working and temporary folders.
TEST_F(compile_request_test, accepted_path_reaches_the_job_trimmed_and_otherwise_unchanged) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    const std::string folder = native_join(project(), "pkg");
    std::filesystem::create_directory(fs_path(folder));
    // The ending is not looked at: a .txt file is accepted like a .py one.
    const std::string odd_ending = make_script(project() + "/tool.txt");
    fakes().set("compile.exit", "1");

    // The entry is what is typed, the target the last item of the command, and the third the
    // folder expected from the target's text.
    struct accepted_case {
        std::string entry, target, work_dir;
    };
    // The folder is what stands before the last separator. For "pkg" that is the project, but for
    // "pkg/" it is pkg itself; "/./app.py" leaves the dot in the folder, while the doubled
    // separator before app.py is dropped from it.
    const std::vector<accepted_case> cases = {
        {"  \t" + script + "\t  ", script, project()},
        {"\u00A0" + script + "\u3000", script, project()},
        {"\u2003\u205F\n" + script + "\u202F\u0085\u2028", script, project()},
        {script + " ", script, project()},
        // Not normalised: doubled and dotted separators stay.
        {project() + "//app.py", project() + "//app.py", project()},
        {project() + "/./app.py", project() + "/./app.py", project() + "/."},
        {odd_ending, odd_ending, project()},
        {folder, folder, project()},
        {folder + "/", folder + "/", folder},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const accepted_case& c = cases[i];
        SCOPED_TRACE("entry: [" + c.entry + "]");
        ASSERT_TRUE(run_job(window, c.entry));
        ASSERT_EQ(fakes().calls("compile"), static_cast<int>(i + 1));
        EXPECT_EQ(fakes().argv("compile", i).back(), c.target);
        // The expected working folder goes through child_folder_name, while TEMP is compared as
        // spelled, so the "/." case keeps its dot there.
        EXPECT_EQ(fakes().cwd("compile", i), child_folder_name(c.work_dir));
        EXPECT_EQ(fakes().env("compile", i)["TEMP"], native_join(c.work_dir, "nuitka_temp"));
    }
    EXPECT_TRUE(message_boxes.empty());
}

TEST_F(compile_request_test, relative_path_is_taken_from_the_working_folder) {
    Quillmarch& window = open_window();
    const std::string here = native_join(project(), "here");
    make_script(here + "/app.py");
    std::filesystem::create_directory(fs_path(project() + "/elsewhere"));
    fakes().set("compile.exit", "1");

    // The same text, "app.py", is rejected from this folder and accepted from the next, so the
    // entry alone does not decide.
    std::filesystem::current_path(fs_path(project() + "/elsewhere"));
    start_job(window, "app.py");
    ASSERT_EQ(message_boxes.size(), 1u);
    expect_warning_box(message_boxes[0]);
    EXPECT_FALSE(window.is_compiling);

    struct relative_case {
        std::string working_folder, entry, temp, out_dir, child_cwd;
    };
    // A bare file name has no folder part, so its folders are plain names without "./" in front.
    // With "here/app.py" the part before the separator is carried into both.
    const std::vector<relative_case> cases = {
        {here, "app.py", "nuitka_temp", "build_out", here},
        {project(), "here/app.py", native_join("here", "nuitka_temp"), native_join("here", "build_out"), here},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const relative_case& c = cases[i];
        SCOPED_TRACE("entry: " + c.entry);
        // Set before the press, because a relative entry is looked up from the folder that is
        // current at that time.
        std::filesystem::current_path(fs_path(c.working_folder));
        ASSERT_TRUE(run_job(window, c.entry));
        ASSERT_EQ(fakes().calls("compile"), static_cast<int>(i + 1));
        const auto argv = fakes().argv("compile", i);
        EXPECT_EQ(argv.back(), c.entry);
        // Index 7 here is the item at index 8 of compile_command: the recorded arguments start one
        // item later.
        EXPECT_EQ(argv[7], "--output-dir=" + c.out_dir);
        EXPECT_EQ(fakes().cwd("compile", i), c.child_cwd);
        EXPECT_EQ(fakes().env("compile", i)["TEMP"], c.temp);
        EXPECT_TRUE(std::filesystem::is_directory(fs_path(here + "/nuitka_temp")));
    }
    // Neither the rejected press nor the two jobs may leave a temporary folder anywhere but beside
    // the script.
    EXPECT_FALSE(file_exists(project() + "/elsewhere/nuitka_temp"));
    EXPECT_FALSE(file_exists(project() + "/nuitka_temp"));
    EXPECT_EQ(message_boxes.size(), 1u);
}

TEST_F(compile_request_test, running_job_shows_busy_button_and_ignores_presses_and_edits) {
    Quillmarch& window = open_window();
    const std::string first = make_script(project() + "/first.py");
    const std::string second = make_script(project() + "/second.py");
    fakes().set("compile.exit", "1");
    const auto built = widget_options(tcl(), ".run");
    // Keeps the compiler call open until release, so that the busy state lasts as long as the
    // checks need.
    held_calls hold(fakes(), "compile.");

    start_job(window, first);
    // The flag is set before the press returns; a second press right behind it already finds the
    // job running.
    EXPECT_TRUE(window.is_compiling);
    // The job has its own copy of the path: an edit before it even runs does not reach it.
    set_entry_text(window.file_path_entry, second);
    ASSERT_TRUE(wait_for_compile_call(1));
    // The line comes from the job thread by way of the UI loop, so it has to be waited for.
    ASSERT_TRUE(pump_until([&] { return log_lines() == std::vector<std::string>{start_line}; }));

    auto busy = widget_options(tcl(), ".run");
    EXPECT_EQ(busy["-state"], "disabled");
    EXPECT_EQ(busy["-text"], busy_text);
    // With these two options set back the maps must be equal, which proves that nothing else on
    // the button changed.
    busy["-state"] = built.at("-state");
    busy["-text"] = built.at("-text");
    EXPECT_EQ(busy, built);

    // A disabled button does not run its command; the command itself returns at once.
    const auto busy_options = widget_options(tcl(), ".run");
    // The first two texts would bring a warning if the press were taken, the third a second job.
    // Neither may happen while one is running.
    for (const std::string& text : {std::string(""), project() + "/missing.py", second}) {
        SCOPED_TRACE("entry: [" + text + "]");
        set_entry_text(window.file_path_entry, text);
        press(".run");
        window.start_compile_thread();
        pump_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(message_boxes.empty());
        EXPECT_TRUE(window.is_compiling);
        EXPECT_EQ(log_lines(), std::vector<std::string>{start_line});
        EXPECT_EQ(widget_options(tcl(), ".run"), busy_options);
    }

    hold.release();
    ASSERT_TRUE(wait_for_job_end(window));
    // A press that had been queued instead of ignored would start its job now, so the loop runs on
    // before the calls are counted.
    pump_for(std::chrono::milliseconds(200));
    ASSERT_EQ(fakes().calls("compile"), 1);
    EXPECT_EQ(fakes().argv("compile", 0).back(), first);

    // The next press takes what the entry holds now.
    ASSERT_TRUE(run_job(window, entry_text(window.file_path_entry)));
    ASSERT_EQ(fakes().calls("compile"), 2);
    EXPECT_EQ(fakes().argv("compile", 1).back(), second);
}

TEST_F(compile_request_test, job_does_not_wait_for_the_compiler_check) {
    // Set up before the window opens, because opening it starts the compiler check that is to be
    // held.
    held_calls check(fakes(), "version.");
    Quillmarch& window = open_window();
    ASSERT_TRUE(pump_until([&] { return fakes().calls("version") == 1; }));
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "1");

    ASSERT_TRUE(run_job(window, script));
    EXPECT_EQ(fakes().calls("compile"), 1);
    // Still unfinished after the job has ended, so the job cannot have waited for it.
    EXPECT_FALSE(fakes().finished("version", 0));
    EXPECT_EQ(log_lines(), std::vector<std::string>{start_line});
}

TEST_F(compile_request_test, accepted_press_empties_the_log_before_the_job_runs) {
    // A failing compiler query makes the check thread log its line.
    fakes().set("version.exit", "1");
    Quillmarch& window = open_window();
    ASSERT_TRUE(pump_until([&] { return log_lines() == std::vector<std::string>{install_line}; }));
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "1");

    // The first pass clears the line left by the check, the second the lines of the job before it.
    for (const std::string output : {"first job\n", "second job\n"}) {
        SCOPED_TRACE(output);
        fakes().set("compile.out", output);
        held_calls hold(fakes(), "compile.");
        start_job(window, script);
        // Read before the loop runs again, when the job cannot have logged its start line yet. The
        // clearing is therefore done by the press.
        EXPECT_EQ(log_text(), "");
        ASSERT_TRUE(pump_until([&] { return log_lines() == std::vector<std::string>{start_line}; }));
        hold.release();
        ASSERT_TRUE(wait_for_job_end(window));
        // The log holds lines without their ends, so the final newline is cut off: the 10
        // characters of "first job\n" become 9.
        EXPECT_EQ(log_lines(), (std::vector<std::string>{start_line, output.substr(0, output.size() - 1)}));
    }
}

}  // namespace
}  // namespace quillmarch::testing
