#include "app/window/quillmarch.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "app/error_report.h"
#include "app/platform/shell.h"
#include "app/window/settings.h"

namespace quillmarch {
namespace {

tk::obj font(const char* family, int size, const char* style) {
    return tk::list({tk::text(family), tk::integer(size), tk::text(style)});
}

tk::obj font(const char* family, int size) { return tk::list({tk::text(family), tk::integer(size)}); }

tk::obj padding(int before, int after) { return tk::list({tk::integer(before), tk::integer(after)}); }

// Tcl names of the window's commands; fixed names, never built from input.
constexpr const char* browse_file_command = "quillmarch_browse_file";
constexpr const char* browse_icon_command = "quillmarch_browse_icon";
constexpr const char* start_command = "quillmarch_start_compile";
constexpr const char* link_command = "quillmarch_open_author_site";

}  // namespace

Quillmarch::Quillmarch(tk_root root_window) : root(std::move(root_window)) {
    const tk::interpreter& tcl = root.interp;
    tcl.call({"wm", "title", root.path, "Quillmarch (v4.3)"});
    tcl.call({"wm", "geometry", root.path, "700x850"});
    is_compiling = false;
    icon_path = {"quillmarch_icon_path"};
    tcl.set_variable(icon_path.name, "");

    python_exe = find_system_python();

    register_commands();
    build_widgets();

    std::thread([this] {
        worker_thread_scope tcl_use;
        try {
            check_and_install_nuitka(false);
        } catch (...) {
            report_error("the compiler check thread", std::current_exception());
        }
    }).detach();
}

void Quillmarch::register_commands() {
    const tk::interpreter& tcl = root.interp;
    tcl.create_command(browse_file_command, [this](const tk::command_arguments&) {
        browse_file();
        return tk::obj();
    });
    tcl.create_command(browse_icon_command, [this](const tk::command_arguments&) {
        browse_icon();
        return tk::obj();
    });
    tcl.create_command(start_command, [this](const tk::command_arguments&) {
        start_compile_thread();
        return tk::obj();
    });
    tcl.create_command(link_command, [this](const tk::command_arguments&) {
        open_author_site();
        return tk::obj();
    });
}

void Quillmarch::build_widgets() {
    const tk::interpreter& tcl = root.interp;

    tcl.call({"label", ".header", "-text", "파이썬 파일을 실행 파일(EXE)로 변환합니다.",
              "-font", font("Malgun Gothic", 12, "bold"), "-fg", "#2c3e50"});
    tcl.call({"pack", ".header", "-pady", 10});

    const std::string box = ".selection";
    tcl.call({"labelframe", box, "-text", " 1. 대상 파일 및 리소스 설정 ", "-padx", 10, "-pady", 10});
    tcl.call({"pack", box, "-padx", 20, "-pady", 5, "-fill", "x"});

    tcl.call({"label", box + ".script_caption", "-text", "변환할 파이썬 파일:",
              "-font", font("Malgun Gothic", 9, "bold")});
    tcl.call({"grid", box + ".script_caption", "-row", 0, "-column", 0, "-sticky", "w"});

    file_path_entry = {box + ".script_entry"};
    tcl.call({"entry", file_path_entry.path, "-font", font("Consolas", 10)});
    tcl.call({"grid", file_path_entry.path, "-row", 1, "-column", 0, "-sticky", "ew",
              "-pady", padding(0, 10)});

    tcl.call({"button", box + ".script_browse", "-text", "파일 찾기", "-command", browse_file_command,
              "-width", 10});
    tcl.call({"grid", box + ".script_browse", "-row", 1, "-column", 1, "-padx", 5,
              "-pady", padding(0, 10)});

    tcl.call({"label", box + ".icon_caption", "-text", "프로그램 아이콘 (.ico):",
              "-font", font("Malgun Gothic", 9, "bold")});
    tcl.call({"grid", box + ".icon_caption", "-row", 2, "-column", 0, "-sticky", "w"});

    icon_entry = {box + ".icon_entry"};
    tcl.call({"entry", icon_entry.path, "-textvariable", icon_path.name,
              "-font", font("Consolas", 10)});
    tcl.call({"grid", icon_entry.path, "-row", 3, "-column", 0, "-sticky", "ew"});

    tcl.call({"button", box + ".icon_browse", "-text", "아이콘 찾기", "-command", browse_icon_command,
              "-width", 10});
    tcl.call({"grid", box + ".icon_browse", "-row", 3, "-column", 1, "-padx", 5});

    tcl.call({"grid", "columnconfigure", box, 0, "-weight", 1});

    tcl.call({"frame", ".packages"});
    tcl.call({"pack", ".packages", "-padx", 20, "-pady", 10, "-fill", "x"});
    package_entry = {".packages.entry"};
    tcl.call({"entry", package_entry.path, "-font", font("Consolas", 10)});
    tcl.call({package_entry.path, "insert", 0, "tkinter"});
    tcl.call({"pack", package_entry.path, "-fill", "x", "-pady", 5});

    tcl.call({"frame", ".options"});
    tcl.call({"pack", ".options", "-padx", 20, "-pady", 5, "-fill", "x"});
    show_console = {"quillmarch_show_console"};
    tcl.set_variable(show_console.name, 0);
    tcl.call({"checkbutton", ".options.console", "-text", "실행 시 검은 창(Console) 표시",
              "-variable", show_console.name});
    tcl.call({"pack", ".options.console", "-side", "left"});

    tcl.call({"label", ".link", "-text", std::string("제작자 블로그: ") + settings::author_site_host,
              "-font", font("Malgun Gothic", 9, "underline"), "-fg", "blue", "-cursor", "hand2"});
    tcl.call({"pack", ".link", "-pady", padding(10, 0)});
    tcl.call({"bind", ".link", "<Button-1>", link_command});

    run_btn = {".run"};
    tcl.call({"button", run_btn.path, "-text", "EXE 변환 시작 (LTO 충돌 방지 모드)",
              "-command", start_command, "-bg", "#27ae60", "-fg", "white", "-height", 2,
              "-font", font("Malgun Gothic", 11, "bold"), "-cursor", "hand2"});
    tcl.call({"pack", run_btn.path, "-pady", 10, "-padx", 20, "-fill", "x"});

    log_area = {{".log"}, {".log.text"}, {".log.scroll"}};
    tcl.call({"frame", log_area.frame.path});
    tcl.call({"scrollbar", log_area.scrollbar.path,
              "-command", tk::list({tk::text(log_area.text.path), tk::text("yview")})});
    tcl.call({"pack", log_area.scrollbar.path, "-side", "right", "-fill", "y"});
    tcl.call({"text", log_area.text.path, "-height", 15, "-bg", "#1e1e1e", "-fg", "#d4d4d4",
              "-font", font("Consolas", 9),
              "-yscrollcommand", tk::list({tk::text(log_area.scrollbar.path), tk::text("set")})});
    tcl.call({"pack", log_area.text.path, "-side", "left", "-fill", "both", "-expand", 1});
    tcl.call({"pack", log_area.frame.path, "-pady", 5, "-padx", 20, "-fill", "both", "-expand", 1});
}

bool Quillmarch::open_author_site() { return platform::open_web_address(settings::author_site_url); }

namespace {

// Tk 8.6 lays out a wrapped line by counting from the line's start for each
// of its display lines, which freezes the window for a very long line. Tag
// toggles every few kilobytes cut the line into segments and keep that cheap;
// the tags carry no options, so the text looks and reads the same.
constexpr std::size_t log_piece_size = 8192;

std::vector<tk::word> log_insert_command(const std::string& widget, const std::string& text) {
    std::vector<tk::word> words{widget, "insert", "end"};
    if (text.size() <= log_piece_size) {
        words.emplace_back(text);
        return words;
    }
    static const char* const piece_tags[] = {"log_piece_even", "log_piece_odd"};
    std::size_t start = 0;
    for (int piece = 0; start < text.size(); ++piece) {
        std::size_t end = std::min(text.size(), start + log_piece_size);
        // Never cut a UTF-8 sequence: back up to the start of a character.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        words.emplace_back(text.substr(start, end - start));
        words.emplace_back(piece_tags[piece % 2]);
        start = end;
    }
    return words;
}

}  // namespace

void Quillmarch::log(std::string_view text) {
    std::string line(text);
    line += '\n';
    ui_.run([&] {
        root.interp.call(log_insert_command(log_area.text.path, line));
        root.interp.call({log_area.text.path, "see", "end"});
    });
}

std::string Quillmarch::current_icon_path() {
    return ui_.run([&] { return tk::to_utf8(root.interp.get_variable(icon_path.name).get()); });
}

bool Quillmarch::current_show_console() {
    return ui_.run([&] { return root.interp.get_boolean(root.interp.get_variable(show_console.name)); });
}

void Quillmarch::show_success_box() {
    ui_.run([&] {
        root.interp.call({"tk_messageBox", "-icon", "info", "-type", "ok", "-title", "성공",
                          "-message", "EXE 변환 성공!"});
    });
}

void Quillmarch::restore_run_button() {
    ui_.run([&] {
        root.interp.call({run_btn.path, "configure", "-state", "normal",
                          "-text", "🚀 EXE 변환 시작 (LTO 충돌 방지 모드)", "-bg", "#27ae60"});
    });
}

}  // namespace quillmarch
