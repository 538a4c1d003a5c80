/*
 * Checks how the text that a search for an interpreter printed becomes one path. Absent or empty
 * text selects the fallback, while text with any content is cut to its first line and trimmed,
 * even when nothing remains of it.
 */
#include "app/compile/interpreter_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillmarch {
namespace {

const std::string fallback = R"(C:\PROGRA~1\QUILLM~1\python.exe)";

TEST(interpreter_choice, no_answer_gives_the_fallback) {
    EXPECT_EQ(choose_interpreter(std::nullopt, fallback), fallback);
    // An empty string counts as no answer, unlike a lone line break, which gives the empty path in
    // the next test.
    EXPECT_EQ(choose_interpreter(std::string(), fallback), fallback);
}

TEST(interpreter_choice, first_line_trimmed) {
    struct choice_case {
        std::string output;
        std::string chosen;
    };
    // White space goes beyond ASCII here: the no-break space (C2 A0) and the ideographic space (E3
    // 80 80) are trimmed, and the line separator (E2 80 A8) ends a line.
    const choice_case cases[] = {
        {"C:\\Python312\\python.exe\nC:\\Other\\python.exe\n", R"(C:\Python312\python.exe)"},
        {"C:\\Python312\\python.exe\r\nC:\\Other\\python.exe\r\n", R"(C:\Python312\python.exe)"},
        {"C:\\Python312\\python.exe", R"(C:\Python312\python.exe)"},
        {" \tC:\\Program Files\\Python\\python.exe \t\n", R"(C:\Program Files\Python\python.exe)"},
        {"\xC2\xA0" "C:\\py\\python.exe\xE3\x80\x80\n", R"(C:\py\python.exe)"},
        // Not white space: zero-width space and byte order mark.
        {"\xE2\x80\x8B" "C:\\py\\python.exe\xEF\xBB\xBF", "\xE2\x80\x8B" "C:\\py\\python.exe\xEF\xBB\xBF"},
        // Any line break ends the first line.
        {"C:\\a\xE2\x80\xA8" "C:\\b", R"(C:\a)"},
        {"C:\\a\fC:\\b", R"(C:\a)"},
        // A blank first line is an answer: the empty path.
        {"\nC:\\python.exe\n", ""},
        {"   \nC:\\python.exe", ""},
        {"\r\n", ""},
        {" \t ", ""},
        {"\v", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(choose_interpreter(c.output, fallback), c.chosen);
    }
}

}  // namespace
}  // namespace quillmarch
