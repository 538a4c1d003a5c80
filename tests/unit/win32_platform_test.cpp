// The Win32 platform layer on the real system: child processes (with the
// stand-in child argv_echo.exe beside this test program), code pages, files
// and folders with Korean names, and the program's folder.
#include <windows.h>
// After windows.h, which they build on.
#include <io.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/compile/command_quoting.h"
#include "app/compile/runner.h"
#include "app/platform/environment.h"
#include "app/platform/file_system.h"
#include "app/platform/process.h"
#include "app/platform/shell.h"
#include "app/platform/startup.h"
#include "app/platform/text_encoding.h"
#include "app/platform/wide_text.h"

namespace quillmarch {
namespace {

using namespace std::chrono_literals;
using platform::child_output;
using platform::child_process;
using platform::child_request;
using platform::from_wide;
using platform::to_wide;

// A null module means the running program itself. The result has no backslash at its end, so
// callers add their own before a file name.
std::wstring module_folder() {
    wchar_t buffer[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    std::wstring path(buffer, length);
    return path.substr(0, path.find_last_of(L'\\'));
}

// The stand-in child is built beside this program.
std::string argv_echo() { return from_wide(module_folder()) + "\\argv_echo.exe"; }

// Reads until read_output returns 0. Appending by count keeps NUL bytes, which a plain C string
// would lose.
std::string read_all(child_process& child) {
    std::string bytes;
    char buffer[4096];
    while (std::size_t got = child.read_output(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
}

struct finished {
    std::string output;
    int status;
};

// The output is read to its end before waiting. A child that fills its pipe blocks until someone
// reads, so waiting first could hang both sides.
finished run_child(child_request request) {
    child_process child(request);
    std::string output = read_all(child);
    return {output, child.wait()};
}

// Takes the arguments by value because the child's own path is put in front of them. Folder and
// environment keep the defaults of child_request.
finished run_echo(std::vector<std::string> arguments, child_output output = child_output::capture_merged) {
    arguments.insert(arguments.begin(), argv_echo());
    child_request request;
    request.arguments = arguments;
    request.output = output;
    return run_child(request);
}

// Only items closed by a NUL count, and whatever follows the last one is dropped. Empty items are
// kept, so "a\0\0" gives "a" and "", which is how empty arguments are seen to arrive.
std::vector<std::string> split_nul(const std::string& bytes) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        items.push_back(bytes.substr(start, end - start));
    return items;
}

// Works like split_nul with LF as the end mark: "x=1\ny" gives only "x=1". A CR before the LF
// would stay in the line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Returns the bytes exactly as stored, with no newline translation. A file that cannot be opened
// gives the same empty result as an empty one, so callers must treat empty as a failure if they
// expect content.
std::string read_file(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::string current_folder() {
    wchar_t buffer[4096];
    // The call fills the buffer and returns the length, which bounds the view. A failed call
    // returns 0 and so gives an empty path.
    return from_wide(std::wstring_view(buffer, GetCurrentDirectoryW(4096, buffer)));
}

// Each test gets a fresh folder with blanks and Korean letters in its name.
class win32_platform : public ::testing::Test {
protected:
    // The temp path already ends in a backslash, so the name is appended directly.
    // CreateDirectoryW fails on an existing folder, so a test never starts with another one's
    // files; a failure here also skips the test body.
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        // Counts across all tests of this process, because two quick ones can see the same tick
        // count.
        static int counter = 0;
        // Wine hands out process ids again soon; the clock keeps names apart.
        folder_ = from_wide(temp) + "qm 시험 " + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(GetTickCount64()) + "_" + std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryW(to_wide(folder_).c_str(), nullptr)) << folder_;
    }
    void TearDown() override {
        // With an error code the removal does not throw, so a folder that cannot be deleted leaves
        // the test's result alone.
        std::error_code ignored;
        // Built from wide text, since Windows would read a narrow path in the ANSI code page and
        // miss the Korean letters.
        std::filesystem::remove_all(std::filesystem::path(to_wide(folder_)), ignored);
    }
    std::string in_folder(const std::string& name) const { return folder_ + "\\" + name; }

    // Full path without a backslash at the end; in_folder puts one in.
    std::string folder_;
};

// What the child saw: its raw command line, and the C runtime's argv.
struct recorded_call {
    std::string command_line;
    std::vector<std::string> argv;
};

// Runs the program with "record", the file and the items, then reads back what the child wrote:
// the raw command line first, then its argv items, each closed by a NUL.
recorded_call record_call(const std::string& program, const std::string& file,
                          const std::vector<std::string>& items) {
    std::vector<std::string> arguments{program, "record", file};
    arguments.insert(arguments.end(), items.begin(), items.end());
    child_request request;
    request.arguments = arguments;
    request.output = child_output::discard;
    // EXPECT and not ASSERT, which can only be used in functions that return nothing.
    EXPECT_EQ(run_child(request).status, 0);
    std::vector<std::string> texts = split_nul(read_file(file));
    // A missing or empty record gives an empty call, which fails the caller's comparisons. Without
    // this, taking the first text would read past the end of an empty vector.
    if (texts.empty()) return {};
    return {texts[0], std::vector<std::string>(texts.begin() + 1, texts.end())};
}

// The parsed array and its strings are one block, so a single LocalFree releases them, and only
// after the items are copied. An empty command line would not give an empty list but the path of
// the running program.
std::vector<std::string> shell_parse(const std::string& command_line) {
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(to_wide(command_line).c_str(), &count);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(from_wide(parsed[i]));
    LocalFree(parsed);
    return items;
}

TEST_F(win32_platform, arguments_arrive_item_for_item) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "two words", "tab\there", ""},
        {R"(say "hi")", R"("quoted")", "\"", R"(a\"b)", R"(a\\"b)", R"(\\")"},
        {R"(trailing\)", R"(C:\dir with blank\)", R"(two\\)", R"(blank and two\\)", R"(\\server\share\x)"},
        {"한글 인자", "가\t나", "\"한\"", "끝\\"},
        {"", "", ""},
        {" ", "\t", " leading", "trailing "},
    };
    // One record file serves all the cases, so each child has to replace what the one before it
    // wrote.
    const std::string file = in_folder("기록.bin");
    for (const auto& items : cases) {
        SCOPED_TRACE(join_msvcrt_command_line(items));
        recorded_call call = record_call(argv_echo(), file, items);
        std::vector<std::string> expected{argv_echo(), "record", file};
        expected.insert(expected.end(), items.begin(), items.end());
        // Three independent views must agree: the raw command line shows that nothing was altered
        // on the way, argv shows how the C runtime splits it, and shell_parse how the Windows
        // shell does.
        EXPECT_EQ(call.command_line, join_msvcrt_command_line(expected));
        EXPECT_EQ(call.argv, expected);
        EXPECT_EQ(shell_parse(call.command_line), expected);
    }
}

