// What the window tests' support needs from the system they run on; one
// file per system beside this one.
#pragma once

#include <cstdint>
#include <string>

namespace quillmarch::testing {

// The folder of the running test program, found without the code under
// test: links resolved, and on Windows each part in its short form, as the
// program names its own folder.
std::string test_binary_folder();

// The working folder that a child started in `folder` finds itself in.
std::string child_folder_name(const std::string& folder);

// The system's text for "no such file", as a failed start reports it.
std::string file_not_found_text();

// Points the process-level standard stream 1 or 2, which children inherit,
// at a new file; the value given back restores it.
std::intptr_t redirect_standard_stream(int stream, const std::string& file);
void restore_standard_stream(int stream, std::intptr_t saved);

// Makes `opener` the desktop's handler of folders and web addresses for
// this test run, where the system looks it up in a registry.
void use_desktop_opener(const std::string& opener);

// Presses and releases the key "a" in the window `window_id` (as `winfo id`
// gives it) the way the system delivers a user's key: through the window
// system's queue, not the toolkit's. From one thread at a time.
void post_key_press(const std::string& window_id);

}  // namespace quillmarch::testing
