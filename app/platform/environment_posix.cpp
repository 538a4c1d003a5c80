/*
 * Copies the C library's environ array into owned name/value pairs, splitting at the first '=' so
 * that a value may itself contain that sign.
 */
#include "app/platform/environment.h"

#include <cstring>

extern char** environ;

namespace quillmarch::platform {

environment current_environment() {
    environment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* text = *entry;
        const char* equals = std::strchr(text, '=');
        if (!equals) continue;
        result.emplace_back(std::string(text, equals), std::string(equals + 1));
    }
    return result;
}

}  // namespace quillmarch::platform
