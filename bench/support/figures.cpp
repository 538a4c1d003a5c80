/*
 * Turns samples into printed figures and reads the command line. print_distribution passes its
 * series to percentile, which sorts its own copy, and prints each result through print_figure.
 * options keeps its words as alternating names and values, which text searches and number
 * converts.
 */
#include "bench/support/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quillmarch::bench {

double elapsed_ms(steady::time_point from, steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::int64_t wall_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // With 10 samples, p 50 gives rank 5 and p 99 gives ceil(9.9), rank 10, the largest. The clamp
    // below lifts the rank 0 of p 0 to 1, so the index cannot wrap.
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    std::size_t n = samples.size();
    // An even count takes the mean of the middle two: 1, 2, 3, 10 gives 2.5, where percentile at
    // 50 gives 2.
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

void print_figure(std::string_view name, double value) {
    // A string_view need not end in a null character, so the precision passes its length.
    std::printf("%.*s %.6g\n", static_cast<int>(name.size()), name.data(), value);
    std::fflush(stdout);
}

void print_figure(std::string_view name, std::string_view value) {
    std::printf("%.*s %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(value.size()),
                value.data());
    std::fflush(stdout);
}

void print_distribution(std::string_view name, const std::vector<double>& samples) {
    const std::string base(name);
    print_figure(base + "_p50", percentile(samples, 50));
    print_figure(base + "_p99", percentile(samples, 99));
    print_figure(base + "_max", samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()));
    print_figure(base + "_count", static_cast<double>(samples.size()));
}

options::options(int argc, char** argv, int first) : words_(argv + first, argv + argc) {
    if (words_.size() % 2) throw std::invalid_argument("options come as --name value pairs");
}

std::string options::text(std::string_view name, std::string_view fallback) const {
    // Steps over pairs, so a value is not taken for a name; the first match wins.
    for (std::size_t i = 0; i + 1 < words_.size(); i += 2)
        if (words_[i].size() == name.size() + 2 && words_[i].substr(2) == name) return words_[i + 1];
    return std::string(fallback);
}

long options::number(std::string_view name, long fallback) const {
    std::string value = text(name);
    // A missing option and an empty value both give the fallback; a value that does not start with
    // a number makes std::stol throw.
    return value.empty() ? fallback : std::stol(value);
}

}  // namespace quillmarch::bench
