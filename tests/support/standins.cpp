#include "support/standins.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillmarch::testing {

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmarch-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

void make_executable(const std::string& path) { chmod(path.c_str(), 0755); }

std::vector<std::string> split_nul(std::string_view bytes) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        items.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

standins::standins() : dir_(make_temp_dir()), bin_(dir_ + "/bin") {
    std::filesystem::create_directory(bin_);
    const std::string scripts = QUILLMARCH_TEST_SCRIPTS;
    const std::pair<const char*, const char*> tools[] = {
        {"fake_python.sh", "python3"}, {"fake_which.sh", "which"}, {"fake_xdg_open.sh", "xdg-open"}};
    for (const auto& [source, name] : tools) {
        std::filesystem::copy_file(scripts + "/" + source, bin_ + "/" + name);
        make_executable(bin_ + "/" + name);
    }
    set("which.out", python() + "\n");
    setenv("QUILLMARCH_STANDIN_DIR", dir_.c_str(), 1);
    setenv("PATH", (bin_ + ":/usr/bin:/bin").c_str(), 1);
}

standins::~standins() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void standins::set(const std::string& name, std::string_view bytes) const { write_file(dir_ + "/" + name, bytes); }

void standins::remove(const std::string& name) const { std::filesystem::remove(dir_ + "/" + name); }

int standins::calls(const std::string& mode) const {
    int n = 0;
    while (file_exists(dir_ + "/" + mode + "." + std::to_string(n) + ".argv")) ++n;
    return n;
}

bool standins::finished(const std::string& mode, int n) const {
    return file_exists(dir_ + "/" + mode + "." + std::to_string(n) + ".done");
}

std::vector<std::string> standins::argv(const std::string& mode, int n) const {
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
        auto equals = entry.find('=');
        if (equals != std::string::npos) result[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return result;
}

}  // namespace quillmarch::testing
