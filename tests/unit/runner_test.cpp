// The child process runner on real children: shell scripts run by /bin/sh.
#include "app/compile/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace quillmarch {
namespace {

using namespace std::chrono_literals;

// U+FFFD in UTF-8, expected wherever Popen meets bytes that are not valid text.
const std::string replacement = "\xEF\xBF\xBD";

// The script travels as one argument, so it needs no quoting beyond what the shell itself reads.
std::vector<std::string> sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

// Copies the environment of the test process in its own order. The cut is at the first equals
// sign, so A=b=c gives the name A and the value b=c.
environment program_environment() {
    environment env;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos) env.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    return env;
}

std::vector<std::string> read_lines(Popen& child) {
    std::vector<std::string> lines;
    // A string_view owns no text, so each line is copied to stay valid after the callback.
    child.read_lines([&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Runs the body on a thread; a body that hangs ends the test process, not
// the whole test run.
void within(std::chrono::seconds limit, const std::function<void()>& body) {
    // The worker holds its own copy of this pointer, so the flag exists as long as either thread
    // uses it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::exception_ptr failure;
    std::thread worker([&, done] {
        try {
            body();
        } catch (...) {
            // An exception that left the thread function would end the process through
            // std::terminate. It is kept here and thrown again on the calling thread after the
            // join.
            failure = std::current_exception();
        }
        *done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!*done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    if (!*done) {
        std::fprintf(stderr, "the runner did not return within the time limit\n");
        // Joining would wait for the hung body, and destroying a thread that is still joinable
        // calls std::terminate, so the process ends at once without running destructors.
        std::_Exit(1);
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

// Sends the process-level standard output and error into files while alive.
class captured_streams {
public:
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    captured_streams() : folder_(std::filesystem::temp_directory_path() / ("runner-test-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        // Text still buffered from before would otherwise be flushed into the capture files later.
        std::fflush(nullptr);
        for (int fd : {1, 2}) {
            // The duplicate keeps the original stream open under another number; index 0 holds
            // standard output, index 1 standard error.
            saved_[fd - 1] = dup(fd);
            int file = open(path(fd).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Replacing the descriptor itself, not just a C++ stream, makes children inherit the
            // file as their output.
            dup2(file, fd);
            close(file);
        }
    }
    ~captured_streams() {
        // A test may have called restore() already; the -1 entries then make this second call skip
        // both streams.
        restore();
        std::filesystem::remove_all(folder_);
    }

    // Gives the streams back; then the files hold what reached them.
    void restore() {
        // This must come before the descriptors are switched back, so that text buffered during
        // the capture still goes to the files.
        std::fflush(nullptr);
        for (int fd : {1, 2}) {
            if (saved_[fd - 1] == -1) continue;
            dup2(saved_[fd - 1], fd);
            close(saved_[fd - 1]);
            saved_[fd - 1] = -1;
        }
    }
    std::string output() const { return read_whole_file(path(1)); }
    std::string error() const { return read_whole_file(path(2)); }

private:
    std::string path(int fd) const { return (folder_ / (fd == 1 ? "out" : "err")).string(); }

    std::filesystem::path folder_;
    int saved_[2] = {-1, -1};
};

TEST(runner, check_output_gives_text_with_every_line_end_made_lf) {
    struct output_case {
        std::string script, text;
    };
    // A CR pairs only with an LF directly after it: in the second case the first CR, the CR LF and
    // the last LF make three line ends.
    const output_case cases[] = {
        {"printf 'a\\r\\nb\\rc\\n'", "a\nb\nc\n"},
        {"printf 'a\\r\\r\\n\\n'", "a\n\n\n"},
        {"printf 'no end'", "no end"},
        {"printf 'ends in cr\\r'", "ends in cr\n"},
        {"true", ""},
    };
    for (const output_case& c : cases) EXPECT_EQ(check_output(sh(c.script)), c.text) << c.script;
}

TEST(runner, check_output_leaves_standard_error_on_the_program_handle) {
    captured_streams streams;
    std::string text = check_output(sh("echo to-output; echo to-error >&2"));
    // The streams come back before the checks, so that messages of failed checks reach the real
    // output.
    streams.restore();
    EXPECT_EQ(text, "to-output\n");
    EXPECT_EQ(streams.output(), "");
    EXPECT_EQ(streams.error(), "to-error\n");
}

// The code set is read once per process, so each locale gets a fresh one.
TEST(runner, check_output_decodes_in_the_locale_code_set) {
    // In this style each death test starts the test program anew, so no earlier call in the
    // process can have read the code set already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports its result through its exit status: 0 if the decoded text is
    // equal, 1 if not.
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "C.UTF-8", 1);
            std::_Exit(check_output(sh("printf '\\355\\214\\214\\354\\235\\264\\354\\215\\254\\r\\n'")) ==
                               "파이썬\n"
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        EXPECT_EXIT(
            {
                setenv("LC_ALL", locale, 1);
                try {
                    // Octal 377 is the byte FF, which is valid in neither ASCII nor UTF-8, so both
                    // locales must refuse it. Popen, in contrast, replaces such bytes.
                    check_output(sh("printf 'a\\377b\\n'"));
                } catch (const decode_error&) {
                    // Only the expected exception leads to status 0; a normal return gives 1.
                    std::_Exit(0);
                }
                std::_Exit(1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // Bytes that are fine in UTF-8 are not text in ASCII.
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "C", 1);
            try {
                check_output(sh("printf '\\355\\225\\234\\n'"));
            } catch (const decode_error&) {
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(runner, exit_status_other_than_0_is_an_error_naming_command_and_status) {
    // The shell works out 30 + 7, so the text 37 does not occur in the command. Finding it in the
    // message therefore shows that the status is named and not merely the command repeated.
    const std::vector<std::string> command = sh("echo some output; exit $((30 + 7))");
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"check_output", [&] { check_output(command); }},
        {"run", [&] { run(command); }},
        {"check_call", [&] { check_call(sh("exit $((30 + 7))")); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const called_process_error& error) {
            EXPECT_EQ(error.status(), 37);
            EXPECT_NE(std::string(error.what()).find("37"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("exit $((30 + 7))"), std::string::npos) << error.what();
        }
    }
}

TEST(runner, program_that_cannot_start_is_a_system_error_with_the_system_code) {
    const environment env = program_environment();
    // One program is given by a path that does not exist, the other by a bare name that has to be
    // searched for; both must end in the same error.
    for (const std::string program : {"/nonexistent/quillmarch-test/python3", "quillmarch-no-such-program"}) {
        const std::vector<std::string> command = {program, "-m", "nuitka"};
        // Popen has to fail in its constructor, before any read or wait, just as the functions
        // that do everything in one call.
        const std::pair<const char*, std::function<void()>> operations[] = {
            {"check_output", [&] { check_output(command); }},
            {"run", [&] { run(command); }},
            {"check_call", [&] { check_call(command); }},
            {"Popen", [&] { Popen(command, "", env); }},
        };
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(std::string(name) + " " + program);
            try {
                operation();
                ADD_FAILURE() << "no error";
            } catch (const std::system_error& error) {
                // Comparing with std::errc goes through the portable error condition, whatever
                // category the code itself has.
                EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
                EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos) << error.what();
            }
        }
    }
}

TEST(runner, run_reads_both_streams_to_their_end_and_drops_them) {
    captured_streams streams;
    within(20s, [] {
        // Each stream carries more than a pipe usually holds (64 KiB on Linux). Reading one stream
        // to its end before the other would hang in either order: the child would block on the
        // unread one, and the final echo keeps output open until the error bytes are written. Both
        // have to be drained together.
        run(sh("head -c 300000 /dev/zero | tr '\\0' o; head -c 300000 /dev/zero | tr '\\0' e >&2; echo end"));
    });
    streams.restore();
    EXPECT_EQ(streams.output(), "");
    EXPECT_EQ(streams.error(), "");
}

TEST(runner, check_call_leaves_both_streams_to_the_program) {
    captured_streams streams;
    check_call(sh("echo to-output; echo to-error >&2"));
    streams.restore();
    EXPECT_EQ(streams.output(), "to-output\n");
    EXPECT_EQ(streams.error(), "to-error\n");
}

TEST(runner, popen_merges_error_into_output_and_keeps_the_status) {
    Popen child(sh("echo one; echo two >&2; echo three; exit 5"), "", program_environment());
    // Nothing has been read or waited for yet, so there is no status, whether or not the child is
    // still running.
    EXPECT_FALSE(child.returncode().has_value());
    // The order is certain only because both streams go to the same place in the order of writing;
    // two separate pipes would not keep it.
    EXPECT_EQ(read_lines(child), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(child.wait(), 5);
    EXPECT_EQ(child.returncode(), 5);
}

TEST(runner, popen_lines_from_utf8_as_it_arrives) {
    struct lines_case {
        const char* what;
        std::string script;
        std::vector<std::string> lines;
    };
    // The pauses make it likely that the pieces arrive in separate reads. A CR at the end of one
    // piece and an LF at the start of the next must end one line, not two. Replacement is not
    // simply one mark per byte: the invalid pair 300 257 gives two, but a character cut off after
    // two of its three bytes gives one.
    const lines_case cases[] = {
        {"lines split across writes, CR LF split too",
         "printf 'ab'; sleep 0.05; printf 'c\\nd'; sleep 0.05; printf 'e\\r'; sleep 0.05; printf '\\nf\\n'",
         {"abc", "de", "f"}},
        {"LF, CR and CR LF each end one line", "printf 'lf\\ncr\\rcrlf\\r\\n\\nlast'",
         {"lf", "cr", "crlf", "", "last"}},
        {"character split across writes", "printf '\\355\\225'; sleep 0.05; printf '\\234\\n'", {"한"}},
        {"invalid sequences replaced", "printf 'a\\377b\\n\\300\\257\\n'",
         {"a" + replacement + "b", replacement + replacement}},
        {"text ends inside a character", "printf 'x\\355\\225'", {"x" + replacement}},
        {"last line without end", "printf 'one\\ntwo'", {"one", "two"}},
        {"Korean and emoji", "printf '\\360\\237\\232\\200 \\353\\271\\214\\353\\223\\234\\n'", {"🚀 빌드"}},
        {"no output", "true", {}},
    };
    for (const lines_case& c : cases) {
        SCOPED_TRACE(c.what);
        Popen child(sh(c.script), "", program_environment());
        EXPECT_EQ(read_lines(child), c.lines);
        EXPECT_EQ(child.wait(), 0);
    }
}

TEST(runner, popen_hands_over_each_line_while_the_child_runs) {
    const std::string marker = (std::filesystem::temp_directory_path() /
                                ("runner-test-marker-" + std::to_string(getpid()))).string();
    // A leftover marker would let the child run on before its first line was delivered, and the
    // test would prove nothing.
    std::filesystem::remove(marker);
    environment env = program_environment();
    env.emplace_back("MARKER", marker);
    std::vector<std::string> lines;
    within(20s, [&] {
        // The child goes on only when the first line has reached the caller.
        Popen child(sh("echo first; while [ ! -e \"$MARKER\" ]; do sleep 0.01; done; echo second"), "", env);
        // The callback creates the file the child waits for. If lines were held back until the
        // child exits, each side would wait for the other, and within() would end the process
        // after 20 seconds.
        child.read_lines([&](std::string_view line) {
            lines.emplace_back(line);
            // The temporary stream creates the file and closes it at the end of this statement.
            std::ofstream(marker).put('x');
        });
        child.wait();
    });
    std::filesystem::remove(marker);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
}

TEST(runner, popen_runs_in_the_given_folder_with_the_given_environment_only) {
    // Symbolic links are resolved first, because pwd in the child may print the resolved path.
    const std::string folder = std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
    // ${HOME-unset} prints "unset" only if HOME does not exist at all, so the second bracket shows
    // that nothing of the test's own environment was passed on.
    Popen child(sh("pwd; echo \"[$ONLY][${HOME-unset}]\""), folder, {{"ONLY", "1"}});
    EXPECT_EQ(read_lines(child), (std::vector<std::string>{folder, "[1][unset]"}));
    EXPECT_EQ(child.wait(), 0);

    // An empty folder means the current folder of the test process.
    Popen here(sh("pwd"), "", program_environment());
    EXPECT_EQ(read_lines(here), std::vector<std::string>{std::filesystem::current_path().string()});
    here.wait();
}

// A child inherits no pipe of another: a stream ends when its own child
// exits, also while a child started after it (or at the same time) still runs.
TEST(runner, stream_ends_with_its_child_while_another_child_runs) {
    const environment env = program_environment();
    const auto limit = 2500ms;  // well below the long children's 4 s
    std::vector<std::unique_ptr<Popen>> long_running;

    {
        Popen first(sh("echo first"), "", env);
        // Started while the pipe of the first child is open, which is when a copy of it could be
        // inherited.
        long_running.push_back(std::make_unique<Popen>(sh("sleep 4"), "", env));
        auto started = std::chrono::steady_clock::now();
        // Reading ends when no process holds the writing end any more. A copy in the sleeping
        // child would delay that to about 4 seconds, beyond the limit of 2.5.
        EXPECT_EQ(read_lines(first), std::vector<std::string>{"first"});
        EXPECT_LT(std::chrono::steady_clock::now() - started, limit);
        first.wait();
    }

    // Children started from several threads at once.
    std::mutex keep;
    // Whether starts overlap depends on timing, so repeated rounds give a leak more chances to
    // show.
    for (int round = 0; round < 8; ++round) {
        std::atomic<int> ready{0};
        std::atomic<bool> slow_reads{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                // Each thread counts itself in and then spins until all six are there, so that
                // their children start as close together as possible.
                ++ready;
                while (ready < 6) std::this_thread::yield();
                // Threads 2 and 5 start sleepers, 0 and 3 read through Popen, and 1 and 4 use
                // check_output, so both ways of reading run against children that outlive them.
                if (t % 3 == 2) {
                    auto child = std::make_unique<Popen>(sh("sleep 4"), "", env);
                    // Two threads of a round may append at once, so the shared vector is locked.
                    // The sleeper is moved out unwaited, which lets the round end without its 4
                    // seconds.
                    std::lock_guard lock(keep);
                    long_running.push_back(std::move(child));
                    return;
                }
                auto started = std::chrono::steady_clock::now();
                if (t % 3 == 0) {
                    Popen quick(sh("echo quick"), "", env);
                    read_lines(quick);
                    quick.wait();
                } else {
                    check_output(sh("echo captured"));
                }
                // Readers only set this flag, and the main thread checks it once after the joins,
                // giving one message per round.
                if (std::chrono::steady_clock::now() - started > limit) slow_reads = true;
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_FALSE(slow_reads) << "round " << round;
    }
    // The sleepers, one from the first part and two from each of the eight rounds, are collected
    // here so that none outlives the test.
    for (auto& child : long_running) child->wait();
}

}  // namespace
}  // namespace quillmarch
