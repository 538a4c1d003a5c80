// What the start-up window tests share: reads of widget options and
// placement, log appends from worker threads, captured process streams and
// the program's error log.
#pragma once

#include <tcl.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/program_streams.h"
#include "support/gui_fixture.h"
#include "support/test_platform.h"

namespace quillmarch::testing {

inline const std::string install_log_line = "🔍 Nuitka 설치 중...";

// A worker still waiting in log() when the test gave up on it.
struct log_did_not_return : std::runtime_error {
    log_did_not_return() : std::runtime_error("log() did not return") {}
};

// The options of a widget whose value differs from the class default.
inline std::map<std::string, std::string> changed_options(const tk::interpreter& tcl, const std::string& widget) {
    std::map<std::string, std::string> options;
    for (const std::string& entry : tcl_list(tcl, tcl.call_text({widget, "configure"}))) {
        std::vector<std::string> fields = tcl_list(tcl, entry);
        if (fields.size() == 5 && fields[3] != fields[4]) options[fields[0]] = fields[4];
    }
    return options;
}

// `pack info` or `grid info` of a widget as option -> value.
inline std::map<std::string, std::string> placement(const tk::interpreter& tcl, const std::string& manager,
                                                    const std::string& widget) {
    std::vector<std::string> items = tcl_list(tcl, tcl.call_text({manager, "info", widget}));
    std::map<std::string, std::string> info;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) info[items[i]] = items[i + 1];
    return info;
}

// Sends a process-level stream (1 or 2) into a file until text() is called,
// so children that inherit it write there too.
class captured_stream {
public:
    captured_stream(int fd, const std::string& file)
        : fd_(fd), file_(file), saved_(redirect_standard_stream(fd, file)) {}
    ~captured_stream() { restore(); }
    captured_stream(const captured_stream&) = delete;
    captured_stream& operator=(const captured_stream&) = delete;

    // Gives the stream back and returns what reached it.
    std::string text() {
        restore();
        return read_file(file_);
    }

private:
    void restore() {
        if (restored_) return;
        restore_standard_stream(fd_, saved_);
        restored_ = true;
    }

    int fd_;
    std::string file_;
    std::intptr_t saved_;
    bool restored_ = false;
};

class window_test : public gui_test {
protected:
    // Appends the texts from a worker thread, one after the other, while this
    // (the UI) thread serves events; returns once log() has returned for the
    // last one, without serving further events.
    void log_from_worker(Quillmarch& window, const std::vector<std::string>& texts) {
        std::atomic<bool> done{false};
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                for (const std::string& text : texts) window.log(text);
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
        bool finished = pump_until([&] { return done.load(); });
        if (!finished) {
            // A worker stuck in log() cannot be joined; the process ends with the test.
            worker.detach();
            throw log_did_not_return();
        }
        worker.join();
        if (failure) std::rethrow_exception(failure);
    }

    // Waits until the start-up check has run its version query to the end.
    bool wait_for_version_query() {
        return pump_until([&] { return fakes().calls("version") >= 1 && fakes().finished("version", 0); });
    }

    // Makes a folder of this test's own the working folder and sends the
    // program's streams into its log files, as start-up does; returns the
    // path of the error log.
    std::string redirect_program_streams_into_test_folder() {
        const std::string folder = fakes().dir() + "/run";
        std::filesystem::create_directory(fs_path(folder));
        std::filesystem::current_path(fs_path(folder));
        redirect_program_streams();
        return folder + "/error_log.txt";
    }
};

}  // namespace quillmarch::testing
