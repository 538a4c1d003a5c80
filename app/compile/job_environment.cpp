/*
 * Builds the variable list handed to the compiler process. The program's variables go through a
 * builder that keeps order and uniqueness, and the temporary folder variables are set last so that
 * they override inherited ones.
 */
#include "app/compile/job_environment.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace quillmarch {

namespace {

std::string ascii_upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// Keeps each name once, so that setting a variable cannot leave an older
// copy of it behind for the child to pick up.
class environment_builder {
public:
    void set(std::string name, std::string value) {
        // The index maps a name to its position in entries_. On Windows, "Path"=a followed by
        // "PATH"=b ends as one entry, PATH=b, in the first one's place.
        const auto found = index_.find(name);
        if (found != index_.end()) {
            entries_[found->second].second = std::move(value);
            return;
        }
        // Must precede the append: the size is still the new entry's position, and name has not
        // been moved from yet.
        index_.emplace(name, entries_.size());
        entries_.emplace_back(std::move(name), std::move(value));
    }

    environment take() { return std::move(entries_); }

private:
    environment entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace

environment make_compiler_environment(const environment& program_environment,
                                      std::string_view temp_folder, path_style style) {
    environment_builder builder;
    for (const auto& [name, value] : program_environment) {
        // Windows ignores case in variable names, so an inherited "Temp" has to become "TEMP" to
        // be replaced below.
        builder.set(style == path_style::windows ? ascii_upper(name) : name, value);
    }
    const std::string temp(temp_folder);
    builder.set("TEMP", temp);
    builder.set("TMP", temp);
    if (style == path_style::posix) {
        builder.set("TMPDIR", temp);
    }
    return builder.take();
}

}  // namespace quillmarch
