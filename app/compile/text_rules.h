// Text rules shared by the interpreter search, the compile request and the
// compile run. All texts are UTF-8; nothing here does I/O.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmarch {

// White space for trimming: Unicode category Zs or bidi class WS, B or S.
// U+200B and U+FEFF are deliberately not white space.
bool is_trim_space(char32_t c);

// Removes white space at both ends and nothing inside. Bytes that are not
// valid UTF-8 are kept as they are (they are never white space).
std::string trim(std::string_view text);

// Splits at LF, CR, CR LF, VT, FF, U+001C..U+001E, U+0085, U+2028, U+2029.
// A break at the very end starts no further line; an empty text has no line.
std::vector<std::string> split_lines(std::string_view text);

// Text mode of a captured stream: CR LF and a lone CR both become LF.
std::string normalize_newlines(std::string_view text);

// Decodes UTF-8 as it arrives, chunk by chunk, replacing each invalid
// sequence (maximal subpart) by U+FFFD. A sequence split across two chunks
// is held back until the next chunk or finish().
class utf8_replacing_decoder {
public:
    std::string feed(std::string_view bytes);
    std::string finish();

private:
    std::string pending_;
};

// Cuts decoded text into lines at LF, CR or CR LF, also when a CR LF pair is
// split across two chunks. A line is delivered as soon as its end arrives;
// finish() delivers a last line that has no end.
class line_splitter {
public:
    using line_sink = std::function<void(std::string_view line)>;

    void feed(std::string_view text, const line_sink& sink);
    void finish(const line_sink& sink);

private:
    std::string partial_;
    bool after_cr_ = false;
};

}  // namespace quillmarch
