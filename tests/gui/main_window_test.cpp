// The main window as construction leaves it: title, size, every widget with
// its options and placement, the bound variables, the buttons' operations and
// the link label.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/platform/startup.h"
#include "app/window/settings.h"
#include "support/window_checks.h"

namespace quillmarch::testing {
namespace {

using main_window_test = window_test;

// The widgets found through the geometry managers, top to bottom; nothing
// here relies on the names the window gives its widgets.
struct found_widgets {
    std::vector<std::string> top;  // slaves of the top-level window, in packing order
    std::string box;
    // Six cells are filled; (0, 1) and (2, 1) are not looked up, because the captions in rows 0
    // and 2 use column 0 alone.
    std::map<std::pair<int, int>, std::string> cells;  // (row, column) of the labelled box
    std::string package_entry, checkbox, scrollbar, text;
};

// Walks from the top-level window down through the packed and gridded widgets. It throws as soon
// as a count differs from the expected one, so a changed layout ends in a message instead of an
// index past the end of a list.
found_widgets find_widgets(const tk::interpreter& tcl) {
    found_widgets found;
    // The order of packing fixes the indexes used throughout: 0 header, 1 labelled box, 2 entry
    // row, 3 option row, 4 link, 5 start button, 6 log frame.
    found.top = tcl_list(tcl, tcl.call_text({"pack", "slaves", "."}));
    if (found.top.size() != 7)
        throw std::runtime_error("expected 7 packed widgets, got " + std::to_string(found.top.size()));
    found.box = found.top[1];
    for (auto [row, column] : {std::pair{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}, {3, 1}}) {
        // With both -row and -column given, grid lists the widgets of that single cell, so two
        // widgets stacked in one cell are refused just like an empty cell.
        auto cell = tcl_list(tcl, tcl.call_text({"grid", "slaves", found.box, "-row", row, "-column", column}));
        if (cell.size() != 1) throw std::runtime_error("labelled box cell without one widget");
        found.cells[{row, column}] = cell[0];
    }
    // Takes the expected count along with the index, so an additional widget packed into the frame
    // is noticed.
    auto one_slave = [&](const std::string& frame, std::size_t count, std::size_t index) {
        auto slaves = tcl_list(tcl, tcl.call_text({"pack", "slaves", frame}));
        if (slaves.size() != count) throw std::runtime_error("unexpected slaves of " + frame);
        return slaves[index];
    };
    found.package_entry = one_slave(found.top[2], 1, 0);
    found.checkbox = one_slave(found.top[3], 1, 0);
    // The scroll bar comes before the text in packing order. pack hands out space in that order,
    // so the bar keeps its strip when the window gets small.
    found.scrollbar = one_slave(found.top[6], 2, 0);
    found.text = one_slave(found.top[6], 2, 1);
    return found;
}

// Builds the complete placement expected from pack: the defaults, overridden by what a table row
// names. Because the whole map is compared, an option set without being in the table fails too: a
// row giving only -pady 10 still requires -fill none and -side top.
std::map<std::string, std::string> packed(std::string in, std::map<std::string, std::string> given) {
    std::map<std::string, std::string> info = {{"-in", in},       {"-anchor", "center"}, {"-expand", "0"},
                                               {"-fill", "none"}, {"-ipadx", "0"},       {"-ipady", "0"},
                                               {"-padx", "0"},    {"-pady", "0"},        {"-side", "top"}};
    for (auto& [option, value] : given) info[option] = value;
    return info;
}

// The same for grid. There is no default for -row and -column, so each table row has to give both
// or the maps cannot be equal.
std::map<std::string, std::string> gridded(std::string in, std::map<std::string, std::string> given) {
    std::map<std::string, std::string> info = {{"-in", in},        {"-columnspan", "1"}, {"-rowspan", "1"},
                                               {"-ipadx", "0"},    {"-ipady", "0"},      {"-padx", "0"},
                                               {"-pady", "0"},     {"-sticky", ""}};
    for (auto& [option, value] : given) info[option] = value;
    return info;
}

TEST_F(main_window_test, title_and_size) {
    open_window();
    // Tk gives the window its real size while it handles pending events; before that, winfo would
    // report a width and height of 1.
    tcl().call({"update"});
    EXPECT_EQ(tcl().call_text({"wm", "title", "."}), "Quillmarch (v4.3)");
    // The geometry ends with the window's position, which may differ from one desktop to another.
    // "700x850+" is eight characters long, so the comparison stops right behind the size.
    EXPECT_EQ(tcl().call_text({"wm", "geometry", "."}).substr(0, 8), "700x850+");
    EXPECT_EQ(tcl().call_text({"winfo", "width", "."}), "700");
    EXPECT_EQ(tcl().call_text({"winfo", "height", "."}), "850");
}

TEST_F(main_window_test, every_widget_with_its_class_options_and_placement) {
    Quillmarch& window = open_window();
    const found_widgets w = find_widgets(tcl());
    const std::string& box = w.box;

    // "*": set, to the command of the operation (the buttons' test runs them).
    struct widget_row {
        std::string what, path, parent, widget_class;
        std::map<std::string, std::string> options;  // every option that differs from the default
        std::string manager;
        std::map<std::string, std::string> placement;
    };
    // The braces keep a family name with a blank as one list element; without them "Gothic" would
    // be read as the font size.
    const std::string bold12 = "{Malgun Gothic} 12 bold", bold9 = "{Malgun Gothic} 9 bold";
    // Paths come from the geometry managers, while the variable names come from the window's
    // attributes, so a row also ties an attribute to the widget it is bound to. A -pady of two
    // numbers means above and below: "0 10" leaves nothing above and 10 under the widget.
    const std::vector<widget_row> rows = {
        {"header", w.top[0], ".", "Label",
         {{"-text", "파이썬 파일을 실행 파일(EXE)로 변환합니다."}, {"-font", bold12}, {"-foreground", "#2c3e50"}},
         "pack", packed(".", {{"-pady", "10"}})},
        {"labelled box", box, ".", "Labelframe",
         {{"-text", " 1. 대상 파일 및 리소스 설정 "}, {"-padx", "10"}, {"-pady", "10"}},
         "pack", packed(".", {{"-padx", "20"}, {"-pady", "5"}, {"-fill", "x"}})},
        {"script caption", w.cells.at({0, 0}), box, "Label", {{"-text", "변환할 파이썬 파일:"}, {"-font", bold9}},
         "grid", gridded(box, {{"-row", "0"}, {"-column", "0"}, {"-sticky", "w"}})},
        {"script entry", w.cells.at({1, 0}), box, "Entry", {{"-font", "Consolas 10"}},
         "grid", gridded(box, {{"-row", "1"}, {"-column", "0"}, {"-sticky", "ew"}, {"-pady", "0 10"}})},
        {"script browse button", w.cells.at({1, 1}), box, "Button",
         {{"-text", "파일 찾기"}, {"-command", "*"}, {"-width", "10"}},
         "grid", gridded(box, {{"-row", "1"}, {"-column", "1"}, {"-padx", "5"}, {"-pady", "0 10"}})},
        {"icon caption", w.cells.at({2, 0}), box, "Label", {{"-text", "프로그램 아이콘 (.ico):"}, {"-font", bold9}},
         "grid", gridded(box, {{"-row", "2"}, {"-column", "0"}, {"-sticky", "w"}})},
        {"icon entry", w.cells.at({3, 0}), box, "Entry",
         {{"-textvariable", window.icon_path.name}, {"-font", "Consolas 10"}},
         "grid", gridded(box, {{"-row", "3"}, {"-column", "0"}, {"-sticky", "ew"}})},
        {"icon browse button", w.cells.at({3, 1}), box, "Button",
         {{"-text", "아이콘 찾기"}, {"-command", "*"}, {"-width", "10"}},
         "grid", gridded(box, {{"-row", "3"}, {"-column", "1"}, {"-padx", "5"}})},
        {"entry row", w.top[2], ".", "Frame", {},
         "pack", packed(".", {{"-padx", "20"}, {"-pady", "10"}, {"-fill", "x"}})},
        {"prefilled entry", w.package_entry, w.top[2], "Entry", {{"-font", "Consolas 10"}},
         "pack", packed(w.top[2], {{"-fill", "x"}, {"-pady", "5"}})},
        {"option row", w.top[3], ".", "Frame", {},
         "pack", packed(".", {{"-padx", "20"}, {"-pady", "5"}, {"-fill", "x"}})},
        {"console checkbox", w.checkbox, w.top[3], "Checkbutton",
         {{"-text", "실행 시 검은 창(Console) 표시"}, {"-variable", window.show_console.name}},
         "pack", packed(w.top[3], {{"-side", "left"}})},
        {"link label", w.top[4], ".", "Label",
         {{"-text", std::string("제작자 블로그: ") + settings::author_site_host},
          {"-font", "{Malgun Gothic} 9 underline"}, {"-foreground", "blue"}, {"-cursor", "hand2"}},
         "pack", packed(".", {{"-pady", "10 0"}})},
        {"start button", w.top[5], ".", "Button",
         {{"-text", "EXE 변환 시작 (LTO 충돌 방지 모드)"}, {"-command", "*"}, {"-background", "#27ae60"},
          {"-foreground", "white"}, {"-height", "2"}, {"-font", "{Malgun Gothic} 11 bold"}, {"-cursor", "hand2"}},
         "pack", packed(".", {{"-pady", "10"}, {"-padx", "20"}, {"-fill", "x"}})},
        {"log frame", w.top[6], ".", "Frame", {},
         "pack", packed(".", {{"-pady", "5"}, {"-padx", "20"}, {"-fill", "both"}, {"-expand", "1"}})},
        {"log scroll bar", w.scrollbar, w.top[6], "Scrollbar", {{"-command", w.text + " yview"}},
         "pack", packed(w.top[6], {{"-side", "right"}, {"-fill", "y"}})},
        {"log text", w.text, w.top[6], "Text",
         {{"-height", "15"}, {"-background", "#1e1e1e"}, {"-foreground", "#d4d4d4"}, {"-font", "Consolas 9"},
          {"-yscrollcommand", w.scrollbar + " set"}},
         "pack", packed(w.top[6], {{"-side", "left"}, {"-fill", "both"}, {"-expand", "1"}})},
    };
    // Values that are Tcl lists compare element by element.
    auto same_value = [&](const std::string& option, const std::string& actual, const std::string& expected) {
        // The table cannot know the name of a button's command, so any name will do, but a button
        // without a command fails.
        if (expected == "*") return !actual.empty();
        // The same list can be written in several ways: {Malgun Gothic} 9 bold and "Malgun Gothic"
        // 9 bold differ as strings but have equal elements.
        if (option == "-font" || option == "-yscrollcommand" || option == "-command")
            return tcl_list(tcl(), actual) == tcl_list(tcl(), expected);
        return actual == expected;
    };
    for (const widget_row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(tcl().call_text({"winfo", "class", row.path}), row.widget_class);
        EXPECT_EQ(tcl().call_text({"winfo", "parent", row.path}), row.parent);
        std::map<std::string, std::string> options = changed_options(tcl(), row.path);
        std::vector<std::string> actual_names, expected_names;
        // Comparing the names first finds an option too many as well as one missing. Both maps are
        // sorted by key, so the order in which a row lists its options does not matter.
        for (auto& [option, value] : options) actual_names.push_back(option);
        for (auto& [option, value] : row.options) expected_names.push_back(option);
        EXPECT_EQ(actual_names, expected_names);
        for (auto& [option, value] : row.options) {
            // A missing option has already failed the comparison of names; skipping it keeps
            // operator[] from inserting an empty value and reporting it a second time.
            if (!options.count(option)) continue;
            EXPECT_TRUE(same_value(option, options[option], value))
                << option << " is '" << options[option] << "', expected '" << value << "'";
        }
        EXPECT_EQ(tcl().call_text({"winfo", "manager", row.path}), row.manager);
        EXPECT_EQ(placement(tcl(), row.manager, row.path), row.placement);
    }

    // No widget beyond the table, and the attributes name the table's widgets.
    auto children = [&](const std::string& parent) { return tcl_list(tcl(), tcl().call_text({"winfo", "children", parent})); };
    // winfo children also lists widgets that were created but never placed, which the lists from
    // pack and grid would not show.
    EXPECT_EQ(children(".").size(), 7u);
    EXPECT_EQ(children(box).size(), 6u);
    EXPECT_EQ(children(w.top[2]).size(), 1u);
    EXPECT_EQ(children(w.top[3]).size(), 1u);
    EXPECT_EQ(children(w.top[6]).size(), 2u);
    // These comparisons let the other tests use the attributes and be sure of acting on the
    // widgets that the user sees.
    EXPECT_EQ(window.file_path_entry.path, w.cells.at({1, 0}));
    EXPECT_EQ(window.icon_entry.path, w.cells.at({3, 0}));
    EXPECT_EQ(window.package_entry.path, w.package_entry);
    EXPECT_EQ(window.run_btn.path, w.top[5]);
    EXPECT_EQ(window.log_area.frame.path, w.top[6]);
    EXPECT_EQ(window.log_area.text.path, w.text);
    EXPECT_EQ(window.log_area.scrollbar.path, w.scrollbar);

    // Column 0 of the labelled box takes its extra width; nothing else does.
    EXPECT_EQ(tcl().call_text({"grid", "columnconfigure", box, 0, "-weight"}), "1");
    EXPECT_EQ(tcl().call_text({"grid", "columnconfigure", box, 1, "-weight"}), "0");
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(tcl().call_text({"grid", "rowconfigure", box, row, "-weight"}), "0") << "row " << row;
}

TEST_F(main_window_test, extra_width_goes_to_entries_and_extra_height_to_the_log) {
    open_window();
    const found_widgets w = find_widgets(tcl());
    // The sizes taken below are the starting point for the comparison, so the window must be laid
    // out first.
    tcl().call({"update"});
    auto size = [&](const std::string& widget) {
        return std::pair{std::stoi(tcl().call_text({"winfo", "width", widget})),
                         std::stoi(tcl().call_text({"winfo", "height", widget}))};
    };
    struct grows {
        std::string what, path;
        bool wider, taller;
    };
    // Of the seven packed rows only the log frame has -expand, so it takes all the extra height.
    // The start button fills its row and therefore gets wider but not taller, while the header and
    // the link do not fill and keep their size.
    const std::vector<grows> widgets = {
        {"header", w.top[0], false, false},           {"labelled box", w.box, true, false},
        {"script entry", w.cells.at({1, 0}), true, false}, {"script browse", w.cells.at({1, 1}), false, false},
        {"icon entry", w.cells.at({3, 0}), true, false},   {"icon browse", w.cells.at({3, 1}), false, false},
        {"prefilled entry", w.package_entry, true, false}, {"checkbox", w.checkbox, false, false},
        {"link", w.top[4], false, false},             {"start button", w.top[5], true, false},
        {"log frame", w.top[6], true, true},          {"log text", w.text, true, true},
    };
    std::map<std::string, std::pair<int, int>> before;
    for (const grows& g : widgets) before[g.what] = size(g.path);

    // From 700x850 this adds 200 to the width and 150 to the height. A widget that grows has to
    // take the whole difference, not a part of it.
    tcl().call({"wm", "geometry", ".", "900x1000"});
    tcl().call({"update"});
    // If the desktop does not grant this size, the differences below mean nothing, so the test
    // stops here.
    ASSERT_EQ(size("."), (std::pair{900, 1000}));
    for (const grows& g : widgets) {
        SCOPED_TRACE(g.what);
        auto [width, height] = size(g.path);
        EXPECT_EQ(width - before[g.what].first, g.wider ? 200 : 0);
        EXPECT_EQ(height - before[g.what].second, g.taller ? 150 : 0);
    }
}

TEST_F(main_window_test, variables_and_entries_as_built_and_bound_both_ways) {
    Quillmarch& window = open_window();
    EXPECT_EQ(entry_text(window.package_entry), "tkinter");
    EXPECT_EQ(entry_text(window.file_path_entry), "");
    EXPECT_FALSE(window.is_compiling);
    EXPECT_EQ(cget(window.run_btn.path, "-state"), "normal");

    // The icon entry and icon_path show one value, whichever side changes.
    EXPECT_EQ(tk::to_utf8(tcl().get_variable(window.icon_path.name).get()), "");
    EXPECT_EQ(entry_text(window.icon_entry), "");
    // The backslashes, the blank and the Korean letters must pass from the entry to the variable
    // unchanged.
    tcl().call({window.icon_entry.path, "insert", "end", "C:\\icons\\앱 아이콘.ico"});
    EXPECT_EQ(tk::to_utf8(tcl().get_variable(window.icon_path.name).get()), "C:\\icons\\앱 아이콘.ico");
    // Now the other direction. The square brackets would be a command substitution if the value
    // were ever evaluated as a script.
    tcl().set_variable(window.icon_path.name, "/tmp/other [x].ico");
    EXPECT_EQ(entry_text(window.icon_entry), "/tmp/other [x].ico");

    // The checkbox starts clear; checking it sets show_console.
    const found_widgets w = find_widgets(tcl());
    // Read as a Tcl boolean, so the test does not depend on how the cleared state is spelled.
    EXPECT_FALSE(tcl().get_boolean(tcl().get_variable(window.show_console.name)));
    // invoke toggles the checkbox just as a click does, so the second call below clears it again.
    tcl().call({w.checkbox, "invoke"});
    EXPECT_TRUE(tcl().get_boolean(tcl().get_variable(window.show_console.name)));
    tcl().call({w.checkbox, "invoke"});
    EXPECT_FALSE(tcl().get_boolean(tcl().get_variable(window.show_console.name)));
}

TEST_F(main_window_test, buttons_run_their_operations) {
    Quillmarch& window = open_window();
    const found_widgets w = find_widgets(tcl());

    // The answer has to be ready before the press, because the browse operation asks for a file
    // while it runs.
    open_file_answers = {"/work/scripts/app.py"};
    press(w.cells.at({1, 1}));
    EXPECT_EQ(entry_text(window.file_path_entry), "/work/scripts/app.py");

    open_file_answers = {"/work/icons/app.ico"};
    press(w.cells.at({3, 1}));
    EXPECT_EQ(tk::to_utf8(tcl().get_variable(window.icon_path.name).get()), "/work/icons/app.ico");
    // One dialog for each browse button; an operation that asked twice would show here.
    EXPECT_EQ(open_file_calls.size(), 2u);

    // An empty path leads to a warning box, so the button's command can be tested without a job to
    // wait for.
    set_entry_text(window.file_path_entry, "");
    press(window.run_btn.path);
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "주의");
}

TEST_F(main_window_test, each_left_press_on_the_link_opens_the_author_site_once) {
    open_window();
    const found_widgets w = find_widgets(tcl());
    const std::string link = w.top[4];
    tcl().call({"update"});

    // A press with its release, as a click gives them.
    auto click = [&](const std::string& widget, int button) {
        // The button number is put into both event names: 3 gives <ButtonPress-3> and then
        // <ButtonRelease-3>. With one digit the longer name has 17 characters, which fits the
        // buffer together with its terminator.
        for (const char* event : {"<ButtonPress-%d>", "<ButtonRelease-%d>"}) {
            char sequence[32];
            std::snprintf(sequence, sizeof sequence, event, button);
            tcl().call({"event", "generate", widget, sequence, "-x", 5, "-y", 5});
        }
    };
    // Other buttons on the link, and a left press elsewhere, open nothing.
    click(link, 3);
    click(link, 2);
    click(w.top[0], 1);
    // There is no call to wait for when none is expected, so a fixed span has to do. The opener is
    // a separate process, and one started by mistake would be recorded only after a moment.
    pump_for(std::chrono::milliseconds(400));
    EXPECT_EQ(fakes().calls("xdg-open"), 0);

    // One click after the other: the stand-in numbers its calls one at a time.
    click(link, 1);
    ASSERT_TRUE(pump_until([&] { return fakes().calls("xdg-open") == 1; }));
    click(link, 1);
    ASSERT_TRUE(pump_until([&] { return fakes().calls("xdg-open") == 2; }));
    // Reaching a count of 2 does not rule out a third call that is still starting, so the count is
    // read again after a pause.
    pump_for(std::chrono::milliseconds(400));
    // The loop reads the arguments of calls 0 and 1, so it must not run unless both were recorded.
    ASSERT_EQ(fakes().calls("xdg-open"), 2);
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(fakes().argv("xdg-open", n), std::vector<std::string>{settings::author_site_url});
}

TEST_F(main_window_test, link_handler_tells_whether_a_browser_started) {
    Quillmarch& window = open_window();
    EXPECT_TRUE(window.open_author_site());
    ASSERT_TRUE(pump_until([&] { return fakes().calls("xdg-open") == 1; }));

    // The skip stands in the middle because the first half applies to both platforms.
    if (windows_host()) GTEST_SKIP() << "the shell's handler comes from the registry, not from PATH";
    // No opener anywhere on PATH.
    fakes().remove("bin/xdg-open");
    platform::set_environment_variable("PATH", fakes().bin());
    EXPECT_FALSE(window.open_author_site());
}

TEST_F(main_window_test, no_widget_exists_before_the_search_has_returned) {
    if (windows_host()) GTEST_SKIP() << "its slow locator is a shell script";
    // A slow locator that marks its end just before it exits.
    write_file(fakes().bin() + "/which",
               "#!/bin/sh\nsleep 0.6\nprintf '%s\\n' \"$QUILLMARCH_STANDIN_DIR/bin/python3\"\n"
               ": > \"$QUILLMARCH_STANDIN_DIR/which.finished\"\n");
    // The script prints its answer after 0.6 seconds and then creates which.finished, so the
    // presence of that file tells at any moment whether the search is over.
    make_executable(fakes().bin() + "/which");

    int widgets_created = 0;
    bool search_over_at_first_widget = false;
    tcl().create_command("note_widget_creation", [&](const tk::command_arguments&) {
        // The trace fires on entry to the command, before the widget exists. Only the first
        // creation looks for the file, since no later widget can be earlier than that one.
        if (widgets_created++ == 0) search_over_at_first_widget = file_exists(fakes().dir() + "/which.finished");
        return tk::obj();
    });
    // The traces must be set before the window opens. The list also has kinds that the finished
    // window does not contain, so a widget created early and destroyed again would be noticed too.
    for (const char* command : {"label", "labelframe", "entry", "button", "frame", "checkbutton", "text",
                                "scrollbar", "canvas", "listbox", "message", "toplevel"})
        tcl().call({"trace", "add", "execution", command, "enter", "note_widget_creation"});

    auto started = std::chrono::steady_clock::now();
    Quillmarch& window = open_window();
    // The locator sleeps for 0.6 seconds, so a shorter time would mean that construction went on
    // without its answer.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(600));
    EXPECT_EQ(window.python_exe, fakes().python());
    // Tells a trace that never fired from a widget created too early; the flag alone is false in
    // both cases.
    EXPECT_GT(widgets_created, 0);
    EXPECT_TRUE(search_over_at_first_widget);
}

TEST_F(main_window_test, construction_that_fails_starts_no_check) {
    // Renaming a Tcl command to the empty string deletes it, so construction breaks off with an
    // error at the first label it tries to create.
    tcl().call({"rename", "label", ""});
    EXPECT_ANY_THROW(open_window());
    // A query started in spite of the failure would run as its own process and be recorded with
    // some delay, so the counts are read after a pause.
    pump_for(std::chrono::milliseconds(500));
    EXPECT_EQ(fakes().calls("version"), 0);
    EXPECT_EQ(fakes().calls("install"), 0);
}

}  // namespace
}  // namespace quillmarch::testing
