/*
 * Runs one compile from start to end and brings the window back to its idle state. The job is
 * prepared first, then the child's output is streamed into the log, and its exit status decides
 * whether success is shown. Standard exceptions are logged rather than passed on, so the reset at
 * the end still happens.
 */
#include <exception>

#include "app/compile/compile_job.h"
#include "app/compile/runner.h"
#include "app/compile/text_rules.h"
#include "app/platform/environment.h"
#include "app/platform/file_system.h"
#include "app/platform/shell.h"
#include "app/window/quillmarch.h"

namespace quillmarch {

void Quillmarch::run_nuitka(std::string target_file) {
    // Holds an exception thrown by the logging of an error, so that it leaves the method only
    // after the state is reset.
    std::exception_ptr unreported;
    try {
        compile_job job = prepare_compile_job({
            target_file,
            python_exe,
            platform::current_environment(),
            [this] { return current_icon_path(); },
            [this] { return current_show_console(); },
            platform::native_path_style(),
        });

        log("🚀 컴파일러 최적화 모드 가동...");
        Popen process(job.cmd, job.work_dir, job.custom_env);
        // Reading to the end comes before wait(), as a child facing a full pipe would otherwise
        // block and never exit.
        process.read_lines([this](std::string_view line) {
            std::string trimmed = trim(line);
            if (!trimmed.empty()) log(trimmed);
        });
        if (process.wait() == 0) {
            log("\n✅ 모든 빌드 과정이 성공적으로 완료되었습니다!");
            platform::open_folder(job.out_dir);
            show_success_box();
        }
    } catch (const std::exception& error) {
        try {
            log(std::string("⚠️ 에러: ") + error.what());
        } catch (...) {
            unreported = std::current_exception();
        }
    }

    is_compiling = false;
    restore_run_button();
    if (unreported) std::rethrow_exception(unreported);
}

}  // namespace quillmarch
