// Processor time, which a busy machine disturbs much less than wall time.
#pragma once

namespace quillmarch::bench {

// Milliseconds of processor time used so far by the calling thread, and by
// the whole process.
double thread_cpu_ms();
double process_cpu_ms();

}  // namespace quillmarch::bench
