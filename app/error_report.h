// Reports of errors that no window shows: they go to the program's
// standard error stream.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmarch {

// An error that arose while an earlier one was being handled; a report
// names both.
class error_during_handling : public std::runtime_error {
public:
    error_during_handling(const std::string& what, std::exception_ptr earlier)
        : std::runtime_error(what), earlier_(std::move(earlier)) {}
    const std::exception_ptr& earlier() const { return earlier_; }

private:
    std::exception_ptr earlier_;
};

// The error's kind and text, earlier errors first.
std::string describe_error(const std::exception_ptr& error);

// Writes "Exception in <where>:" and the description to the error stream.
void report_error(std::string_view where, const std::exception_ptr& error);

}  // namespace quillmarch
