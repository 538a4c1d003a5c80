/*
 * Turns the inputs of one compile into a ready job record without starting the compiler. The
 * script's own folder is the base: the temporary and output folders are named below it, and the
 * environment points at the temporary one. Only the temporary folder is created here.
 */
#include "app/compile/compile_job.h"

#include <system_error>

#include "app/platform/file_system.h"

namespace quillmarch {

// Recurses upward before creating anything: for "/a/b/c" with only "/a" present, "/a/b" is made
// first, then "/a/b/c".
void make_folders(const std::string& path, path_style style) {
    std::string parent = folder_part(path, style);
    // A root is its own parent ("/" gives "/"), so the comparison with path ends the recursion
    // there.
    if (!parent.empty() && parent != path && !platform::path_exists(parent)) make_folders(parent, style);
    try {
        platform::create_folder(path);
    } catch (const std::system_error&) {
        if (!platform::is_folder(path)) throw;
    }
}

compile_job prepare_compile_job(const compile_job_inputs& inputs) {
    compile_job job;
    // A bare file name gives an empty folder, which leaves the paths below relative.
    job.work_dir = folder_part(inputs.target_file, inputs.style);
    job.python_path = inputs.python_exe;
    job.my_temp = join_path(job.work_dir, "nuitka_temp", inputs.style);
    if (!platform::path_exists(job.my_temp)) make_folders(job.my_temp, inputs.style);
    job.custom_env = make_compiler_environment(inputs.program_environment, job.my_temp, inputs.style);
    job.out_dir = join_path(job.work_dir, "build_out", inputs.style);

    job.cmd = {job.python_path, "-m", "nuitka", "--standalone", "--plugin-enable=tk-inter",
               "--assume-yes-for-downloads", "--remove-output", "--lto=no",
               "--output-dir=" + job.out_dir};
    std::string icon = inputs.read_icon_path();
    // An empty icon path leaves the option out altogether.
    if (!icon.empty()) job.cmd.push_back("--windows-icon-from-ico=" + icon);
    job.cmd.push_back(inputs.read_show_console() ? "--windows-console-mode=force"
                                                 : "--windows-console-mode=disable");
    job.cmd.push_back(inputs.target_file);
    return job;
}

}  // namespace quillmarch
