// The program's one window: its state, its widgets and its operations.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "app/window/tk.h"
#include "app/window/ui_thread.h"

namespace quillmarch {

// The top-level window of a Tk interpreter.
struct tk_root {
    tk::interpreter interp;
    std::string path = ".";
};

// A widget, by its path name in the interpreter.
struct tk_widget {
    std::string path;
};

// A global Tcl variable bound to widgets.
struct tk_variable {
    std::string name;
};

// The scrolled log: a frame holding the text and its scroll bar. Text
// operations go to `text`, placement to `frame`.
struct log_composite {
    tk_widget frame;
    tk_widget text;
    tk_widget scrollbar;
};

class Quillmarch {
public:
    explicit Quillmarch(tk_root root);
    Quillmarch(const Quillmarch&) = delete;
    Quillmarch& operator=(const Quillmarch&) = delete;

    // Commands of the window, on the UI thread.
    void browse_file();
    void browse_icon();
    void start_compile_thread();
    bool open_author_site();

    // Background tasks.
    bool check_and_install_nuitka(bool verbose = true);
    void run_nuitka(std::string target_file);

    std::string find_system_python();

    // Appends one line to the log pane; called from worker threads.
    void log(std::string_view text);

    tk_root root;
    std::atomic<bool> is_compiling{false};
    tk_variable icon_path;
    std::string python_exe;
    tk_widget file_path_entry;
    tk_widget icon_entry;
    tk_widget package_entry;
    tk_variable show_console;
    tk_widget run_btn;
    log_composite log_area;

private:
    // Window operations of the compile thread, each carried out on the UI thread.
    std::string current_icon_path();
    bool current_show_console();
    void show_success_box();
    void restore_run_button();

    void build_widgets();
    void register_commands();

    ui_thread ui_;
};

}  // namespace quillmarch
