#include "app/compile/path_rules.h"

#include <cstddef>

namespace quillmarch {

namespace {

bool is_separator(char c, path_style style) {
    return c == '/' || (style == path_style::windows && c == '\\');
}

std::string_view unc_drive(std::string_view path) {
    // "//server/share": the server may not be empty and is followed by a
    // separator, and the share may not be empty.
    const auto sep = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() < 3 || !sep(path[0]) || !sep(path[1]) || sep(path[2])) {
        return {};
    }
    std::size_t server_end = 2;
    while (server_end < path.size() && !sep(path[server_end])) {
        ++server_end;
    }
    if (server_end == path.size()) {
        return {};
    }
    std::size_t share_end = server_end + 1;
    while (share_end < path.size() && !sep(path[share_end])) {
        ++share_end;
    }
    if (share_end == server_end + 1) {
        return {};
    }
    return path.substr(0, share_end);
}

}  // namespace

std::string_view drive_part(std::string_view path, path_style style) {
    if (style == path_style::posix) {
        return {};
    }
    if (path.size() >= 2 && (path[0] == '/' || path[0] == '\\') &&
        (path[1] == '/' || path[1] == '\\')) {
        // A path that starts like a share but is none has no drive at all.
        return unc_drive(path);
    }
    if (path.size() >= 2 && path[1] == ':') {
        return path.substr(0, 2);
    }
    return {};
}

std::string folder_part(std::string_view path, path_style style) {
    const std::string_view drive = drive_part(path, style);
    const std::string_view rest = path.substr(drive.size());

    std::size_t end = rest.size();
    while (end > 0 && !is_separator(rest[end - 1], style)) {
        --end;
    }
    std::size_t trimmed = end;
    while (trimmed > 0 && is_separator(rest[trimmed - 1], style)) {
        --trimmed;
    }
    if (trimmed == 0) {
        // Only separators (a root) or nothing at all: kept whole.
        trimmed = end;
    }
    std::string result(drive);
    result.append(rest.substr(0, trimmed));
    return result;
}

std::string join_path(std::string_view folder, std::string_view name, path_style style) {
    std::string result(folder);
    if (folder.empty()) {
        result.append(name);
        return result;
    }
    if (style == path_style::windows) {
        const std::string_view drive = drive_part(folder, style);
        if (drive.size() == folder.size() && drive.back() == ':') {
            // "C:x" stays relative to the current folder of drive C.
            result.append(name);
            return result;
        }
    }
    if (!is_separator(folder.back(), style)) {
        result += style == path_style::windows ? '\\' : '/';
    }
    result.append(name);
    return result;
}

}  // namespace quillmarch
