/*
 * Reads UTF-8 one sequence at a time and builds trimming, line splitting and chunked decoding on
 * that. A single reader classifies the bytes at an offset, and its callers advance by the length
 * it reports, which is at least 1, so their loops end. For streams, the decoder keeps an
 * unfinished character and the splitter an unfinished line between calls. Both need finish() after
 * the last chunk to give up what they hold.
 */
#include "app/compile/text_rules.h"

#include <cstddef>
#include <cstdint>

namespace quillmarch {

namespace {

// Outcome of reading the UTF-8 sequence that starts at one offset.
struct utf8_step {
    enum kind_type { valid, invalid, truncated } kind;
    // Meaningful for valid steps only; the other kinds leave it 0.
    char32_t code = 0;
    // valid: bytes of the character; invalid: bytes of the maximal subpart
    // that one U+FFFD replaces; truncated: bytes of the valid prefix that the
    // text ends in.
    std::size_t length = 0;
};

// Second-byte range of a multi-byte lead byte; the later bytes are always
// 80..BF. The narrow ranges rule out overlongs, surrogates and values above
// U+10FFFF.
struct lead_rule {
    // Counts the lead byte as well.
    std::size_t length;
    unsigned char second_low;
    unsigned char second_high;
};

// Returns false for 80..C1 and F5..FF, which cannot start a multi-byte character.
bool lead_rule_for(unsigned char lead, lead_rule& rule) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        rule = {2, 0x80, 0xBF};
    } else if (lead == 0xE0) {
        rule = {3, 0xA0, 0xBF};
    } else if (lead == 0xED) {
        rule = {3, 0x80, 0x9F};
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        rule = {3, 0x80, 0xBF};
    } else if (lead == 0xF0) {
        rule = {4, 0x90, 0xBF};
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        rule = {4, 0x80, 0xBF};
    } else if (lead == 0xF4) {
        rule = {4, 0x80, 0x8F};
    } else {
        return false;
    }
    return true;
}

// Requires at < text.size(). For E2 82 AC the code grows from 2 to 82 to 20AC (hex), the euro
// sign.
utf8_step read_utf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {utf8_step::valid, lead, 1};
    }
    lead_rule rule{};
    if (!lead_rule_for(lead, rule)) {
        return {utf8_step::invalid, 0, 1};
    }
    // Keeps the payload bits of the lead byte: five, four or three for lengths 2, 3 and 4.
    char32_t code = lead & (rule.length == 2 ? 0x1F : rule.length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < rule.length; ++i) {
        if (at + i >= text.size()) {
            return {utf8_step::truncated, 0, i};
        }
        const auto byte = static_cast<unsigned char>(text[at + i]);
        const unsigned char low = i == 1 ? rule.second_low : 0x80;
        const unsigned char high = i == 1 ? rule.second_high : 0xBF;
        if (byte < low || byte > high) {
            // The offending byte is not counted, so the caller reads it again as a start: E2 82 41
            // gives an invalid step of 2 bytes, then "A".
            return {utf8_step::invalid, 0, i};
        }
        code = (code << 6) | (byte & 0x3F);
    }
    return {utf8_step::valid, code, rule.length};
}

