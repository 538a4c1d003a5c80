// quillmarch_bench MODE [--name value ...]
// The real window on a real Tk interpreter, its UI thread running the event
// loop as the program's does, the stand-in interpreter as compiler and the
// toolkit's dialogs replaced by stand-ins that answer at once.
//   log            --lines N: one job printing N lines; lines per second from
//                  the start press to the start button given back.
//   responsiveness --lines N --key-sender PATH [--key-interval-ms MS]: the same,
//                  with a 10 ms repeating timer on the UI thread and key presses
//                  into the script entry from another process; their lateness.
//   jobs           --lines N --jobs J: resident memory across J jobs in a row.
//   child_start    --runs N: start press to the compiler's first line in the
//                  log, beside the same stand-in started from a shell.
//   handoff        --count N: the round trip of an empty window operation from
//                  a worker thread, without the window (what each log line
//                  pays besides the text widget's own work).
//   output         --lines N --path FILE: writes the compiler output the log
//                  benches use, for the bare-Tk scripts (no window).
// Prints "name value" lines (bench/support/figures.h).
#include <tcl.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/compile/path_rules.h"
#include "app/platform/file_system.h"
#include "app/platform/startup.h"
#include "app/startup.h"
#include "app/window/quillmarch.h"
#include "app/window/ui_thread.h"
#include "bench/support/child.h"
#include "bench/support/compiler_output.h"
#include "bench/support/cpu_time.h"
#include "bench/support/figures.h"
#include "support/standins.h"

namespace quillmarch::bench {
namespace {

constexpr const char* start_line = "🚀 컴파일러 최적화 모드 가동...";

// One window for the whole run, as the program has.
class session {
public:
    session()
        : tcl_(create_toolkit()), project_(fakes_.dir() + "/project"), script_(project_ + "/app.py") {
        testing::write_file(fakes_.dir() + "/compile.exit", "1");  // no success box, no folder
        platform::create_folder(project_);
        testing::write_file(script_, "print(1)\n");
        install_dialog_standins();
        window_ = new Quillmarch(tk_root{tcl_});  // never destroyed, as in the program
        pump_while([&] { return !fakes_.finished("version", 0); });
        tcl_.call({"update"});
        reset_script_entry();
    }

    Quillmarch& window() { return *window_; }
    const tk::interpreter& tcl() const { return tcl_; }
    const testing::standins& fakes() const { return fakes_; }
    const std::string& project() const { return project_; }
    const std::string& script() const { return script_; }

    void reset_script_entry() const {
        tcl_.call({window_->file_path_entry.path, "delete", 0, "end"});
        tcl_.call({window_->file_path_entry.path, "insert", 0, script_});
    }

    // The compiler's output for the next jobs; returns its size in bytes.
    std::size_t set_output_lines(long count) const {
        return write_compiler_output(fakes_.dir() + "/compile.out", count);
    }

    // Presses the start button and serves events, as the event loop does,
    // until the button is given back; the milliseconds in between.
    double run_job() {
        const std::string& button = window_->run_btn.path;
        const auto start = steady::now();
        tcl_.call({button, "invoke"});
        if (!window_->is_compiling) throw std::runtime_error("the start press was not accepted");
        do {
            Tcl_DoOneEvent(0);
        } while (window_->is_compiling || tcl_.call_text({button, "cget", "-state"}) != "normal");
        return elapsed_ms(start);
    }

    // Lines in the log pane (the text ends with a line break of its own).
    long log_lines() const {
        std::string end = tcl_.call_text({window_->log_area.text.path, "index", "end-1c"});
        return std::stol(end.substr(0, end.find('.'))) - 1;
    }

    void expect_log_lines(long compiler_lines) const {
        if (log_lines() != compiler_lines + 1)
            throw std::runtime_error("the log holds " + std::to_string(log_lines()) + " lines, not " +
                                     std::to_string(compiler_lines + 1));
    }

