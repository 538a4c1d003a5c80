// What the compiler process gets: its command, working folder, environment
// and temporary folder.
#include <cstdlib>
#include <filesystem>

#include "app/platform/environment.h"
#include "app/platform/startup.h"
#include "support/compile_job_fixture.h"

namespace quillmarch::testing {
namespace {

using compile_command_test = compile_job_test;

using platform::set_environment_variable;

// The first list is taken by value, so the caller's copy stays as it was. Order counts here: the
// result is compared item by item with whole commands and logs.
std::vector<std::string> joined(std::vector<std::string> items, const std::vector<std::string>& more) {
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

// One window runs one job per case. The items common to the cases come from fixed_items, and the
// tail of a case holds what follows them.
TEST_F(compile_command_test, command_items_follow_icon_and_console_choice) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    const std::string out_dir = native_join(project(), "build_out");
    const std::string out_item = "--output-dir=" + out_dir;
    // A non-zero exit ends the job after the compiler's output: no success line, no box and no
    // opened folder get in the way of the next case.
    fakes().set("compile.exit", "1");

    struct command_case {
        std::string icon;
        bool console;
        std::vector<std::string> tail;  // after item 9
    };
    // An empty icon adds no item, so the command has 9 + 2 = 11. Other text, even three spaces,
    // adds one item before the console mode and makes it 12. The script stays last.
    const std::vector<command_case> cases = {
        {"", false, {"--windows-console-mode=disable", script}},
        {"", true, {"--windows-console-mode=force", script}},
        {project() + "/app.ico", false,
         {"--windows-icon-from-ico=" + project() + "/app.ico", "--windows-console-mode=disable", script}},
        // Taken as it stands: not trimmed, not tested for a file or its ending.
        {"   ", true, {"--windows-icon-from-ico=   ", "--windows-console-mode=force", script}},
        {" missing.png ", false, {"--windows-icon-from-ico= missing.png ", "--windows-console-mode=disable", script}},
    };
    // The index picks the case and also the recorded compiler call, which works only because a
    // case makes exactly one call.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const command_case& c = cases[i];
        SCOPED_TRACE("icon: [" + c.icon + "] console: " + std::to_string(c.console));
        set_entry_text(window.icon_entry, c.icon);
        // Select and deselect set the state outright, while a toggle would depend on what the
        // previous case left behind.
        tcl().call({".options.console", c.console ? "select" : "deselect"});
        ASSERT_TRUE(run_job(window, script));
        // Checked before the call is read, so that a job without a compiler call stops the test
        // here and not at a missing record.
        ASSERT_EQ(fakes().calls("compile"), static_cast<int>(i + 1));
        const auto command = compile_command(static_cast<int>(i));
        EXPECT_EQ(command, joined(fixed_items(out_dir), c.tail));
        EXPECT_EQ(command.size(), c.icon.empty() ? 11u : 12u);
        // The output folder is the last of the nine fixed items, hence index 8.
        EXPECT_EQ(command[8], out_item);
        EXPECT_EQ(fakes().cwd("compile", i), project());
    }
}

// The job runs on its own thread but takes the icon and console choice from widgets, so the moment
// of that reading decides which values it gets. Edits on both sides of that moment pin it down.
TEST_F(compile_command_test, icon_and_console_are_read_when_the_command_is_built) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    fakes().set("compile.exit", "1");
    held_calls hold(fakes(), "compile.");

    // The job reads both through the UI thread, which serves it only from here on.
    start_job(window, script);
    set_entry_text(window.icon_entry, "chosen after the press.ico");
    tcl().call({".options.console", "select"});
    // Waiting runs the UI loop, which lets the job read the widgets. Once the compiler has been
    // called its command is fixed, so later edits cannot belong to it.
    ASSERT_TRUE(wait_for_compile_call(1));

    // Changed once the command stands: only the next job sees it.
    set_entry_text(window.icon_entry, "");
    tcl().call({".options.console", "deselect"});
    hold.release();
    ASSERT_TRUE(wait_for_job_end(window));
    // Neither the values at the press nor the later empty icon may show up in call 0.
    EXPECT_EQ(compile_command(0),
              joined(fixed_items(native_join(project(), "build_out")),
                     {"--windows-icon-from-ico=chosen after the press.ico", "--windows-console-mode=force", script}));

    ASSERT_TRUE(run_job(window, script));
    const auto second = compile_command(1);
    EXPECT_EQ(second, joined(fixed_items(native_join(project(), "build_out")), {"--windows-console-mode=disable", script}));
}

