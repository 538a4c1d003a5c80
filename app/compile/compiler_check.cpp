/*
 * Makes sure the interpreter can run Nuitka, installing it with pip when the version query fails.
 * Success is returned as true, while a failed installation leaves as an exception.
 */
#include <exception>

#include "app/compile/runner.h"
#include "app/error_report.h"
#include "app/window/quillmarch.h"

namespace quillmarch {

bool Quillmarch::check_and_install_nuitka(bool) {
    const std::string python_path = python_exe;
    std::exception_ptr query_failure;
    try {
        run({python_path, "-m", "nuitka", "--version"});
        return true;
    } catch (...) {
        // Kept so that a failed installation can be reported together with the failure that led to
        // it.
        query_failure = std::current_exception();
    }

    try {
        log("🔍 Nuitka 설치 중...");
        check_call({python_path, "-m", "pip", "install", "nuitka", "zstandard"});
        return true;
    } catch (const std::exception& install_failure) {
        throw error_during_handling(install_failure.what(), query_failure);
    }
}

}  // namespace quillmarch
