// The two browse buttons: the dialog they open and where the chosen path goes.
#include "support/compile_job_fixture.h"

namespace quillmarch::testing {
namespace {

using pickers_test = compile_job_test;

const std::string script_browse = ".selection.script_browse";
const std::string icon_browse = ".selection.icon_browse";

TEST_F(pickers_test, each_dialog_offers_exactly_one_file_type) {
    open_window();
    press(script_browse);
    press(icon_browse);
    // Stops the test here on a wrong count, because the loop below indexes both recorded calls.
    ASSERT_EQ(open_file_calls.size(), 2u);

    const std::pair<const char*, const char*> expected[] = {{"Python Files", "*.py"}, {"Icon Files", "*.ico"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].first);
        const auto& call = open_file_calls[i];
        // Exactly one option and its value: any further option passed to the dialog fails here.
        ASSERT_EQ(call.size(), 2u);
        EXPECT_EQ(call[0], "-filetypes");
        // The value is a list of types, each itself a list of label and pattern, so it is split
        // twice: {{{Python Files} *.py}} gives one type, which then gives "Python Files" and
        // "*.py".
        const auto types = tcl_list(tcl(), call[1]);
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(tcl_list(tcl(), types[0]),
                  (std::vector<std::string>{expected[i].first, expected[i].second}));
    }
}

TEST_F(pickers_test, cancelling_keeps_what_the_fields_hold) {
    Quillmarch& window = open_window();
    // The blanks at the ends make trimming visible, as well as clearing.
    set_entry_text(window.file_path_entry, " typed by hand.py ");
    set_entry_text(window.icon_entry, "typed.ico ");
    open_file_answers = {"", ""};
    press(script_browse);
    press(icon_browse);
    ASSERT_EQ(open_file_calls.size(), 2u);
    EXPECT_EQ(entry_text(window.file_path_entry), " typed by hand.py ");
    EXPECT_EQ(tcl_variable(window.icon_path), "typed.ico ");
}

TEST_F(pickers_test, chosen_path_replaces_its_field_whole_and_leaves_the_other) {
    Quillmarch& window = open_window();
    // Blanks, non-ASCII text and Tcl's special characters must all arrive unchanged. If the path
    // with brackets were evaluated as Tcl, its exec would create the file looked for at the end.
    const std::vector<std::string> chosen = {
        "/work/app.py",
        "/my projects/a b.py",
        "/작업 폴더/스크립트 🚀.py",
        " /blank at both ends.py ",
        "/odd/[exec touch pwned] $HOME {;} \"q\" \\.py",
        "/any/ending.txt",
    };
    // Follows what the icon field should hold: the typed text in the first round, then the path
    // picked in the round before.
    std::string icon_before = "typed.ico";
    set_entry_text(window.icon_entry, icon_before);
    for (const std::string& path : chosen) {
        SCOPED_TRACE("[" + path + "]");
        // Longer than each chosen path, so a field that was only partly overwritten would show a
        // leftover tail.
        set_entry_text(window.file_path_entry, "earlier text that is much longer than the chosen path");
        open_file_answers = {path};
        press(script_browse);
        EXPECT_EQ(entry_text(window.file_path_entry), path);
        EXPECT_EQ(tcl_variable(window.icon_path), icon_before);

        open_file_answers = {path};
        press(icon_browse);
        EXPECT_EQ(tcl_variable(window.icon_path), path);
        // The variable and the entry are read separately, so a pick that reaches just one of them
        // fails.
        EXPECT_EQ(entry_text(window.icon_entry), path);
        EXPECT_EQ(entry_text(window.file_path_entry), path);
        icon_before = path;
    }
    EXPECT_FALSE(file_exists("pwned"));
}

TEST_F(pickers_test, browse_buttons_work_while_a_job_runs_and_feed_the_next_one) {
    Quillmarch& window = open_window();
    const std::string first = make_script(project() + "/first.py");
    const std::string second = make_script(project() + "/second.py");
    fakes().set("compile.exit", "1");
    // Set up before the job starts, so that the first compile call is still open while the browse
    // buttons are pressed.
    held_calls hold(fakes(), "compile.");

    start_job(window, first);
    ASSERT_TRUE(wait_for_compile_call(1));
    EXPECT_EQ(cget(".run", "-state"), "disabled");
    EXPECT_EQ(cget(script_browse, "-state"), "normal");
    EXPECT_EQ(cget(icon_browse, "-state"), "normal");
    // Answers are used in the order of the presses: the script first, then the icon.
    open_file_answers = {second, "/icons/new.ico"};
    press(script_browse);
    press(icon_browse);
    EXPECT_EQ(entry_text(window.file_path_entry), second);
    EXPECT_EQ(tcl_variable(window.icon_path), "/icons/new.ico");

    hold.release();
    ASSERT_TRUE(wait_for_job_end(window));
    // The fields changed during the job, yet its compile call must still carry the script it
    // started with.
    EXPECT_EQ(fakes().argv("compile", 0).back(), first);
    EXPECT_EQ(fakes().argv("compile", 0).size(), 10u);  // no icon item

    // Pressed directly, with no path given, so the second job can only take what the browse
    // buttons left in the fields.
    press(".run");
    ASSERT_TRUE(wait_for_job_end(window));
    ASSERT_EQ(fakes().calls("compile"), 2);
    const auto argv = fakes().argv("compile", 1);
    EXPECT_EQ(argv.back(), second);
    // Checked by position: a new argument ahead of the icon item shifts this index, and changes
    // the count expected of the first call.
    EXPECT_EQ(argv[8], "--windows-icon-from-ico=/icons/new.ico");
}

}  // namespace
}  // namespace quillmarch::testing
