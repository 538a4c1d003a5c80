// Clocks, order statistics and the "name value" lines every bench program prints.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmarch::bench {

using steady = std::chrono::steady_clock;

double elapsed_ms(steady::time_point from, steady::time_point to = steady::now());

// Wall-clock microseconds: the one clock a separate process (and Tcl's
// `clock microseconds`) can stamp comparably.
std::int64_t wall_us();

// Nearest-rank percentile; 0 for no samples.
double percentile(std::vector<double> samples, double p);
double median(std::vector<double> samples);

// One result line: the name, a blank, the value. Flushed at once so a crash
// keeps what came before.
void print_figure(std::string_view name, double value);
void print_figure(std::string_view name, std::string_view value);

// A sample series as name_p50, name_p99, name_max and name_count.
void print_distribution(std::string_view name, const std::vector<double>& samples);

// Command-line options of the form --name value.
class options {
public:
    options(int argc, char** argv, int first);
    long number(std::string_view name, long fallback) const;
    std::string text(std::string_view name, std::string_view fallback = {}) const;

private:
    std::vector<std::string> words_;
};

}  // namespace quillmarch::bench
