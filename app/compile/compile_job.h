// Preparing one compile job: its folders, the compiler's environment and
// the compile command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/compile/job_environment.h"
#include "app/compile/path_rules.h"

namespace quillmarch {

struct compile_job {
    std::string work_dir;
    std::string python_path;
    std::string my_temp;
    environment custom_env;
    std::string out_dir;
    std::vector<std::string> cmd;
};

struct compile_job_inputs {
    std::string target_file;
    std::string python_exe;
    environment program_environment;
    // Read when the command is built, after the folder step.
    std::function<std::string()> read_icon_path;
    std::function<bool()> read_show_console;
    path_style style;
};

// Forms the job and makes sure its temporary folder exists. Throws when the
// folder cannot be created.
compile_job prepare_compile_job(const compile_job_inputs& inputs);

// Creates a folder together with every missing folder above it. A folder
// that appears meanwhile is no error.
void make_folders(const std::string& path, path_style style);

}  // namespace quillmarch
