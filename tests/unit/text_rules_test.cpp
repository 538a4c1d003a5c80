/*
 * Checks trimming, line splitting, newline normalising, UTF-8 decoding and streamed line cutting
 * against tables of inputs and expected results. The streaming tests cut a text into single bytes
 * or random pieces, feed one object piece by piece, and compare after each piece with a fresh
 * object that got the same bytes in one feed. Finishing comes last, since it releases what is
 * still held back. The final test chains both streaming types, so the text one decodes becomes the
 * input of the other. The random generators have fixed seeds, so a failing round comes back on the
 * next run of the same build.
 */
#include "app/compile/text_rules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quillmarch {
namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes. The expected texts hold one for
// each broken piece of input.
const std::string fffd = "\xEF\xBF\xBD";

// Picks the sequence length by the size of the value and spreads the bits over it, six to each
// continuation byte. U+1680 takes the third branch: 0xE0 | 1 is E1, 0x80 | 0x1A is 9A, 0x80 | 0 is
// 80. Surrogates and values above U+10FFFF are not rejected, so callers must pass real characters.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Cuts a text into pieces of random length, empty pieces included.
std::vector<std::string> random_chunks(std::string_view text, std::mt19937& random) {
    // A length of 0 leaves the position where it is, so the loop relies on a later draw being
    // larger. Pieces of up to 4 bytes can hold a whole character or cut it anywhere.
    std::uniform_int_distribution<std::size_t> length(0, 4);
    std::vector<std::string> chunks;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last piece is clamped to what is left. An empty text gives no pieces at all, not one
        // empty piece.
        const std::size_t n = std::min(length(random), text.size() - at);
        chunks.emplace_back(text.substr(at, n));
        at += n;
    }
    return chunks;
}

// The hardest cut: each multi-byte character and each CR LF pair is split at all its inner
// borders.
std::vector<std::string> byte_chunks(std::string_view text) {
    std::vector<std::string> chunks;
    for (const char c : text) {
        chunks.emplace_back(1, c);
    }
    return chunks;
}

// --- trimming

TEST(trim, white_space_set_boundaries) {
    struct space_case {
        char32_t c;
        bool space;
    };
    // Each range is tested at both edges and just outside them, such as 08 and 09, 0D and 0E, 1C
    // and 1F. Lookalikes without width, U+200B, U+2060 and U+FEFF, count as ordinary characters.
    const space_case cases[] = {
        {0x08, false},   {0x09, true},    {0x0D, true},    {0x0E, false},  {0x1B, false},
        {0x1C, true},    {0x1F, true},    {0x20, true},    {0x21, false},  {0x84, false},
        {0x85, true},    {0x86, false},   {0x9F, false},   {0xA0, true},   {0xA1, false},
        {0x167F, false}, {0x1680, true},  {0x1681, false}, {0x180E, false}, {0x1FFF, false},
        {0x2000, true},  {0x200A, true},  {0x200B, false}, {0x2027, false}, {0x2028, true},
        {0x2029, true},  {0x202A, false}, {0x202E, false}, {0x202F, true},  {0x2030, false},
        {0x205E, false}, {0x205F, true},  {0x2060, false}, {0x2FFF, false}, {0x3000, true},
        {0x3001, false}, {0xFEFF, false}, {0x0, false},    {0x10FFFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_trim_space(c.c), c.space);
        // The character stands at both ends, so trimming has to recognise it reading forwards from
        // the start and backwards from the end.
        const std::string trimmed = trim(utf8(c.c) + "x" + utf8(c.c));
        EXPECT_EQ(trimmed, c.space ? "x" : utf8(c.c) + "x" + utf8(c.c));
    }
}

