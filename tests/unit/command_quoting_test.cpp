/*
 * Checks how a list of arguments becomes one Windows command line, from two sides. Fixed tables
 * pin the exact text that quote_msvcrt_argument gives for one item and join_msvcrt_command_line
 * for a list. A small parser in this file then cuts joined lines apart again, and a randomised
 * test demands that the cut returns the very items that went in. The tables fix the spelling, the
 * round trip fixes the meaning.
 */
#include "app/compile/command_quoting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillmarch {
namespace {

TEST(command_quoting, quotes_items_by_c_runtime_rules) {
    struct quoting_case {
        std::string item;
        std::string quoted;
    };
    // Surrounding quotes appear only for an empty item or one with a blank or tab; a quote alone
    // is just escaped. Backslashes in front of a quote are doubled and one more is added for the
    // quote itself, so the single one in a\"b becomes three.
    const quoting_case cases[] = {
        {"abc", "abc"},
        {"", R"("")"},
        {"a b", R"("a b")"},
        {"a\tb", "\"a\tb\""},
        {" ", R"(" ")"},
        {R"(a"b)", R"(a\"b)"},
        {R"(")", R"(\")"},
        {R"(a\"b)", R"(a\\\"b)"},
        {R"(a\\"b c)", R"("a\\\\\"b c")"},
        {R"(a b"c)", R"("a b\"c")"},
        // Backslashes that precede no quote stay single.
        {R"(a\\b)", R"(a\\b)"},
        {R"(\\server\share)", R"(\\server\share)"},
        {R"(C:\path\)", R"(C:\path\)"},
        {R"(\)", R"(\)"},
        // Backslashes that end a quoted item would escape the closing quote.
        {R"(C:\my path\)", R"("C:\my path\\")"},
        {R"(C:\my path\\)", R"("C:\my path\\\\")"},
        {R"(\ )", R"("\ ")"},
        {R"(a\b\"c d)", R"("a\b\\\"c d")"},
        {"C:/Program Files/Python/python.exe", R"("C:/Program Files/Python/python.exe")"},
        {"\xED\x95\x9C \xEA\xB8\x80", "\"\xED\x95\x9C \xEA\xB8\x80\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(quote_msvcrt_argument(c.item), c.quoted);
    }
}

TEST(command_quoting, joins_items_with_one_blank) {
    EXPECT_EQ(join_msvcrt_command_line({}), "");
    EXPECT_EQ(join_msvcrt_command_line({"where", "python"}), "where python");
    EXPECT_EQ(join_msvcrt_command_line({"", "a b", ""}), R"("" "a b" "")");
    EXPECT_EQ(join_msvcrt_command_line({R"(C:\Program Files\python.exe)", "-m", "nuitka",
                                        R"(--output-dir=C:/my work\build_out)",
                                        "C:/my work/app.py"}),
              R"("C:\Program Files\python.exe" -m nuitka "--output-dir=C:/my work\build_out" )"
              R"("C:/my work/app.py")");
}

// How the Microsoft C runtime cuts a command line into argv.
std::vector<std::string> parse_msvcrt_command_line(const std::string& line) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        if (at == line.size()) {
            return items;
        }
        std::string item;
        bool in_quotes = false;
        // A blank or tab ends the item only outside quotes. An item written as "" still enters
        // this loop, so it is pushed as an empty string and not lost.
        while (at < line.size() && (in_quotes || (line[at] != ' ' && line[at] != '\t'))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == '"') {
                // In front of a quote, each pair of backslashes gives one, and an odd one left
                // over makes the quote literal. Three backslashes and a quote thus give one
                // backslash and a quote character.
                item.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    item += '"';
                } else {
                    in_quotes = !in_quotes;
                }
                ++at;
            } else {
                item.append(backslashes, '\\');
                // The separator test is repeated because the backslash run may have moved on to a
                // blank that ends the item.
                if (at < line.size() && (in_quotes || (line[at] != ' ' && line[at] != '\t'))) {
                    item += line[at++];
                }
            }
        }
        items.push_back(item);
    }
}

TEST(command_quoting, child_gets_every_item_back) {
    std::mt19937 random(20240607);
    // The characters with a special role in quoting plus one plain letter, so that short items hit
    // many awkward mixtures.
    const char alphabet[] = {'a', ' ', '\t', '\\', '"'};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> count(1, 4);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> items(count(random));
        for (auto& item : items) {
            for (int n = length(random); n > 0; --n) {
                item += alphabet[pick(random)];
            }
        }
        const std::string line = join_msvcrt_command_line(items);
        SCOPED_TRACE(line);
        ASSERT_EQ(parse_msvcrt_command_line(line), items);
    }
}

}  // namespace
}  // namespace quillmarch
