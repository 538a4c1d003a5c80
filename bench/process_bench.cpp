// process_bench [--runs N] [--settle-ms MS] [--title TITLE] --program NAME COMMAND... [--program ...]
// Starts each program in turn, RUNS times (after one run that warms the
// caches), and measures the time from exec to its window titled TITLE being
// mapped, then its resident memory SETTLE_MS later. The programs run with the
// tests' stand-in interpreter on PATH and a folder of their own as working
// folder. Prints NAME_map_ms (median), NAME_map_ms_min, NAME_map_ms_max and
// NAME_resident_kib (median).
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child.h"
#include "bench/support/figures.h"
#include "bench/support/window_watch.h"
#include "support/standins.h"

namespace {

using namespace quillmarch::bench;

struct program {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> map_ms;
    std::vector<double> resident_kib;
};

}  // namespace

int main(int argc, char** argv) try {
    long runs = 9, settle_ms = 500;
    std::string title = "Quillmarch (v4.3)";
    std::vector<program> programs;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--program" && i + 1 < argc) programs.push_back({argv[++i], {}, {}, {}});
        else if (!programs.empty()) programs.back().command.push_back(word);
        else if (word == "--runs" && i + 1 < argc) runs = std::stol(argv[++i]);
        else if (word == "--settle-ms" && i + 1 < argc) settle_ms = std::stol(argv[++i]);
        else if (word == "--title" && i + 1 < argc) title = argv[++i];
        else throw std::invalid_argument("unknown argument " + word);
    }
    if (programs.empty()) throw std::invalid_argument("no --program given");

    quillmarch::testing::standins fakes;
    window_watch watch;
    for (long run = 0; run <= runs; ++run) {
        for (program& p : programs) {
            watch.forget();
            const auto start = steady::now();
            child process({p.command, fakes.dir(), false, false});
            if (!watch.wait_for_mapped(title, start + std::chrono::seconds(30)))
                throw std::runtime_error(p.name + ": no window \"" + title + "\" within 30 s");
            const double map_ms = elapsed_ms(start);
            std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
            const long kib = resident_kib(process);
            process.terminate();
            if (run == 0) continue;  // the warm-up
            p.map_ms.push_back(map_ms);
            p.resident_kib.push_back(static_cast<double>(kib));
        }
    }
    for (const program& p : programs) {
        print_figure(p.name + "_map_ms", median(p.map_ms));
        print_figure(p.name + "_map_ms_min", percentile(p.map_ms, 0));
        print_figure(p.name + "_map_ms_max", percentile(p.map_ms, 100));
        print_figure(p.name + "_resident_kib", median(p.resident_kib));
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "process_bench: %s\n", error.what());
    return 1;
}
