#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "standin.h"

extern char** environ;

namespace quillmarch::standin {

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string own_file() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::vector<std::string> environment_entries() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

void write_output(std::string_view bytes) {
    // write may accept only part of the bytes, so the rest is offered again; an error or a zero
    // result drops what is left.
    while (!bytes.empty()) {
        ssize_t written = write(1, bytes.data(), bytes.size());
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void raise_named_signal(const std::string& name) {
    const std::pair<const char*, int> names[] = {
        {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"ABRT", SIGABRT}, {"KILL", SIGKILL},
        {"SEGV", SIGSEGV}, {"PIPE", SIGPIPE}, {"TERM", SIGTERM}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}};
    std::string bare = name.rfind("SIG", 0) == 0 ? name.substr(3) : name;
    // A number is taken as it is, while a name gives 0 here and is looked up below: "SIGTERM"
    // becomes "TERM", then SIGTERM. An unknown name stays 0, for which kill sends nothing, and the
    // function returns.
    int number = std::atoi(bare.c_str());
    for (const auto& [text, value] : names)
        if (bare == text) number = value;
    // As kill(1) does it: the default action, whatever was inherited.
    std::signal(number, SIG_DFL);
    kill(getpid(), number);
}

}  // namespace quillmarch::standin