bool is_line_break(char32_t c) {
    switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

bool is_trim_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Remembers the start of the first character that is not white space and the end of the last one.
// For " a b " these are 1 and 4, giving "a b".
std::string trim(std::string_view text) {
    // One forward pass: a backward reading could not tell where an invalid
    // stretch ends and a character begins.
    std::size_t first = text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const utf8_step step = read_utf8(text, at);
        // Invalid and truncated sequences count as content, which keeps their bytes.
        const bool space = step.kind == utf8_step::valid && is_trim_space(step.code);
        if (!space) {
            if (first == text.size()) {
                first = at;
            }
            end = at + step.length;
        }
        at += step.length;
    }
    if (first == text.size()) {
        return {};
    }
    return std::string(text.substr(first, end - first));
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t line_start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const utf8_step step = read_utf8(text, at);
        if (step.kind == utf8_step::valid && is_line_break(step.code)) {
            lines.emplace_back(text.substr(line_start, at - line_start));
            at += step.length;
            // Takes CR LF as one break; otherwise "a\r\nb" would gain an empty line in the middle.
            if (step.code == U'\r' && at < text.size() && text[at] == '\n') {
                ++at;
            }
            line_start = at;
        } else {
            at += step.length;
        }
    }
    // Only a rest without a break is added here: "a\nb" gives two lines, "a\n" just one.
    if (line_start < text.size()) {
        lines.emplace_back(text.substr(line_start));
    }
    return lines;
}

// Can go byte by byte, because CR and LF never occur inside a multi-byte UTF-8 character. "\r\r\n"
// becomes two LFs.
std::string normalize_newlines(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r') {
            result += '\n';
            if (at + 1 < text.size() && text[at + 1] == '\n') {
                ++at;
            }
        } else {
            result += text[at];
        }
    }
    return result;
}

std::string utf8_replacing_decoder::feed(std::string_view bytes) {
    std::string input = std::move(pending_);
    // A moved-from string has unspecified content, so it is emptied explicitly.
    pending_.clear();
    // Bytes held back go in front of the new ones: E2 82 followed by AC in the next chunk yields
    // nothing first, then the whole character.
    input.append(bytes);

    std::string result;
    result.reserve(input.size());
    const std::string_view view(input);
    std::size_t at = 0;
    while (at < view.size()) {
        const utf8_step step = read_utf8(view, at);
        switch (step.kind) {
        case utf8_step::valid:
            result.append(view.substr(at, step.length));
            break;
        case utf8_step::invalid:
            result.append(replacement_character);
            break;
        case utf8_step::truncated:
            // The rest of this character may come with the next chunk.
            pending_.assign(view.substr(at));
            return result;
        }
        at += step.length;
    }
    return result;
}

std::string utf8_replacing_decoder::finish() {
    if (pending_.empty()) {
        return {};
    }
    // A character cut off by the end of the stream is one maximal subpart.
    pending_.clear();
    return std::string(replacement_character);
}

// For "ab\r" followed by "\ncd", the first call delivers "ab" and sets after_cr_; the second skips
// the LF and keeps "cd" as partial_.
void line_splitter::feed(std::string_view text, const line_sink& sink) {
    std::size_t line_start = 0;
    std::size_t at = 0;
    // An empty chunk leaves the flag set, since the LF may still follow; the decoder returns empty
    // text when it holds everything back.
    if (after_cr_ && !text.empty()) {
        after_cr_ = false;
        if (text.front() == '\n') {
            // Second half of a CR LF whose line has gone out already.
            line_start = at = 1;
        }
    }
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\n' && c != '\r') {
            continue;
        }
        // With nothing carried over, the sink gets a view into the chunk itself, so a sink that
        // keeps the line must copy it.
        if (partial_.empty()) {
            sink(text.substr(line_start, at - line_start));
        } else {
            partial_.append(text.substr(line_start, at - line_start));
            sink(partial_);
            partial_.clear();
        }
        if (c == '\r') {
            if (at + 1 == text.size()) {
                // The next character is not here yet, so the decision about a following LF is left
                // to the next call.
                after_cr_ = true;
            } else if (text[at + 1] == '\n') {
                ++at;
            }
        }
        line_start = at + 1;
    }
    // Appends rather than assigns, as a long line may span several chunks.
    partial_.append(text.substr(line_start));
}

void line_splitter::finish(const line_sink& sink) {
    // Resetting the flag and the rest leaves the splitter ready for a new stream.
    after_cr_ = false;
    if (!partial_.empty()) {
        sink(partial_);
        partial_.clear();
    }
}

}  // namespace quillmarch
