// Stand-in interpreter, locator and desktop opener for tests: copies of one
// stand-in program (support/standin) that record every call and answer as a
// test sets them up.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillmarch::testing {

// Paths are UTF-8 texts here; std::filesystem takes them through these.
std::filesystem::path fs_path(std::string_view utf8);
std::string utf8_path(const std::filesystem::path& path);
// A folder and a name joined as the program joins them on this system.
std::string native_join(std::string_view folder, std::string_view name);
bool windows_host();

std::string make_temp_dir();
void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
void make_executable(const std::string& path);
// Splits a NUL-terminated list of texts.
std::vector<std::string> split_nul(std::string_view bytes);

class standins {
public:
    // Makes the folder, puts the stand-ins into its bin/ and points PATH and
    // QUILLMARCH_STANDIN_DIR of this process at them. By default the locator
    // names bin/python3 (bin\python.exe on Windows), which has the compiler.
    standins();
    ~standins();
    standins(const standins&) = delete;
    standins& operator=(const standins&) = delete;

    const std::string& dir() const { return dir_; }
    const std::string& bin() const { return bin_; }
    std::string python() const;

    // A control file: <mode>.out, <mode>.exit, <mode>.sleep, <mode>.hold,
    // <mode>.release, <mode>.late_hold, <mode>.late_release, <mode>.late_out,
    // <mode>.signal, compile.make_output_dir, which.out, which.exit.
    void set(const std::string& name, std::string_view bytes) const;
    void remove(const std::string& name) const;

    // Calls recorded for a mode: "version", "install", "compile", "xdg-open".
    int calls(const std::string& mode) const;
    bool finished(const std::string& mode, int n) const;
    std::vector<std::string> argv(const std::string& mode, int n) const;
    std::string cwd(const std::string& mode, int n) const;
    std::map<std::string, std::string> env(const std::string& mode, int n) const;

private:
    std::string dir_;
    std::string bin_;
};

}  // namespace quillmarch::testing
