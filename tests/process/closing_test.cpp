// Closing the window of the running program while a compile job holds it:
// the program ends at once with exit code 0, reports nothing and leaves the
// compiler running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "program_child.h"
#include "support/standins.h"
#include "x_window.h"

namespace quillmarch::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

int lines_in(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class closing_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        fakes_ = std::make_unique<standins>();
        x_ = std::make_unique<x_client>();
        copy_ = std::make_unique<program_copy>();
        cwd_ = std::make_unique<temp_folder>();
        script_ = *cwd_ / "project/app.py";
        fs::create_directories(*cwd_ / "project");
        write_file(script_, "print(1)\n");
        // On X11 tk_getOpenFile is ::tk::dialog::file::, autoloaded from
        // tkfbox.tcl of the tk folder beside the program. In this copy it
        // notes each call and chooses the script at once.
        write_file(copy_->dir() + "/tk/tkfbox.tcl",
                   "namespace eval ::tk::dialog::file {}\n"
                   "proc ::tk::dialog::file:: {args} {\n"
                   "    set calls [open $::env(QUILLMARCH_TEST_PICKS) a]\n"
                   "    puts $calls picked\n"
                   "    close $calls\n"
                   "    return $::env(QUILLMARCH_TEST_PICK)\n"
                   "}\n");
    }

    void TearDown() override {
        if (!fakes_) return;
        // Held stand-ins poll for these; let them end before their folder goes.
        fakes_->set("compile.release", "");
        wait_until([&] {
            for (int n = 0; n < fakes_->calls("compile"); ++n)
                if (!fakes_->finished("compile", n)) return false;
            return true;
        }, 5s);
    }

    standins& fakes() { return *fakes_; }
    x_client& x() { return *x_; }
    std::string in_cwd(const std::string& name) const { return *cwd_ / name; }
    int picks() const { return lines_in(read_file(in_cwd("picks.txt"))); }

    std::unique_ptr<program_child> start_program() {
        auto child = std::make_unique<program_child>(child_options{
            .program = copy_->program(),
            .cwd = cwd_->path(),
            .environment = {{"QUILLMARCH_TEST_PICK", script_}, {"QUILLMARCH_TEST_PICKS", in_cwd("picks.txt")}},
            .stderr_path = in_cwd("stderr.txt"),
        });
        wait_until([&] { return !child->running() || (window_ = x().find_main_window(child->pid())); }, 30s);
        return child;
    }

    // A widget of the window found by the layout: "." holds seven sections
    // top to bottom, the selection box (1) and the start button (5) among
    // them; in the box's grid the script's browse button is the upper widget
    // of the right column. Widgets are shown a moment after the window.
    std::optional<x_window_id> find_widget(bool browse_button) {
        auto dot = x().children(*window_);
        if (dot.size() != 1) return std::nullopt;
        auto sections = x().children(dot[0].id);
        if (sections.size() != 7) return std::nullopt;
        std::sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        if (!browse_button) return sections[5].id;
        auto widgets = x().children(sections[1].id);
        if (widgets.size() != 6) return std::nullopt;
        std::sort(widgets.begin(), widgets.end(), [](const auto& a, const auto& b) {
            return a.x != b.x ? a.x > b.x : a.y < b.y;
        });
        return widgets[0].id;
    }

    bool click(bool browse_button) {
        std::optional<x_window_id> widget;
        if (!wait_until([&] { return (widget = find_widget(browse_button)).has_value(); }, 10s)) return false;
        x().click(*widget);
        return true;
    }

    // Picks the script with the browse button, then presses the start button.
    ::testing::AssertionResult start_job() {
        const int before = picks();
        if (!click(true)) return ::testing::AssertionFailure() << "no browse button";
        if (!wait_until([&] { return picks() == before + 1; }, 10s))
            return ::testing::AssertionFailure() << "the browse button was not served";
        if (!click(false)) return ::testing::AssertionFailure() << "no start button";
        if (!wait_until([&] { return fakes().calls("compile") == 1; }, 10s))
            return ::testing::AssertionFailure() << "no compiler started";
        return ::testing::AssertionSuccess();
    }

    // Closes the window; the program must be gone within a moment, with
    // exit code 0 and no report of any kind.
    void expect_closed_at_once(program_child& child) {
        auto closed_at = std::chrono::steady_clock::now();
        x().request_close(*window_);
        EXPECT_EQ(child.wait_for_exit(3s), std::optional<int>(0));
        EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 3s);
        EXPECT_EQ(read_file(in_cwd("error_log.txt")), "");
        EXPECT_EQ(read_file(in_cwd("stderr.txt")), "");
    }

    std::optional<x_window_id> window_;

private:
    std::unique_ptr<standins> fakes_;
    std::unique_ptr<x_client> x_;
    std::unique_ptr<program_copy> copy_;
    std::unique_ptr<temp_folder> cwd_;
    std::string script_;
};

TEST_F(closing_test, closing_while_the_compiler_never_ends_exits_0_and_leaves_it_running) {
    fakes().set("compile.hold", "");
    auto child = start_program();
    ASSERT_TRUE(window_) << "no window; exit " << child->wait_for_exit(0ms).value_or(999);
    ASSERT_TRUE(start_job());

    // The job runs on and the window is served meanwhile.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fakes().finished("compile", 0));
    ASSERT_TRUE(click(true));
    EXPECT_TRUE(wait_until([&] { return picks() == 2; }, 10s));

    expect_closed_at_once(*child);
    // Not stopped with the program: released, the compiler runs to its end.
    EXPECT_FALSE(fakes().finished("compile", 0));
    fakes().set("compile.release", "");
    EXPECT_TRUE(wait_until([&] { return fakes().finished("compile", 0); }, 10s));
}

TEST_F(closing_test, closing_while_the_success_box_is_open_exits_0) {
    fakes().set("compile.make_output_dir", "");
    auto child = start_program();
    ASSERT_TRUE(window_) << "no window; exit " << child->wait_for_exit(0ms).value_or(999);
    ASSERT_TRUE(start_job());

    // The box is a second top-level window of the program, shown after the
    // output folder went to the opener.
    ASSERT_TRUE(wait_until([&] { return x().top_level_windows(child->pid()).size() == 2; }, 20s));
    EXPECT_EQ(fakes().calls("xdg-open"), 1);
    EXPECT_TRUE(fakes().finished("compile", 0));
    EXPECT_TRUE(child->running());

    expect_closed_at_once(*child);
}

}  // namespace
}  // namespace quillmarch::testing
