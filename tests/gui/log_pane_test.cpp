// The log pane as the workers append to it: whole lines in each thread's
// order, the text exactly as given, the view brought to the end.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/window_checks.h"

namespace quillmarch::testing {
namespace {

// Appends to the log pane from worker threads and compares what the pane then holds and shows.
// Each test begins with a quiet window, whose version query has already ended, so that the pane
// holds only what the test puts there. While workers log, the test thread keeps pumping events and
// joins them only after they are done, since a logging thread may be parked on a window operation
// until events are handled. The other tests leave this to a helper that logs a list of texts from
// a worker.
class log_pane_test : public window_test {
protected:
    Quillmarch& open_quiet_window() {
        Quillmarch& window = open_window();
        // The check logs nothing when the compiler answers; let it finish first.
        EXPECT_TRUE(wait_for_version_query());
        // The query's process has ended, but the check may still be dealing with its result; this
        // leaves it a moment.
        pump_for(std::chrono::milliseconds(50));
        return window;
    }

    // yview without arguments gives the top and bottom of the visible part as fractions of the
    // whole text: a second value of 1 means that the end is in view, and 0 with 1 that everything
    // is.
    std::pair<double, double> view(const Quillmarch& window) {
        auto fractions = tcl_list(tcl(), tcl().call_text({window.log_area.text.path, "yview"}));
        return {std::stod(fractions.at(0)), std::stod(fractions.at(1))};
    }
};

TEST_F(log_pane_test, two_workers_at_once_each_line_whole_and_in_its_thread_order) {
    Quillmarch& window = open_quiet_window();
    constexpr int per_thread = 300;
    std::atomic<int> running{2};
    // Both workers spin on this flag until both threads exist, so their calls overlap instead of
    // the first finishing before the second starts.
    std::atomic<bool> go{false};
    auto worker = [&](std::string name) {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < per_thread; ++i) window.log(name + " line " + std::to_string(i) + " [end]");
        --running;
    };
    std::thread first(worker, "compile"), second(worker, "check");
    go = true;
    // Each worker counts itself out after its last line, so 0 means that both joins below return
    // without further events being pumped.
    ASSERT_TRUE(pump_until([&] { return running == 0; }));
    first.join();
    second.join();

    std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 2u * per_thread);
    int next_compile = 0, next_check = 0;
    // Each thread has its own counter, so any interleaving passes as long as each thread's own
    // lines ascend: compile 0, check 0, check 1, compile 1 is fine, compile 1 before compile 0 is
    // not.
    for (const std::string& line : lines) {
        if (line == "compile line " + std::to_string(next_compile) + " [end]") ++next_compile;
        else if (line == "check line " + std::to_string(next_check) + " [end]") ++next_check;
        else ADD_FAILURE() << "line out of order or broken: '" << line << "'";
    }
    EXPECT_EQ(next_compile, per_thread);
    EXPECT_EQ(next_check, per_thread);
    EXPECT_EQ(log_text().back(), '\n') << "each line ends with its own line break";
}

TEST_F(log_pane_test, text_goes_to_the_very_end_followed_by_one_line_feed) {
    struct append_case {
        std::string what;
        std::string typed;  // put into the pane by the user first
        std::vector<std::string> texts;
        std::string pane;
    };
    // A line break within a text is kept and one more is added behind it, so "ends\n" followed by
    // "next" gives "ends\n\nnext\n".
    const std::vector<append_case> cases = {
        {"empty text", "", {""}, "\n"},
        {"two lines", "", {"one", "two"}, "one\ntwo\n"},
        {"leading line break", "", {"first", "\n✅ done"}, "first\n\n✅ done\n"},
        {"trailing line break", "", {"ends\n", "next"}, "ends\n\nnext\n"},
        {"nothing trimmed or converted", "", {"  padded\t", "a\r\nb"}, "  padded\t\na\r\nb\n"},
        {"typed without a line break is continued", "typed by hand", {" + appended", "next"},
         "typed by hand + appended\nnext\n"},
        {"typed with a line break", "note\n", {"appended"}, "note\nappended\n"},
    };
    Quillmarch& window = open_quiet_window();
    const std::string text = window.log_area.text.path;
    for (const append_case& c : cases) {
        SCOPED_TRACE(c.what);
        // One window serves all the cases, so the pane is emptied before each.
        tcl().call({text, "delete", "1.0", "end"});
        tcl().call({text, "insert", "end", c.typed});
        // Neither the insertion cursor nor a selection decides where a line goes.
        tcl().call({text, "mark", "set", "insert", "1.0"});
        tcl().call({text, "tag", "add", "sel", "1.0", "end"});
        log_from_worker(window, c.texts);
        EXPECT_EQ(log_text(), c.pane);
    }
}

