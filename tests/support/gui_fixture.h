// A real Quillmarch window on a real Tk interpreter, on this test's thread,
// with the toolkit's dialogs replaced by recording stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/quillmarch.h"
#include "support/standins.h"

namespace quillmarch::testing {

// The elements of a Tcl list.
std::vector<std::string> tcl_list(const tk::interpreter& tcl, const std::string& text);

class gui_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (as start-up does) and keeps it for the process's life.
    Quillmarch& open_window();

    // Serves events until the condition holds; false on time-out.
    bool pump_until(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void pump_for(std::chrono::milliseconds duration);
    // Like pump_until, but waits inside the event loop, so each operation a
    // worker hands over is served the moment it arrives: for long jobs.
    bool serve_until(const std::function<bool()>& condition,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

    const tk::interpreter& tcl() const { return *tcl_; }
    std::string log_text() const;             // the whole pane, its final newline dropped
    std::vector<std::string> log_lines() const;
    std::string cget(const std::string& widget, const std::string& option) const;
    std::string entry_text(const tk_widget& entry) const;
    void set_entry_text(const tk_widget& entry, const std::string& value) const;
    void press(const std::string& widget) const;  // invokes the button's command

    // Waits for the compile job to end (the flag clear and the button normal).
    bool wait_for_job_end(Quillmarch& window);
    bool serve_until_job_end(Quillmarch& window, std::chrono::milliseconds timeout);

    standins& fakes() { return *standins_; }

    // Dialog stand-ins. Each message box is recorded as its -option/value
    // pairs; while it is "open", on_message_box runs (the job is held there).
    struct message_box {
        std::string icon, type, title, message, parent;
    };
    std::vector<message_box> message_boxes;
    std::function<void(const message_box&)> on_message_box;
    std::deque<std::string> open_file_answers;   // an empty text cancels
    std::vector<std::vector<std::string>> open_file_calls;

private:
    void install_dialog_standins();

    std::unique_ptr<standins> standins_;
    std::unique_ptr<tk::interpreter> tcl_;
    std::string saved_cwd_;
};

}  // namespace quillmarch::testing
