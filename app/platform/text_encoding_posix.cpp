/*
 * Converts text from the user's codeset to UTF-8 with iconv, all or nothing: one undecodable
 * sequence discards the whole result. The codeset is looked up on the first call and kept, so
 * later locale changes have no effect.
 */
#include "app/platform/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <string>

namespace quillmarch::platform {
namespace {

// The codeset of the user's locale, read without touching the global locale
// (which the toolkit owns).
std::string locale_codeset() {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    // This names plain ASCII, so without a usable locale a byte above 127 makes decoding fail.
    if (user == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
    std::string codeset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return codeset.empty() ? "ANSI_X3.4-1968" : codeset;
}

}  // namespace

std::optional<std::string> decode_system_text(std::string_view bytes) {
    static const std::string codeset = locale_codeset();
    iconv_t converter = iconv_open("UTF-8", codeset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

    std::string result;
    std::string input(bytes);
    char* in = input.data();
    std::size_t in_left = input.size();
    char buffer[4096];
    std::optional<std::string> answer;
    for (;;) {
        char* out = buffer;
        std::size_t out_left = sizeof buffer;
        // iconv moves in and in_left forward, so the next round resumes where this one stopped.
        std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
        // Appended before the result is checked, because a full buffer is reported as an error
        // although it holds converted text.
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done != static_cast<std::size_t>(-1)) {
            if (in_left == 0) answer = std::move(result);
            break;
        }
        if (errno != E2BIG) break;  // EILSEQ or EINVAL: not decodable
    }
    iconv_close(converter);
    return answer;
}

}  // namespace quillmarch::platform