    void pump_while(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = steady::now() + limit;
        while (condition()) {
            if (steady::now() > deadline) throw std::runtime_error("timed out while serving events");
            if (!Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT))
                Tcl_Sleep(1);
        }
    }

private:
    void install_dialog_standins() const {
        tcl_.create_command("tk_messageBox", [](const tk::command_arguments&) { return tk::text("ok"); });
        tcl_.create_command("tk_getOpenFile", [](const tk::command_arguments&) { return tk::text(""); });
    }

    testing::standins fakes_;  // first: PATH must name the stand-ins before the window searches
    tk::interpreter tcl_;
    std::string project_;
    std::string script_;
    Quillmarch* window_ = nullptr;
};

// A timer on the UI thread that asks to run every 10 ms; how late each run is.
class timer_probe {
public:
    void start() { arm(); }
    void stop() { Tcl_DeleteTimerHandler(token_); }
    const std::vector<double>& lateness_ms() const { return lateness_ms_; }

private:
    static void fire(ClientData data) {
        auto* probe = static_cast<timer_probe*>(data);
        probe->lateness_ms_.push_back(elapsed_ms(probe->due_));
        probe->arm();
    }
    void arm() {
        due_ = steady::now() + std::chrono::milliseconds(10);
        token_ = Tcl_CreateTimerHandler(10, fire, this);
    }

    std::vector<double> lateness_ms_;
    steady::time_point due_;
    Tcl_TimerToken token_ = nullptr;
};

// Key presses into the script entry from another process; the time from
// each press being sent to the entry having handled it.
class key_probe {
public:
    key_probe(session& s, const std::string& sender, long interval_ms) : session_(s) {
        const tk::interpreter& tcl = s.tcl();
        const std::string entry = s.window().file_path_entry.path;
        tcl.call({"focus", "-force", entry});
        tcl.call({"update"});
        // A tag after the class's: the press has been handled by the entry.
        tk::obj tags = tcl.call({"bindtags", entry});
        tk::obj with_probe(Tcl_NewListObj(0, nullptr));
        int count = 0;
        Tcl_Obj** items = nullptr;
        Tcl_ListObjGetElements(nullptr, tags.get(), &count, &items);
        for (int i = 0; i < count; ++i) {
            Tcl_ListObjAppendElement(nullptr, with_probe.get(), items[i]);
            if (tk::to_utf8(items[i]) == "Entry")
                Tcl_ListObjAppendElement(nullptr, with_probe.get(), tk::text("bench_key_probe").get());
        }
        tcl.call({"bindtags", entry, with_probe});
        // The entry is emptied after each press: a text that grows by a letter
        // every 25 ms would make each later press cost more to lay out.
        tcl.create_command("bench_key_seen", [this, entry](const tk::command_arguments&) {
            received_.push_back(wall_us());
            session_.tcl().call({entry, "delete", 0, "end"});
            return tk::obj();
        });
        tcl.call({"bind", "bench_key_probe", "<KeyPress>", "bench_key_seen"});
        const std::string window_id = tcl.call_text({"winfo", "id", entry});
        sender_ = std::make_unique<child>(
            child_options{{sender, window_id, std::to_string(interval_ms)}, "", true, true});
    }

