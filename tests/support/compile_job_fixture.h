// The window fixture with what the compile job's tests share: the job's fixed
// texts, a project folder per test, held stand-in calls, and reads of widget
// options and Tcl lists.
#pragma once

#include <tcl.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/gui_fixture.h"
#include "support/test_platform.h"

namespace quillmarch::testing {

inline const std::string start_line = "🚀 컴파일러 최적화 모드 가동...";
inline const std::string success_line = "✅ 모든 빌드 과정이 성공적으로 완료되었습니다!";
inline const std::string error_prefix = "⚠️ 에러: ";
inline const std::string install_line = "🔍 Nuitka 설치 중...";
inline const std::string built_text = "EXE 변환 시작 (LTO 충돌 방지 모드)";
inline const std::string busy_text = "컴파일 중...";
inline const std::string restored_text = "🚀 EXE 변환 시작 (LTO 충돌 방지 모드)";
inline const std::string replacement_character = "\xEF\xBF\xBD";

// Writes a file, creating the folders above it; returns the path.
inline std::string make_script(const std::string& path, std::string_view content = "print(1)\n") {
    std::filesystem::create_directories(fs_path(path).parent_path());
    write_file(path, content);
    return path;
}

// Every option of a widget with its current value; aliases (-bg) left out.
inline std::map<std::string, std::string> widget_options(const tk::interpreter& tcl, const std::string& widget) {
    std::map<std::string, std::string> options;
    for (const std::string& entry : tcl_list(tcl, tcl.call_text({widget, "configure"}))) {
        std::vector<std::string> fields = tcl_list(tcl, entry);
        if (fields.size() == 5) options[fields[0]] = fields[4];
    }
    return options;
}

// Holds the stand-in's calls at <prefix>hold until release() or the end of
// the scope, so a failed check never leaves a stand-in waiting.
class held_calls {
public:
    held_calls(const standins& fakes, std::string prefix) : fakes_(fakes), prefix_(std::move(prefix)) {
        fakes_.remove(prefix_ + "release");
        fakes_.set(prefix_ + "hold", "");
    }
    ~held_calls() { release(); }
    held_calls(const held_calls&) = delete;
    held_calls& operator=(const held_calls&) = delete;

    void release() const { fakes_.set(prefix_ + "release", ""); }

private:
    const standins& fakes_;
    std::string prefix_;
};

class compile_job_test : public gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        if (IsSkipped()) return;
        project_ = native_join(fakes().dir(), "project");
        std::filesystem::create_directory(fs_path(project_));
    }

    // A folder of this test's own for scripts; removed with the stand-ins.
    const std::string& project() const { return project_; }

    void start_job(Quillmarch& window, const std::string& script_entry_text) {
        set_entry_text(window.file_path_entry, script_entry_text);
        press(".run");
    }

    ::testing::AssertionResult run_job(Quillmarch& window, const std::string& script_entry_text) {
        start_job(window, script_entry_text);
        if (!wait_for_job_end(window)) return ::testing::AssertionFailure() << "the job did not end";
        return ::testing::AssertionSuccess();
    }

    bool wait_for_compile_call(int count) {
        return pump_until([&] { return fakes().calls("compile") >= count; });
    }

    // The whole command of a compile call, the program it ran as first.
    std::vector<std::string> compile_command(int n) {
        std::vector<std::string> command = {
            read_file(fakes().dir() + "/compile." + std::to_string(n) + ".program")};
        for (auto& item : fakes().argv("compile", n)) command.push_back(item);
        return command;
    }

    // Items 1 to 9 of every compile command.
    std::vector<std::string> fixed_items(const std::string& out_dir) {
        return {fakes().python(), "-m", "nuitka", "--standalone", "--plugin-enable=tk-inter",
                "--assume-yes-for-downloads", "--remove-output", "--lto=no", "--output-dir=" + out_dir};
    }

    std::string tcl_variable(const tk_variable& variable) const {
        return tk::to_utf8(tcl().get_variable(variable.name).get());
    }

private:
    std::string project_;
};

}  // namespace quillmarch::testing