// The expected map is the program's own environment with the temporary folder variables replaced.
// It is compared as a whole, so a lost, added or altered variable fails the test.
TEST_F(compile_command_test, environment_is_the_programs_with_temp_in_the_script_folder) {
    // Windows: names are one variable in any spelling, and the child gets them upper-cased.
    const bool windows = windows_host();
    // Three different values show which variable a wrong result came from, and let the end of the
    // test see that the program's own settings survived.
    set_environment_variable("TEMP", "/program/temp");
    set_environment_variable("TMP", "/program/tmp");
    set_environment_variable("TMPDIR", "/program/tmpdir");
    // Where case matters, these are separate variables and must reach the child unchanged beside
    // TEMP and TMP. On Windows they would overwrite the values just set.
    if (!windows) {
        set_environment_variable("Temp", "/mixed/case");
        set_environment_variable("tmp", "/lower/case");
    }
    // The outer spaces show that values are not trimmed, and the inner equals sign that a value
    // does not end at a second one.
    set_environment_variable("Quillmarch_Mixed_Case", "  a = b  ");
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    const std::string my_temp = native_join(project(), "nuitka_temp");
    fakes().set("compile.exit", "1");

    // Only a to z change, which is enough for the names used here; other bytes stay as they are.
    auto upper = [](std::string name) {
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return name;
    };
    std::map<std::string, std::string> expected;
    // Taken after the window is open, so that changes made during start-up count as part of the
    // program's environment.
    for (const auto& [name, value] : platform::current_environment()) expected[windows ? upper(name) : name] = value;
    // Without this variable in the snapshot, the comparison below would say nothing about its way
    // to the child.
    ASSERT_TRUE(expected.count("TCL_LIBRARY"));
    expected["TEMP"] = expected["TMP"] = my_temp;
    // TMPDIR is replaced only off Windows; there it keeps the program's value, as checked further
    // down.
    if (!windows) expected["TMPDIR"] = my_temp;

    ASSERT_TRUE(run_job(window, script));
    auto child = fakes().env("compile", 0);
    // Wine sets these again, in its own spelling, in every process it starts.
    if (windows)
        for (const char* wine_owned : {"ProgramFiles", "CommonProgramFiles", "SystemDrive", "SystemRoot"}) {
            // The two maps spell these names differently, so each erase needs its own key.
            child.erase(wine_owned);
            expected.erase(upper(wine_owned));
        }
    EXPECT_EQ(child, expected);
    // Indexing adds an empty entry for a missing name, so these lookups come after the whole maps
    // have been compared.
    if (windows) {
        EXPECT_EQ(child["QUILLMARCH_MIXED_CASE"], "  a = b  ");
        EXPECT_EQ(child["TMPDIR"], "/program/tmpdir");
    } else {
        EXPECT_EQ(child["Quillmarch_Mixed_Case"], "  a = b  ");
        EXPECT_EQ(child["Temp"], "/mixed/case");
        EXPECT_EQ(child["tmp"], "/lower/case");
    }

    // The replaced values are meant for the child alone: the program's own variables must read as
    // before the job.
    EXPECT_STREQ(getenv("TEMP"), "/program/temp");
    EXPECT_STREQ(getenv("TMP"), "/program/tmp");
    EXPECT_STREQ(getenv("TMPDIR"), "/program/tmpdir");
}

TEST_F(compile_command_test, temp_folder_is_made_once_and_kept) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    const std::string my_temp = native_join(project(), "nuitka_temp");
    fakes().set("compile.exit", "1");

    ASSERT_TRUE(run_job(window, script));
    ASSERT_TRUE(std::filesystem::is_directory(fs_path(my_temp)));
    EXPECT_FALSE(file_exists(project() + "/build_out"));  // the compiler's to make
    // A marker file: if the second job emptied or rebuilt the folder, it would be gone.
    write_file(my_temp + "/left by the compiler", "x");

    ASSERT_TRUE(run_job(window, script));
    ASSERT_EQ(fakes().calls("compile"), 2);
    EXPECT_EQ(read_file(my_temp + "/left by the compiler"), "x");
    EXPECT_EQ(fakes().env("compile", 1)["TEMP"], my_temp);
    // A folder that already exists is no error and adds no line to the log.
    EXPECT_EQ(log_lines(), std::vector<std::string>{start_line});
}

