// The program's own environment as a list of name/value pairs.
#pragma once

#include "app/compile/job_environment.h"

namespace quillmarch::platform {

environment current_environment();

}  // namespace quillmarch::platform