TEST_F(win32_platform, program_path_with_blanks_and_korean_letters) {
    platform::create_folder(in_folder("실행 폴더"));
    const std::string program = in_folder("실행 폴더\\에코 프로그램.exe");
    // TRUE makes the copy fail if the target exists.
    ASSERT_TRUE(CopyFileW(to_wide(argv_echo()).c_str(), to_wide(program).c_str(), TRUE));
    // The program path comes back as the first argv item, so its blanks and Korean letters are
    // checked along with those of the record file.
    recorded_call call = record_call(program, in_folder("기록.bin"), {"x y"});
    EXPECT_EQ(call.argv, (std::vector<std::string>{program, "record", in_folder("기록.bin"), "x y"}));
}

TEST_F(win32_platform, output_modes) {
    // The error line between the two output lines shows that both streams share one pipe and keep
    // the order of writing.
    EXPECT_EQ(run_echo({"output"}, child_output::capture_merged).output, "out 1\nerr 1\nout 2\n");
    // Standard error goes to the program's own handle here.
    EXPECT_EQ(run_echo({"output"}, child_output::capture).output, "out 1\nout 2\n");
    // Discarded output must read as an immediate end and not as an error, and the exit status must
    // still be delivered.
    finished discarded = run_echo({"output"}, child_output::discard);
    EXPECT_EQ(discarded.output, "");
    EXPECT_EQ(discarded.status, 0);
    // No child is given input: its standard input ends at once.
    EXPECT_EQ(run_echo({"input"}).output, "0");
}

