/*
 * Turns exception pointers into readable text and writes it to the error stream. An error raised
 * while handling another is described recursively, the earliest first.
 */
#include "app/error_report.h"

#include <system_error>
#include <typeinfo>

#include "app/program_streams.h"

namespace quillmarch {
namespace {

std::string kind_of(const std::exception& error) {
    if (dynamic_cast<const std::system_error*>(&error)) return "system error";
    if (dynamic_cast<const error_during_handling*>(&error)) return "error";
    return "error";
}

}  // namespace

std::string describe_error(const std::exception_ptr& error) {
    // A null pointer gives empty text, which the recursion below takes as having no earlier error.
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const error_during_handling& later) {
        std::string earlier = describe_error(later.earlier());
        std::string text = "error: " + std::string(later.what()) + "\n";
        if (earlier.empty()) return text;
        return earlier + "\nDuring handling of the above error, another error occurred:\n\n" + text;
    } catch (const std::exception& other) {
        return kind_of(other) + ": " + other.what() + "\n";
    } catch (...) {
        return "unknown error\n";
    }
}

void report_error(std::string_view where, const std::exception_ptr& error) {
    write_error("Exception in " + std::string(where) + ":\n" + describe_error(error));
}

}  // namespace quillmarch
