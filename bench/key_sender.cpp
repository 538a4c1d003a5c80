// key_sender WINDOW INTERVAL_MS
// Presses "a" into WINDOW every INTERVAL_MS until its standard input ends,
// then prints the wall-clock microsecond at which each press was sent, one
// a line. The receiver stamps the same clock when it has handled a press;
// presses arrive in the order sent, so the n-th stamps belong together.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/figures.h"
#include "bench/support/key_source.h"

int main(int argc, char** argv) {
    using namespace quillmarch::bench;
    if (argc != 3) {
        std::fprintf(stderr, "usage: key_sender WINDOW INTERVAL_MS\n");
        return 2;
    }
    key_source keys(argv[1]);
    const auto interval = std::chrono::milliseconds(std::stol(argv[2]));

    std::atomic<bool> stop{false};
    std::vector<std::int64_t> sent;
    std::thread sender([&] {
        auto next = steady::now();
        while (!stop) {
            sent.push_back(wall_us());
            keys.press();
            // A late wake-up shifts the beat instead of sending a burst.
            next = std::max(next + interval, steady::now());
            std::this_thread::sleep_until(next);
        }
    });
    std::string ignored;
    while (std::getline(std::cin, ignored)) {}
    stop = true;
    sender.join();
    for (std::int64_t stamp : sent) std::printf("%lld\n", static_cast<long long>(stamp));
    return 0;
}
