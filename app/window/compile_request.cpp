#include <system_error>
#include <thread>

#include "app/compile/text_rules.h"
#include "app/error_report.h"
#include "app/platform/file_system.h"
#include "app/window/quillmarch.h"

namespace quillmarch {

void Quillmarch::start_compile_thread() {
    if (is_compiling) return;
    const tk::interpreter& tcl = root.interp;

    std::string target = trim(tcl.call_text({file_path_entry.path, "get"}));
    if (target.empty() || !platform::path_exists(target)) {
        tcl.call({"tk_messageBox", "-icon", "warning", "-type", "ok", "-title", "주의",
                  "-message", "파이썬 파일을 선택해 주세요."});
        return;
    }

    is_compiling = true;
    tcl.call({run_btn.path, "configure", "-state", "disabled", "-text", "컴파일 중..."});
    tcl.call({log_area.text.path, "delete", "1.0", "end"});

    try {
        std::thread([this, target] {
            worker_thread_scope tcl_use;
            try {
                run_nuitka(target);
            } catch (...) {
                report_error("the compile thread", std::current_exception());
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread no job would ever end; give the button back.
        is_compiling = false;
        restore_run_button();
        throw;
    }
}

}  // namespace quillmarch