TEST_F(log_pane_test, script_and_markup_characters_arrive_unchanged_and_run_nothing) {
    Quillmarch& window = open_quiet_window();
    const std::string folder = fakes().dir() + "/cwd";
    std::filesystem::create_directory(fs_path(folder));
    // The touch commands below name relative files, so one that was executed would leave its file
    // in this folder.
    std::filesystem::current_path(fs_path(folder));

    const std::vector<std::string> lines = {
        "[exec touch x]",
        "[set " + window.icon_path.name + " changed]",
        "$tcl_version $env(PATH) ${x}",
        "{unbalanced brace",
        "closing } brace }",
        "back\\slash \\n \\u0041 trailing\\",
        "semi; colon; exec touch y",
        "\"double\" and 'single' quotes",
        "한국어 로그 줄: 변환 중",
        "emoji 🚀✅⚠️🔍 end",
        "tab\there and % percent %s %d",
        "]]] [[[",
    };
    log_from_worker(window, lines);
    EXPECT_EQ(log_lines(), lines);
    EXPECT_FALSE(file_exists(folder + "/x"));
    EXPECT_FALSE(file_exists(folder + "/y"));
    // Evaluating the second line would have stored "changed" in this variable; that it is still
    // empty shows the text was not run as a script.
    EXPECT_EQ(tk::to_utf8(tcl().get_variable(window.icon_path.name).get()), "");
}

TEST_F(log_pane_test, an_append_brings_the_end_back_into_view) {
    Quillmarch& window = open_quiet_window();
    const std::string text = window.log_area.text.path;
    std::vector<std::string> many;
    // Enough lines to overflow the pane; the assertion below that the view ends before 1.0
    // confirms it.
    for (int i = 0; i < 200; ++i) many.push_back("line " + std::to_string(i));
    log_from_worker(window, many);
    // Tk does part of its layout when idle, so pending work is handled before the fractions are
    // read.
    tcl().call({"update"});
    EXPECT_DOUBLE_EQ(view(window).second, 1.0);

    // The user scrolls up to read earlier lines.
    tcl().call({text, "yview", "moveto", 0});
    tcl().call({"update"});
    ASSERT_DOUBLE_EQ(view(window).first, 0.0);
    // Were the end still visible at this point, the append below could not show that it scrolls.
    ASSERT_LT(view(window).second, 1.0);

    log_from_worker(window, {"the newest line"});
    tcl().call({"update"});
    EXPECT_DOUBLE_EQ(view(window).second, 1.0);
    EXPECT_GT(view(window).first, 0.0);

    // The scroll bar follows the view.
    auto bar = tcl_list(tcl(), tcl().call_text({window.log_area.scrollbar.path, "get"}));
    // A scroll bar's get returns the fractions it was last set to, so equality with yview shows
    // that the pane passes its view on.
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_DOUBLE_EQ(std::stod(bar[0]), view(window).first);
    EXPECT_DOUBLE_EQ(std::stod(bar[1]), 1.0);
}

TEST_F(log_pane_test, a_failed_pane_operation_reaches_the_caller) {
    Quillmarch& window = open_quiet_window();
    // Destroying the widget also removes its Tcl command, so the insertion fails and the error has
    // to travel back to the thread that called log().
    tcl().call({"destroy", window.log_area.text.path});
    // The handler for log_did_not_return stands ahead of the general one, which could otherwise
    // take it and count a hang as the expected error.
    try {
        log_from_worker(window, {"no pane"});
        ADD_FAILURE() << "log() returned without an error";
    } catch (const log_did_not_return&) {
        ADD_FAILURE() << "log() did not return";
    } catch (const std::exception&) {
    }
}

}  // namespace
}  // namespace quillmarch::testing
