// One stand-in program for the window tests, copied under the name of the
// tool it replaces; its own file name picks the part it plays:
//   python3, python    a Python interpreter with Nuitka and pip
//   which, where       the interpreter locator
//   xdg-open           the desktop's opener of folders and web addresses
// Records and control files are in the folder $QUILLMARCH_STANDIN_DIR.
//
// Interpreter: each call is recorded as <mode>.<n>.argv (the arguments after
// the program, each followed by a NUL), .program (the path it ran as), .cwd
// and .env (NUL after each NAME=VALUE); the mode is "version", "compile",
// "install" or "other". It answers from <mode>.out (bytes), <mode>.exit,
// <mode>.sleep (seconds) and <mode>.hold (waits until <mode>.release
// exists). <mode>.late_hold waits, after <mode>.out has gone out, until
// <mode>.late_release exists and then prints <mode>.late_out. A wait also
// ends when the stand-in folder is gone, so no stand-in outlives its test.
// <mode>.signal names a signal it sends itself once its output has gone out.
// compile.make_output_dir creates the folder of --output-dir=. <mode>.<n>.done
// marks the end.
// Locator: records which.argv, prints which.out, ends with which.exit.
// Opener: records xdg-open.<n>.argv.
// Output goes out unbuffered, so a reader sees it while the stand-in runs.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standin.h"

namespace quillmarch::standin {
namespace {

namespace fs = std::filesystem;

fs::path path_of(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8_of(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

class control_folder {
public:
    explicit control_folder(fs::path dir) : dir_(std::move(dir)) {}

    fs::path operator/(const std::string& name) const { return dir_ / path_of(name); }
    bool has(const std::string& name) const { return fs::exists(*this / name); }
    bool gone() const { return !fs::is_directory(dir_); }

    std::string read(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    int exit_code(const std::string& name) const { return has(name) ? std::atoi(read(name).c_str()) : 0; }

    void wait_for(const std::string& name) const {
        while (!has(name) && !gone()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The first <prefix>.<n><ending> that does not exist yet.
    std::string next_call(const std::string& prefix, const std::string& ending) const {
        int n = 0;
        while (has(prefix + "." + std::to_string(n) + ending)) ++n;
        return prefix + "." + std::to_string(n);
    }

private:
    fs::path dir_;
};

std::string nul_list(const std::vector<std::string>& items, std::size_t from) {
    std::string bytes;
    for (std::size_t i = from; i < items.size(); ++i) bytes += items[i] + '\0';
    return bytes;
}

// Written under a temporary name and renamed, so the record appears whole.
void write_record(const control_folder& dir, const std::string& name, const std::string& bytes) {
    dir.write(name + ".tmp", bytes);
    fs::rename(dir / (name + ".tmp"), dir / name);
}

int interpreter(const control_folder& dir, const std::vector<std::string>& args) {
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    std::string mode = "other";
    if (arg(1) == "-m" && arg(2) == "nuitka") mode = arg(3) == "--version" ? "version" : "compile";
    else if (arg(1) == "-m" && arg(2) == "pip") mode = "install";

    const std::string call = dir.next_call(mode, ".argv");
    dir.write(call + ".program", arg(0));
    dir.write(call + ".cwd", utf8_of(fs::current_path()) + "\n");
    dir.write(call + ".env", nul_list(environment_entries(), 0));
    write_record(dir, call + ".argv", nul_list(args, 1));

    if (dir.has(mode + ".hold")) dir.wait_for(mode + ".release");
    if (dir.has(mode + ".sleep"))
        std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(dir.read(mode + ".sleep").c_str())));
    if (dir.has(mode + ".out")) write_output(dir.read(mode + ".out"));
    if (dir.has(mode + ".late_hold")) {
        dir.wait_for(mode + ".late_release");
        if (dir.has(mode + ".late_out")) write_output(dir.read(mode + ".late_out"));
    }
    if (mode == "compile" && dir.has("compile.make_output_dir")) {
        const std::string option = "--output-dir=";
        for (std::size_t i = 1; i < args.size(); ++i)
            if (args[i].rfind(option, 0) == 0) fs::create_directories(path_of(args[i].substr(option.size())));
    }
    if (dir.has(mode + ".signal")) {
        dir.write(call + ".done", "");
        raise_named_signal(dir.read(mode + ".signal"));
    }
    const int status = dir.exit_code(mode + ".exit");
    dir.write(call + ".done", "");
    return status;
}

int locator(const control_folder& dir, const std::vector<std::string>& args) {
    dir.write("which.argv", nul_list(args, 1));
    if (dir.has("which.out")) write_output(dir.read("which.out"));
    return dir.exit_code("which.exit");
}

int opener(const control_folder& dir, const std::vector<std::string>& args) {
    write_record(dir, dir.next_call("xdg-open", ".argv") + ".argv", nul_list(args, 1));
    return 0;
}

}  // namespace
}  // namespace quillmarch::standin

int main(int argc, char** argv) {
    using namespace quillmarch::standin;
    const std::vector<std::string> args = arguments(argc, argv);
    const std::string variable = "QUILLMARCH_STANDIN_DIR=";
    std::string dir_name;
    for (const std::string& entry : environment_entries())
        if (entry.rfind(variable, 0) == 0) dir_name = entry.substr(variable.size());
    if (dir_name.empty()) return 97;
    const control_folder dir{path_of(dir_name)};
    std::string name = utf8_of(path_of(own_file()).stem());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "which" || name == "where") return locator(dir, args);
    if (name == "xdg-open") return opener(dir, args);
    return interpreter(dir, args);
}
