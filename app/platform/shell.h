// The desktop's handlers for web addresses and folders.
#pragma once

#include <string_view>

namespace quillmarch::platform {

// True when the default browser could be asked to open the address.
bool open_web_address(std::string_view url);

// Opens a folder with its default action, as a double click in the file
// manager would. Throws std::system_error when that cannot be done.
void open_folder(std::string_view path);

}  // namespace quillmarch::platform