TEST_F(win32_platform, exit_codes) {
    // Windows exit codes have 32 bits. Cut to 8 bits, 256 would look like success and 70000 like
    // 112; cut to 16 bits, 70000 would become 4464.
    for (int code : {0, 1, 2, 255, 256, 70000}) EXPECT_EQ(run_echo({"exit", std::to_string(code)}).status, code);

    const std::vector<std::string> failing{argv_echo(), "exit", "3"};
    // Both functions must throw on a status other than 0. They share one signature, which the list
    // of pointers needs; check_output returns text and is therefore tested separately below.
    for (auto call : {&check_call, &run}) {
        try {
            call(failing);
            ADD_FAILURE() << "no error";
        } catch (const called_process_error& error) {
            EXPECT_EQ(error.status(), 3);
            // Only the tail of the command is compared, since the folder before it depends on
            // where the tests were built.
            EXPECT_NE(std::string(error.what()).find("argv_echo.exe', 'exit', '3']"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(check_output(failing), called_process_error);
}

TEST_F(win32_platform, missing_program_fails_with_the_system_error) {
    const std::string missing = in_folder("없는 프로그램.exe");
    environment env = platform::current_environment();
    // All the ways to start a program are covered, as each must pass the system's error on. The
    // lambdas refer to locals of this test and run only inside the loop below.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"child_process", [&] { child_process child(child_request{{missing}, "", nullptr, child_output::discard}); }},
        {"check_output", [&] { check_output({missing}); }},
        {"run", [&] { run({missing, "x"}); }},
        {"check_call", [&] { check_call({missing}); }},
        {"Popen", [&] { Popen child({missing}, folder_, env); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& error) {
            // Value 2, the same number the message must carry in its bracket.
            EXPECT_EQ(error.code().value(), ERROR_FILE_NOT_FOUND);
            const std::string what = error.what();
            EXPECT_NE(what.find(missing), std::string::npos) << what;
            // The code and the system's own text after it.
            auto code = what.find("[WinError 2] ");
            ASSERT_NE(code, std::string::npos) << what;
            // The mark "[WinError 2] " is 13 characters long, so at least one character of system
            // text has to follow. The text itself is not compared because it depends on the
            // system's language.
            EXPECT_GT(what.size(), code + 13) << what;
        }
    }
}

TEST_F(win32_platform, environment_block_is_the_whole_environment) {
    // Set in this process but left out of the block given to the child. If the block were merged
    // with the parent's environment and did not replace it, the child would show the variable.
    ASSERT_TRUE(SetEnvironmentVariableW(L"QM_PARENT_ONLY", L"1"));
    environment env;
    for (auto& entry : platform::current_environment())
        if (entry.first != "QM_PARENT_ONLY") env.push_back(entry);
    // Covers a character outside the basic plane, a Korean name, a value with equals signs, and an
    // empty value, which must arrive as "QM_EMPTY=" and not be dropped.
    const environment added = {
        {"QM_KOREAN", "값 한글 \xF0\x9F\x9A\x80"}, {"이름", "value"}, {"QM_EQUALS", "a=b=c"}, {"QM_EMPTY", ""}};
    env.insert(env.end(), added.begin(), added.end());

    Popen child({argv_echo(), "environment"}, "", env);
    std::vector<std::string> lines;
    child.read_lines([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(child.wait(), 0);
    for (const auto& [name, value] : added)
        EXPECT_NE(std::find(lines.begin(), lines.end(), name + "=" + value), lines.end()) << name;
    // Searching backwards from position 0 can match only at the start of the line, so this counts
    // the lines that begin with the name.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("QM_PARENT_ONLY=", 0) == 0; }),
              0);
    // A null value deletes the variable, so later tests and their children do not see it.
    SetEnvironmentVariableW(L"QM_PARENT_ONLY", nullptr);
}

TEST_F(win32_platform, program_variables_reach_inheriting_children) {
    // Set twice, so the second call must replace the first value.
    platform::set_environment_variable("QM_INHERITED", "first");
    platform::set_environment_variable("QM_INHERITED", "상속 값");
    wchar_t value[64];
    // The result is 0 if the variable is missing. The buffer is then not filled, so the test must
    // stop before reading it.
    ASSERT_GT(GetEnvironmentVariableW(L"QM_INHERITED", value, 64), 0u);
    EXPECT_EQ(from_wide(value), "상속 값");
    environment own = platform::current_environment();
    EXPECT_NE(std::find(own.begin(), own.end(), std::pair<std::string, std::string>{"QM_INHERITED", "상속 값"}),
              own.end());

    // This child is given no environment of its own and so inherits the program's. After the Win32
    // call and current_environment it is the third place where the value must show up.
    std::vector<std::string> lines = lines_of(run_echo({"environment"}).output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "QM_INHERITED=상속 값"), lines.end());
    SetEnvironmentVariableW(L"QM_INHERITED", nullptr);
}

TEST_F(win32_platform, working_folder) {
    const std::string work = in_folder("작업 폴더");
    platform::create_folder(work);
    Popen child({argv_echo(), "folder"}, work, platform::current_environment());
    std::vector<std::string> lines;
    child.read_lines([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(child.wait(), 0);
    // The child prints its folder without a line break, as the comparison below shows, so
    // read_lines must also hand out an unfinished last line.
    EXPECT_EQ(lines, std::vector<std::string>{work});
    // No folder given: the program's own.
    EXPECT_EQ(run_echo({"folder"}).output, current_folder());
}

// A child started while another thread sets up its pipe must not inherit
// that pipe: the reader would then wait for the wrong child to end.
TEST_F(win32_platform, a_child_holds_no_pipe_of_another) {
    std::atomic<bool> done{false};
    // Starts children without pause on a second thread, so that some of these starts fall into the
    // moment when run_echo below has its pipe open.
    std::thread sleepers([&] {
        while (!done) {
            child_process sleeper(child_request{{argv_echo(), "sleep", "6000"}, "", nullptr, child_output::discard});
            // Detached, so the sleepers live on while the loop starts the next one.
            sleeper.detach();
        }
    });
    // The clash depends on timing, hence several rounds. The checks inside use EXPECT because an
    // ASSERT would return while the thread can still be joined, and its destructor would then end
    // the whole program.
    for (int i = 0; i < 10; ++i) {
        auto start = std::chrono::steady_clock::now();
        finished result = run_echo({"output"});
        EXPECT_EQ(result.output, "out 1\nerr 1\nout 2\n");
        // If a sleeper held the pipe, reading would not end before the sleeper does. The limit
        // must therefore stay below a sleeper's lifetime, or the mistake would go unnoticed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "round " << i;
    }
    // The thread uses the flag by reference, so it has to be joined before the flag goes out of
    // scope.
    done = true;
    sleepers.join();
}

// No text means that the bytes are not valid in the code page, which differs from an empty text.
// The other test source has a type of this name too; the unnamed namespaces keep them apart.
struct decode_case {
    std::string bytes;
    std::optional<std::string> text;
};

// Runs once with the default code page and once more with LANG set for 949
// (QUILLMARCH_EXPECTED_ACP tells it which page it must see).
TEST_F(win32_platform, system_text_in_the_ansi_code_page) {
    const UINT code_page = GetACP();
    // If the variable is not set, any code page is accepted and the choice of cases below decides.
    if (const char* expected = std::getenv("QUILLMARCH_EXPECTED_ACP")) {
        ASSERT_EQ(code_page, static_cast<UINT>(std::atoi(expected)));
    }

    std::vector<decode_case> cases;
    std::string hex_bytes, expected_output;
    if (code_page == 1252) {
        cases = {{"", ""}, {"plain", "plain"}, {"caf\xE9", "café"}, {"\x80 \x9F", "€ Ÿ"}};
        // The bytes spell "café", CR LF, "x", CR. The pair and the lone CR each become one LF.
        hex_bytes = "636166E90D0A780D";
        expected_output = "café\nx\n";
    } else if (code_page == 949) {
        // In this code page a Korean letter takes two bytes: C7 D1 is the first one and B1 DB the
        // second. A first byte without its partner makes the whole text fail; it is not replaced.
        cases = {{"\xC7\xD1\xB1\xDB", "한글"},
                 {"abc \xC7\xD1", "abc 한"},
                 {"\xC7", std::nullopt},
                 {"\xC7\xD1\xB1", std::nullopt}};
        hex_bytes = "C7D1B1DB0D0A";
        expected_output = "한글\n";
    } else {
        // Skipping returns from the test and is reported as such, so a page without cases does not
        // look like a pass.
        GTEST_SKIP() << "no cases for code page " << code_page;
    }
    for (const auto& [bytes, text] : cases) EXPECT_EQ(platform::decode_system_text(bytes), text) << bytes;
    // The same through a real child's captured output, with its line breaks normalised.
    EXPECT_EQ(check_output({argv_echo(), "bytes", hex_bytes}), expected_output);
}

TEST_F(win32_platform, files_and_folders_with_korean_names) {
    const std::string sub = in_folder("한글 폴더");
    const std::string file = in_folder("파일 이름.txt");
    EXPECT_FALSE(platform::path_exists(sub));
    EXPECT_FALSE(platform::is_folder(sub));
    platform::create_folder(sub);
    EXPECT_TRUE(platform::path_exists(sub));
    EXPECT_TRUE(platform::is_folder(sub));
    // A backslash at the end must not keep the folder from being found.
    EXPECT_TRUE(platform::is_folder(sub + "\\"));

    std::FILE* log = platform::open_log_file(file);
    ASSERT_NE(log, nullptr);
    std::fputs("a\nb", log);
    std::fclose(log);
    EXPECT_TRUE(platform::path_exists(file));
    EXPECT_FALSE(platform::is_folder(file));
    EXPECT_FALSE(platform::path_exists(""));

    // Expects an error with exactly this code and with the path in its message. The cast is needed
    // because error values are signed and Win32 codes are not.
    auto create_fails_with = [](const std::string& path, DWORD code) {
        try {
            platform::create_folder(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), static_cast<int>(code)) << error.what();
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    };
    // Creating an existing folder is an error and not a silent success, and missing parent folders
    // are not created on the way.
    create_fails_with(sub, ERROR_ALREADY_EXISTS);
    create_fails_with(in_folder("없음\\아래"), ERROR_PATH_NOT_FOUND);
}

TEST_F(win32_platform, log_files_are_binary_emptied_and_not_inherited) {
    const std::string path = in_folder("로그.txt");
    std::FILE* first = platform::open_log_file(path);
    ASSERT_NE(first, nullptr);
    // Longer than the second text, so anything left of it would show at the end if opening did not
    // empty the file.
    std::fputs("an older and longer text\n", first);
    std::fclose(first);

    std::FILE* log = platform::open_log_file(path);
    ASSERT_NE(log, nullptr);
    DWORD flags = 0;
    // Goes from the C stream to its descriptor and on to the Win32 handle, which alone carries the
    // inherit flag. With that flag set, children that inherit handles could keep the log open.
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(log))), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    // Text mode would write "one\r\ntwo\r\r\n" here; binary mode must leave both line ends as they
    // are.
    std::fputs("one\ntwo\r\n", log);
    std::fclose(log);
    EXPECT_EQ(read_file(path), "one\ntwo\r\n");

    // A log that cannot be opened gives a null pointer, unlike create_folder, which throws.
    EXPECT_EQ(platform::open_log_file(in_folder("없음\\로그.txt")), nullptr);
}

// Accepts up to 8 bytes before the first dot and up to 3 after it, without blanks. PROGRA~1 just
// fits, argv_echo with its 9 does not. The separate search for a second dot is needed because
// "a.b.c" leaves "b.c", which is short enough to pass the length check.
bool is_short_name(const std::string& name) {
    auto dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 && extension.find('.') == std::string::npos &&
           name.find(' ') == std::string::npos;
}

TEST_F(win32_platform, program_folder_in_short_form) {
    const std::string folder = platform::program_folder();
    // Same folder as the module's own path, each part in 8.3 form.
    wchar_t long_form[MAX_PATH * 4];
    // Expands the short parts again so that the two paths can be compared. The result is the
    // length without the closing NUL, or 0 on failure.
    DWORD length = GetLongPathNameW(to_wide(folder).c_str(), long_form, MAX_PATH * 4);
    ASSERT_GT(length, 0u) << folder;
    // TRUE ignores case, and -1 tells the call to find the end of the second path by its NUL.
    EXPECT_EQ(CompareStringOrdinal(long_form, static_cast<int>(length), module_folder().c_str(), -1, TRUE),
              CSTR_EQUAL)
        << from_wide(long_form);
    // The path must go beyond the drive root, because its parts are read from index 3, after the
    // drive letter, colon and backslash.
    ASSERT_GT(folder.size(), 3u);
    ASSERT_EQ(folder.substr(1, 2), ":\\") << folder;
    std::size_t start = 3;
    for (std::size_t end; start < folder.size(); start = end + 1) {
        // The last part has no backslash after it, so the search result is clamped to the end.
        // "C:\AB\CD" gives AB from 3 to 5, then CD from 6 to 8, and the next start of 9 ends the
        // loop.
        end = std::min(folder.find('\\', start), folder.size());
        EXPECT_TRUE(is_short_name(folder.substr(start, end - start))) << folder;
    }
    // In contrast to the folder, the program's path keeps its long form. The file name is fixed
    // here, so renaming the test program breaks this check.
    EXPECT_EQ(platform::program_file(), from_wide(module_folder()) + "\\unit_tests.exe");
}

TEST_F(win32_platform, opening_a_missing_folder_fails) {
    const std::string missing = in_folder("없는 폴더");
    try {
        platform::open_folder(missing);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
        // Which code comes back is left open; it only must not be 0, and the message has to name
        // the folder.
        EXPECT_NE(error.code().value(), 0);
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace quillmarch