TEST(trim, removes_only_the_ends) {
    struct trim_case {
        std::string text;
        std::string trimmed;
    };
    // Literals are broken after some escapes because a hex escape would take a following letter
    // such as a or b as one more digit. In the last case the final C2 A0 is a no-break space and
    // goes, while the lone C2 before it stays.
    const trim_case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\xC2\xA0\xE3\x80\x80", ""},
        {"  C:/my work/app.py\t", "C:/my work/app.py"},
        {"\xE3\x80\x80" "a \xC2\xA0 b\xC2\xA0", "a \xC2\xA0 b"},
        {"\xE2\x80\x8B" "a\xEF\xBB\xBF", "\xE2\x80\x8B" "a\xEF\xBB\xBF"},
        // Bytes that are not UTF-8 are never white space, not even the
        // continuation bytes of a space.
        {" \xFF ", "\xFF"},
        {" \xA0 ", "\xA0"},
        {" \xC2", "\xC2"},
        {"\xE3\x80 ", "\xE3\x80"},
        {" \xC2\xC2\xA0", "\xC2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text), c.trimmed);
    }
}

// --- line splitting of a whole text

TEST(split_lines, breaks_and_edge_cases) {
    struct split_case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A break ends a line and does not open a new one: "a\n" is one line, "a\n\n" is two. CR LF
    // counts as one break, but LF CR as two, which puts an empty line between them.
    const split_case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"a\n\n", {"a", ""}},
        {"\na", {"", "a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"a\vb", {"a", "b"}},
        {"a\fb", {"a", "b"}},
        {"a\x1c" "b\x1d" "c\x1e" "d", {"a", "b", "c", "d"}},
        {"a\xC2\x85" "b", {"a", "b"}},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", {"a", "b"}},
        // Not breaks.
        {"a\x1f" "b\tc\xE2\x80\x8B" "d", {"a\x1f" "b\tc\xE2\x80\x8B" "d"}},
        {"a\xC2\xA0" "b", {"a\xC2\xA0" "b"}},
        // A lone continuation byte 85 is no U+0085, and a broken sequence
        // before a real U+0085 does not swallow it.
        {"a\x85" "b", {"a\x85" "b"}},
        {"\xE2\xC2\x85" "b", {"\xE2", "b"}},
        {"\xE2\x80\n", {"\xE2\x80"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_lines(c.text), c.lines);
    }
}

TEST(normalize_newlines, cr_and_crlf_become_lf) {
    struct newline_case {
        std::string text;
        std::string normalized;
    };
    // Only CR is rewritten; vertical tab and form feed stay, although split_lines breaks at them.
    // In "a\r\r\nb" the first CR becomes one LF and the CR LF pair a second one.
    const newline_case cases[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r", "a\nb\n"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"\r\n\r\n", "\n\n"},
        {"a\nb\vc\fd", "a\nb\vc\fd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalize_newlines(c.text), c.normalized);
    }
}

// --- incremental decoding

std::string decode_at_once(std::string_view bytes) {
    utf8_replacing_decoder decoder;
    std::string text = decoder.feed(bytes);
    // Without finish, a sequence cut off at the end of the bytes would be missing from the text
    // instead of showing as a replacement.
    return text + decoder.finish();
}

struct decode_case {
    std::string bytes;
    std::string text;
};

std::vector<decode_case> decode_cases() {
    const std::string r = fffd;
    // A prefix that could still have become a valid character gets one replacement in all; a byte
    // that fits nowhere gets its own. So E2 82 before "a" gives one, but ED A0 80 gives three,
    // since A0 may not follow ED and neither A0 nor 80 can start a character. The texts with a NUL
    // carry an explicit length, because the literal would otherwise end there.
    return {
        {"", ""},
        {"abc", "abc"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
        // Cut off at the end: one replacement for the whole prefix.
        {"\xC2", r},
        {"\xE2\x82", r},
        {"\xF1\x80\x80", r},
        {"\xE2\x82" "a", r + "a"},
        {"\xF1\x80\x80" "a", r + "a"},
        {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
        // Surrogates, overlongs, values above U+10FFFF: every byte alone.
        {"\xED\xA0\x80", r + r + r},
        {"\xED\xBF\xBF", r + r + r},
        {"\xC0\xAF", r + r},
        {"\xC1\xBF", r + r},
        {"\xE0\x80\xAF", r + r + r},
        {"\xF0\x8F\xBF\xBF", r + r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xF5\x80", r + r},
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
        {"\x80\xBF", r + r},
        {"\xFF" "a", r + "a"},
        {"\xE0\xA0" "\xF0\x90\x80" "\xC2" "x", r + r + r + "x"},
    };
}

TEST(utf8_replacing_decoder, one_shot_replaces_each_maximal_subpart) {
    for (const auto& c : decode_cases()) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decode_at_once(c.bytes), c.text);
    }
}

// Whatever the chunks, the text is the same, and every character comes out
// as soon as its last byte has arrived.
void expect_chunked_decoding(const std::vector<std::string>& chunks, const std::string& text) {
    utf8_replacing_decoder decoder;
    std::string received;
    std::string fed;
    for (const auto& chunk : chunks) {
        received += decoder.feed(chunk);
        fed += chunk;
        // A copy is finished, not the decoder itself, which must keep its held bytes for the next
        // chunk. This needs a decoder whose copies share no state.
        utf8_replacing_decoder ended = decoder;
        // What has come out, plus what ending now would add, must match decoding the same prefix
        // in one go. A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_EQ(received + ended.finish(), decode_at_once(fed)) << "after " << fed.size();
    }
    received += decoder.finish();
    EXPECT_EQ(received, text);
}

std::string long_sample() {
    std::string sample;
    for (const auto& c : decode_cases()) {
        // The bar cannot continue any sequence, so it closes a cut-off case before the next one
        // starts and keeps neighbours from joining into a valid character.
        sample += c.bytes + "|";
    }
    // The sample ends inside a character, so finish has to supply the last replacement.
    return sample + "\xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80\r\nend\xE2\x82";
}

TEST(utf8_replacing_decoder, byte_by_byte_and_random_chunks) {
    // One generator runs through all the cases, so adding or moving a case changes the cuts of
    // those after it.
    std::mt19937 random(1234);
    for (const auto& c : decode_cases()) {
        SCOPED_TRACE(c.bytes);
        expect_chunked_decoding(byte_chunks(c.bytes), c.text);
        for (int round = 0; round < 20; ++round) {
            expect_chunked_decoding(random_chunks(c.bytes, random), c.text);
        }
    }
    const std::string sample = long_sample();
    // The long sample has no hand-written result. It leans on one-shot decoding, which the table
    // test above checks on its own.
    const std::string text = decode_at_once(sample);
    expect_chunked_decoding(byte_chunks(sample), text);
    for (int round = 0; round < 200; ++round) {
        expect_chunked_decoding(random_chunks(sample, random), text);
    }
}

TEST(utf8_replacing_decoder, holds_back_only_an_unfinished_character) {
    utf8_replacing_decoder decoder;
    EXPECT_EQ(decoder.feed("a\xE2"), "a");
    EXPECT_EQ(decoder.feed("\x82"), "");
    // AC completes the character begun two feeds earlier, and the new E2 82 at the end is held
    // back in turn.
    EXPECT_EQ(decoder.feed("\xAC" "b\xE2\x82"), "\xE2\x82\xAC" "b");
    // Once a byte cannot continue the character, the held bytes go out.
    EXPECT_EQ(decoder.feed("c"), fffd + "c");
    // Finishing replaces the held F0 and also clears it: the decoder then takes "d" as fresh
    // input, and a second finish adds nothing.
    EXPECT_EQ(decoder.feed("\xF0"), "");
    EXPECT_EQ(decoder.finish(), fffd);
    EXPECT_EQ(decoder.feed("d"), "d");
    EXPECT_EQ(decoder.finish(), "");
}

// --- streamed lines

std::vector<std::string> lines_at_once(std::string_view text, bool finish) {
    // Without finish, only lines whose end has arrived are returned. "a\nb" gives "a" alone, and
    // with finish "b" as well.
    std::vector<std::string> lines;
    line_splitter splitter;
    // Copies each view into a string, so the collected lines do not depend on how long the view
    // stays valid.
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.feed(text, sink);
    if (finish) {
        splitter.finish(sink);
    }
    return lines;
}

struct stream_lines_case {
    std::string text;
    std::vector<std::string> lines;
};

// "\r\n" ends one empty line while "\n\r" ends two. Text after the last break becomes a line only
// through finish, and no extra empty line follows a final break.
const stream_lines_case stream_lines_cases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\n", {"a"}},
    {"a\nb", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\rb\r", {"a", "b"}},
    {"a\n\nb", {"a", "", "b"}},
    {"a\r\r\nb", {"a", "", "b"}},
    {"a\n\rb", {"a", "", "b"}},
    {"\r\n", {""}},
    {"\n\r", {"", ""}},
    {"a\r\n\r\n", {"a", ""}},
    // Only LF and CR end a streamed line.
    {"a\vb\fc\xE2\x80\xA8" "d\xC2\x85" "e", {"a\vb\fc\xE2\x80\xA8" "d\xC2\x85" "e"}},
    {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
};

TEST(line_splitter, one_shot) {
    for (const auto& c : stream_lines_cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lines_at_once(c.text, true), c.lines);
    }
}

// Every line goes out as soon as its end has arrived, and the lines do not
// depend on where the chunks were cut.
void expect_chunked_lines(const std::vector<std::string>& chunks,
                          const std::vector<std::string>& expected) {
    std::vector<std::string> lines;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    line_splitter splitter;
    std::string fed;
    for (const auto& chunk : chunks) {
        splitter.feed(chunk, sink);
        fed += chunk;
        // Compared with an unfinished one-shot run, so a line given out too late fails here, even
        // if the final list would have been right.
        ASSERT_EQ(lines, lines_at_once(fed, false)) << "after " << fed.size();
    }
    splitter.finish(sink);
    EXPECT_EQ(lines, expected);
}

TEST(line_splitter, byte_by_byte_and_random_chunks) {
    std::mt19937 random(99);
    for (const auto& c : stream_lines_cases) {
        SCOPED_TRACE(c.text);
        expect_chunked_lines(byte_chunks(c.text), c.lines);
        for (int round = 0; round < 30; ++round) {
            expect_chunked_lines(random_chunks(c.text, random), c.lines);
        }
    }
}

TEST(line_splitter, line_goes_out_at_its_cr_and_the_split_lf_is_skipped) {
    std::vector<std::string> lines;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    line_splitter splitter;
    splitter.feed("one\r", sink);
    EXPECT_EQ(lines, (std::vector<std::string>{"one"}));
    // An empty chunk must not make the splitter forget that the last byte was a CR; otherwise the
    // LF that follows would count as an empty line.
    splitter.feed("", sink);
    splitter.feed("\ntwo", sink);
    EXPECT_EQ(lines, (std::vector<std::string>{"one"}));
    // The first CR ends "two", the second ends an empty line, and the LF belongs to the second and
    // adds nothing.
    splitter.feed("\r", sink);
    splitter.feed("\r", sink);
    splitter.feed("\n", sink);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", ""}));
    // No text is open at this point, so finishing must not add an empty line.
    splitter.finish(sink);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", ""}));
}

// The compiler's output path: bytes, decoded as they come, cut into lines.
TEST(line_splitter, decoded_stream_in_random_reads) {
    // C3 cannot be continued by 28, so it becomes one replacement and the "(" survives. The CR
    // after "here" ends that line, and the CR LF after it ends an empty one.
    const std::string bytes =
        "Nuitka: \xED\x95\x9C\xEA\xB8\x80\r\n"
        "bad \xC3\x28 and \xED\xA0\x80 here\r"
        "\r\n"
        "\xF0\x9F\x98\x80 smile\n"
        "no end \xE2\x82";
    const std::vector<std::string> expected = {
        "Nuitka: \xED\x95\x9C\xEA\xB8\x80",
        "bad " + fffd + "( and " + fffd + fffd + fffd + " here",
        "",
        "\xF0\x9F\x98\x80 smile",
        "no end " + fffd,
    };
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // Round 0 goes byte by byte, the others use random cuts.
        const auto chunks = round == 0 ? byte_chunks(bytes) : random_chunks(bytes, random);
        utf8_replacing_decoder decoder;
        line_splitter splitter;
        std::vector<std::string> lines;
        const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
        for (const auto& chunk : chunks) {
            splitter.feed(decoder.feed(chunk), sink);
        }
        // The decoder is finished first because its last replacement still belongs to the open
        // line. The other way round, "no end " would go out without it.
        splitter.feed(decoder.finish(), sink);
        splitter.finish(sink);
        ASSERT_EQ(lines, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace quillmarch