// A name that is already taken by a plain file does not stop the job: the compiler is called and
// receives that path as its temporary folder.
TEST_F(compile_command_test, file_named_nuitka_temp_is_left_alone_and_passed_on) {
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    const std::string my_temp = native_join(project(), "nuitka_temp");
    write_file(my_temp, "not a folder");
    fakes().set("compile.exit", "1");

    ASSERT_TRUE(run_job(window, script));
    ASSERT_EQ(fakes().calls("compile"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(fs_path(my_temp)));
    EXPECT_EQ(read_file(my_temp), "not a folder");
    auto env = fakes().env("compile", 0);
    EXPECT_EQ(env["TEMP"], my_temp);
    EXPECT_EQ(env["TMP"], my_temp);
    EXPECT_EQ(log_lines(), std::vector<std::string>{start_line});
}

TEST_F(compile_command_test, temp_folder_that_cannot_be_made_is_the_jobs_only_line) {
    if (windows_host()) GTEST_SKIP() << "needs a dangling link, which MinGW's std::filesystem cannot make";
    Quillmarch& window = open_window();
    const std::string script = make_script(project() + "/app.py");
    // A link into a missing folder: nothing exists there, yet the name is taken.
    const std::string my_temp = project() + "/nuitka_temp";
    std::filesystem::create_symlink(project() + "/missing/deeper", my_temp);
    // Taken before the first job, as the button's text differs from the built one after it.
    const auto built = widget_options(tcl(), ".run");

    ASSERT_TRUE(run_job(window, script));
    const auto lines = log_lines();
    // The start line is missing because the folder is made before that line is logged; the job
    // ends at the failure, without a compiler call.
    ASSERT_EQ(lines.size(), 1u);
    // Finding the prefix at position 0 means the line starts with it. What follows is the system's
    // wording, so it only has to be non-empty.
    EXPECT_EQ(lines[0].rfind(error_prefix, 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), error_prefix.size());
    EXPECT_EQ(fakes().calls("compile"), 0);
    EXPECT_FALSE(file_exists(project() + "/missing"));
    EXPECT_TRUE(std::filesystem::is_symlink(my_temp));
    EXPECT_TRUE(message_boxes.empty());

    auto restored = widget_options(tcl(), ".run");
    EXPECT_EQ(restored["-text"], restored_text);
    // The text is checked by itself and then set back, so that the comparison covers the remaining
    // options.
    restored["-text"] = built.at("-text");
    EXPECT_EQ(restored, built);

    // This removes the link itself. The next job then runs normally, which shows that the failed
    // one left nothing behind that blocks it.
    std::filesystem::remove(my_temp);
    fakes().set("compile.exit", "1");
    ASSERT_TRUE(run_job(window, script));
    EXPECT_EQ(fakes().calls("compile"), 1);
    EXPECT_EQ(log_lines(), std::vector<std::string>{start_line});
}

TEST_F(compile_command_test, unusual_characters_pass_through_unchanged) {
    // Windows file names hold no double quote, and a backslash separates.
    const std::string odd = windows_host() ? "we ird 'a' [exec touch pwned] $HOME { } ; 한글 🚀"
                                           : "we ird \"q\" 'a' [exec touch pwned] $HOME { } ; back\\slash 한글 🚀";
    const std::string folder = native_join(project(), odd);
    const std::string script = make_script(folder + "/a {b [exec touch pwned].py");
    // The icon text goes into the command unopened, so it needs no real file and can hold
    // characters that a file name could not.
    const std::string icon = "/ic [exec touch pwned] $HOME {;} \\ 한.ico";
    const std::string watched = project() + "/cwd";
    std::filesystem::create_directory(fs_path(watched));
    // If some text were evaluated as a Tcl or shell command, it would create a file named pwned in
    // the current folder. An otherwise empty folder makes that visible.
    std::filesystem::current_path(fs_path(watched));
    Quillmarch& window = open_window();

    // Single braces and a lone backslash are incomplete as Tcl source, so these lines arrive
    // intact only if they are handed over as plain values.
    const std::vector<std::string> output = {odd, "[exec touch pwned]", "$HOME {", "}", "\\", "한글 🚀 ✅"};
    std::string bytes;
    for (const auto& line : output) bytes += line + "\n";
    fakes().set("compile.out", bytes);
    fakes().set("compile.exit", "1");
    set_entry_text(window.icon_entry, icon);

    ASSERT_TRUE(run_job(window, script));
    ASSERT_EQ(fakes().calls("compile"), 1);
    EXPECT_EQ(compile_command(0),
              joined(fixed_items(native_join(folder, "build_out")),
                     {"--windows-icon-from-ico=" + icon, "--windows-console-mode=disable", script}));
    EXPECT_EQ(fakes().cwd("compile", 0), folder);
    EXPECT_EQ(fakes().env("compile", 0)["TEMP"], native_join(folder, "nuitka_temp"));
    EXPECT_TRUE(std::filesystem::is_directory(fs_path(native_join(folder, "nuitka_temp"))));
    EXPECT_EQ(log_lines(), joined({start_line}, output));
    // The program's folder, the child's folder and the project folder are the places where an
    // evaluated touch could have left its file.
    for (const std::string& place : {watched, folder, project()}) EXPECT_FALSE(file_exists(place + "/pwned")) << place;
}

}  // namespace
}  // namespace quillmarch::testing
