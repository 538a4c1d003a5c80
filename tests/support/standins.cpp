#include "support/standins.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "app/compile/path_rules.h"
#include "app/platform/file_system.h"
#include "app/platform/startup.h"
#include "support/test_platform.h"

namespace quillmarch::testing {

namespace fs = std::filesystem;

fs::path fs_path(std::string_view utf8) {
    // The char8_t text makes the path read as UTF-8 on every system; plain char would mean the
    // ANSI code page on Windows.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8_path(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string native_join(std::string_view folder, std::string_view name) {
    return join_path(folder, name, platform::native_path_style());
}

bool windows_host() { return platform::native_path_style() == path_style::windows; }

std::string make_temp_dir() {
    std::random_device seed;
    std::mt19937 random(seed());
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "quillmarch-test-";
        // The array holds 36 characters and a terminating NUL; subtracting 1 keeps the NUL out of
        // the name.
        for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
        fs::path dir = fs::temp_directory_path() / name;
        // create_directory returns false when the folder exists already, so a name taken by
        // another run leads to a new attempt and the folder returned is newly made.
        if (fs::create_directory(dir)) return native_join(utf8_path(fs::temp_directory_path()), name);
    }
    throw std::runtime_error("cannot make a temporary folder");
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(fs_path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as empty text, so a missing record looks like an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(fs_path(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool file_exists(const std::string& path) { return fs::exists(fs_path(path)); }

void make_executable(const std::string& path) {
    fs::permissions(fs_path(path), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
}

std::vector<std::string> split_nul(std::string_view bytes) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // A last item without its NUL still counts, and empty items are kept: "a\0\0b" gives "a", ""
    // and "b".
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        items.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// dir_ is declared before bin_, so it is ready when bin_ is built from it.
standins::standins() : dir_(make_temp_dir()), bin_(native_join(dir_, "bin")) {
    fs::create_directory(fs_path(bin_));
    // One stand-in program plays every part, by the name it is copied to. On
    // Windows the locator and the opener lie beside the test program: the
    // system looks for them there first, and in the registry.
    const std::string standin = QUILLMARCH_STANDIN_EXE;
    const std::vector<std::string> tools =
        windows_host() ? std::vector<std::string>{"python.exe"}
                       : std::vector<std::string>{"python3", "which", "xdg-open"};
    for (const std::string& name : tools) {
        fs::copy_file(fs_path(standin), fs_path(native_join(bin_, name)));
        make_executable(native_join(bin_, name));
    }
    if (windows_host()) use_desktop_opener(native_join(test_binary_folder(), "xdg-open.exe"));
    set("which.out", python() + "\n");
    platform::set_environment_variable("QUILLMARCH_STANDIN_DIR", dir_);
    platform::set_environment_variable("PATH", windows_host() ? bin_ + ";" + std::getenv("PATH")
                                                              : bin_ + ":/usr/bin:/bin");
}

standins::~standins() {
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the test program.
    std::error_code ignored;
    fs::remove_all(fs_path(dir_), ignored);
}

std::string standins::python() const { return native_join(bin_, windows_host() ? "python.exe" : "python3"); }

void standins::set(const std::string& name, std::string_view bytes) const { write_file(dir_ + "/" + name, bytes); }

void standins::remove(const std::string& name) const { fs::remove(fs_path(dir_ + "/" + name)); }

int standins::calls(const std::string& mode) const {
    int n = 0;
    while (file_exists(dir_ + "/" + mode + "." + std::to_string(n) + ".argv")) ++n;
    return n;
}

bool standins::finished(const std::string& mode, int n) const {
    return file_exists(dir_ + "/" + mode + "." + std::to_string(n) + ".done");
}

std::vector<std::string> standins::argv(const std::string& mode, int n) const {
    // The program itself is not in the record: for a compile call, item 0 is "-m" and item 1
    // "nuitka".
    return split_nul(read_file(dir_ + "/" + mode + "." + std::to_string(n) + ".argv"));
}

std::string standins::cwd(const std::string& mode, int n) const {
    std::string text = read_file(dir_ + "/" + mode + "." + std::to_string(n) + ".cwd");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::map<std::string, std::string> standins::env(const std::string& mode, int n) const {
    std::map<std::string, std::string> result;
    for (const auto& entry : split_nul(read_file(dir_ + "/" + mode + "." + std::to_string(n) + ".env"))) {
        // Windows keeps each drive's current folder under a name like "=C:".
        auto equals = entry.find('=', 1);
        if (equals != std::string::npos) result[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return result;
}

}  // namespace quillmarch::testing
