// The harness itself: a window opens on the stand-ins and a whole job runs.
#include "support/gui_fixture.h"

namespace quillmarch::testing {
namespace {

using harness_test = gui_test;

// Waits for the version query to end before it starts the job, so the check is not still running
// its query beside it.
TEST_F(harness_test, window_finds_standin_and_runs_a_job) {
    Quillmarch& window = open_window();
    EXPECT_EQ(window.python_exe, fakes().python());
    ASSERT_TRUE(pump_until([&] { return fakes().calls("version") == 1 && fakes().finished("version", 0); }));

    std::string script = fakes().dir() + "/app.py";
    write_file(script, "print(1)\n");
    // The second line holds only blanks and the third ends in CR LF. The log below has neither the
    // blank line nor the CR; its one empty line stands after the compiler's output, ahead of the
    // closing message.
    fakes().set("compile.out", "line one\n  \nline two\r\n");
    fakes().set("compile.make_output_dir", "");
    set_entry_text(window.file_path_entry, script);
    press(".run");
    ASSERT_TRUE(wait_for_job_end(window));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
        "🚀 컴파일러 최적화 모드 가동...", "line one", "line two", "",
        "✅ 모든 빌드 과정이 성공적으로 완료되었습니다!"}));
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "성공");
    EXPECT_EQ(cget(".run", "-text"), "🚀 EXE 변환 시작 (LTO 충돌 방지 모드)");
}

}  // namespace
}  // namespace quillmarch::testing