    // Stops the presses and pairs each with its handling.
    std::vector<double> finish() {
        sender_->close_input();
        std::vector<std::int64_t> sent;
        while (auto line = sender_->read_line()) sent.push_back(std::stoll(*line));
        if (sender_->wait() != 0) throw std::runtime_error("key_sender failed");
        // Presses still queued arrive one after another; it gives up once none
        // has come for 5 s.
        std::size_t seen = received_.size();
        auto deadline = steady::now() + std::chrono::seconds(5);
        session_.pump_while([&] {
            if (received_.size() != seen) {
                seen = received_.size();
                deadline = steady::now() + std::chrono::seconds(5);
            }
            return received_.size() < sent.size() && steady::now() < deadline;
        }, std::chrono::seconds(600));
        if (received_.size() < sent.size())
            throw std::runtime_error(std::to_string(received_.size()) + " of " + std::to_string(sent.size()) +
                                     " key presses reached the entry");
        std::vector<double> lateness_ms;
        for (std::size_t i = 0; i < sent.size(); ++i)
            lateness_ms.push_back(static_cast<double>(received_[i] - sent[i]) / 1000.0);
        session_.tcl().call({"bind", "bench_key_probe", "<KeyPress>", ""});
        session_.reset_script_entry();
        return lateness_ms;
    }

private:
    session& session_;
    std::unique_ptr<child> sender_;
    std::vector<std::int64_t> received_;
};

void print_log_figures(session& s, long lines, double ms) {
    s.expect_log_lines(lines);
    print_figure("lines", static_cast<double>(lines));
    print_figure("job_ms", ms);
    print_figure("lines_per_s", static_cast<double>(lines) / (ms / 1000.0));
    const std::string text = s.window().log_area.text.path;
    print_figure("text_width", std::stod(s.tcl().call_text({"winfo", "width", text})));
    print_figure("text_height", std::stod(s.tcl().call_text({"winfo", "height", text})));
    print_figure("log_top", std::stod(s.tcl().call_text({"winfo", "y", s.window().log_area.frame.path})));
    print_figure("tcl_patchlevel", s.tcl().call_text({"set", "tcl_patchLevel"}));
    print_figure("tk_patchlevel", s.tcl().call_text({"set", "tk_patchLevel"}));
}

void log_mode(session& s, const options& o) {
    const long lines = o.number("lines", 20000);
    s.set_output_lines(lines);
    print_figure("resident_kib_start", static_cast<double>(resident_kib()));
    const double ui_cpu = thread_cpu_ms(), all_cpu = process_cpu_ms();
    const double ms = s.run_job();
    const double per_line = 1000.0 / static_cast<double>(lines);
    print_figure("ui_cpu_us_per_line", (thread_cpu_ms() - ui_cpu) * per_line);
    print_figure("process_cpu_us_per_line", (process_cpu_ms() - all_cpu) * per_line);
    print_log_figures(s, lines, ms);
    s.tcl().call({"update"});
    print_figure("resident_kib", static_cast<double>(resident_kib()));
}

void responsiveness_mode(session& s, const options& o) {
    const long lines = o.number("lines", 200000);
    s.set_output_lines(lines);
    key_probe keys(s, o.text("key-sender"), o.number("key-interval-ms", 25));
    timer_probe timer;
    timer.start();
    const double ms = s.run_job();
    timer.stop();
    std::vector<double> key_lateness = keys.finish();
    print_log_figures(s, lines, ms);
    print_distribution("timer_late_ms", timer.lateness_ms());
    print_distribution("key_late_ms", key_lateness);
}

void jobs_mode(session& s, const options& o) {
    const long lines = o.number("lines", 20000), jobs = o.number("jobs", 50);
    const std::size_t bytes = s.set_output_lines(lines) + std::string(start_line).size() + 1;
    print_figure("resident_kib_start", static_cast<double>(resident_kib()));
    std::vector<double> resident;
    for (long job = 0; job < jobs; ++job) {
        s.run_job();
        s.expect_log_lines(lines);
        s.tcl().call({"update"});
        resident.push_back(static_cast<double>(resident_kib()));
        print_figure("resident_kib_job_" + std::to_string(job + 1), resident.back());
    }
    print_figure("jobs", static_cast<double>(jobs));
    print_figure("log_text_kib", static_cast<double>(bytes) / 1024.0);
    print_figure("resident_kib_first", resident.front());
    print_figure("resident_kib_last", resident.back());
    print_figure("resident_kib_max", percentile(resident, 100));
    print_figure("growth_kib", resident.back() - resident.front());
}

// Stamps the moment the pane receives its n-th inserted text, from inside the
// operation that inserts it (an execution trace on the text widget).
class insert_watch {
public:
    insert_watch(session& s, int n) : session_(s), wanted_(n) {
        s.tcl().create_command("bench_log_changed", [this](const tk::command_arguments& arguments) {
            int count = 0;
            Tcl_Obj** words = nullptr;
            if (!arguments.empty() &&
                Tcl_ListObjGetElements(nullptr, arguments[0], &count, &words) == TCL_OK && count > 1 &&
                tk::to_utf8(words[1]) == "insert" && ++seen_ == wanted_)
                at_ = steady::now();
            return tk::obj();
        });
        s.tcl().call({"trace", "add", "execution", s.window().log_area.text.path, "leave", "bench_log_changed"});
    }
    ~insert_watch() {
        session_.tcl().call({"trace", "remove", "execution", session_.window().log_area.text.path, "leave",
                             "bench_log_changed"});
    }
    steady::time_point at() const { return at_; }
    bool seen() const { return seen_ >= wanted_; }

private:
    session& session_;
    int wanted_;
    int seen_ = 0;
    steady::time_point at_;
};

void child_start_mode(session& s, const options& o) {
    const long runs = o.number("runs", 11);
    testing::write_file(s.fakes().dir() + "/compile.out", "first line of the compiler\n");
    const std::vector<std::string> command = {s.fakes().python(), "-m", "nuitka", "--standalone", s.script()};
    std::vector<double> window_ms, shell_ms;
    for (long run = 0; run <= runs; ++run) {  // run 0 warms the caches
        double first_line_ms = 0;
        {
            insert_watch second_insert(s, 2);  // the start line, then the compiler's first
            const auto start = steady::now();
            s.run_job();
            if (!second_insert.seen()) throw std::runtime_error("the compiler's line never reached the log");
            first_line_ms = elapsed_ms(start, second_insert.at());
        }
        s.expect_log_lines(1);

        const auto shell_start = steady::now();
        child shell({through_shell(command), s.project(), false, true});
        if (!shell.read_line()) throw std::runtime_error("the stand-in printed nothing");
        const double shell_first_ms = elapsed_ms(shell_start);
        shell.read_rest();
        shell.wait();
        if (run == 0) continue;
        window_ms.push_back(first_line_ms);
        shell_ms.push_back(shell_first_ms);
    }
    print_figure("runs", static_cast<double>(runs));
    print_figure("window_first_line_ms", median(window_ms));
    print_figure("shell_first_line_ms", median(shell_ms));
}

void handoff_mode(const tk::interpreter& tcl, const options& o) {
    const long count = o.number("count", 20000);
    // The loop has run once before any worker hands something over, as in the
    // program: Tcl makes its event queue's lock when the loop first needs it.
    tcl.call({"update"});
    ui_thread ui;
    bool done = false;
    const auto start = steady::now();
    std::thread worker([&] {
        for (long i = 0; i < count; ++i) ui.run([] {});
        ui.run([&] { done = true; });
    });
    while (!done) Tcl_DoOneEvent(0);
    const double ms = elapsed_ms(start);
    worker.join();
    print_figure("handoffs", static_cast<double>(count));
    print_figure("handoff_us", ms * 1000.0 / static_cast<double>(count));
}

int run(int argc, char** argv) {
    if (argc < 2) throw std::invalid_argument("usage: quillmarch_bench MODE [--name value ...]");
    const std::string mode = argv[1];
    const options o(argc, argv, 2);
    if (mode == "output") {
        write_compiler_output(o.text("path"), o.number("lines", 20000));
        return 0;
    }
    if (mode == "handoff") {
        // The display among the event sources, as in the program.
        handoff_mode(tk::interpreter(create_toolkit()), o);
        return 0;
    }
    session s;
    if (mode == "log") log_mode(s, o);
    else if (mode == "responsiveness") responsiveness_mode(s, o);
    else if (mode == "jobs") jobs_mode(s, o);
    else if (mode == "child_start") child_start_mode(s, o);
    else throw std::invalid_argument("unknown mode " + mode);
    return 0;
}

}  // namespace
}  // namespace quillmarch::bench

int main(int argc, char** argv) {
    using namespace quillmarch;
    const std::string folder = platform::program_folder();
    platform::set_environment_variable("TCL_LIBRARY", join_path(folder, "tcl", platform::native_path_style()));
    platform::set_environment_variable("TK_LIBRARY", join_path(folder, "tk", platform::native_path_style()));
    Tcl_FindExecutable(argv[0]);
    int code = 0;
    try {
        code = bench::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmarch_bench: %s\n", error.what());
        code = 1;
    }
    // Worker threads may still be parked on a window operation.
    platform::end_process(code);
}
