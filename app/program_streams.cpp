#include "app/program_streams.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "app/platform/file_system.h"

namespace quillmarch {
namespace {

// A stream is the process's own handle until a log file replaces it. Log
// files get CR LF line breaks.
struct program_stream {
    std::FILE* process_handle;
    std::FILE* log_file = nullptr;

    void write(std::string_view text) {
        if (!log_file) {
            std::fwrite(text.data(), 1, text.size(), process_handle);
            std::fflush(process_handle);
            return;
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t newline = text.find('\n', start);
            std::size_t end = newline == std::string_view::npos ? text.size() : newline;
            std::fwrite(text.data() + start, 1, end - start, log_file);
            if (newline == std::string_view::npos) break;
            std::fwrite("\r\n", 1, 2, log_file);
            start = newline + 1;
        }
        // Reports are rare; each reaches the disk at once, also before a crash.
        std::fflush(log_file);
    }
};

std::mutex streams_mutex;
program_stream error_stream{stderr};
program_stream output_stream{stdout};

bool redirect(program_stream& stream, const char* file_name) {
    std::FILE* file = platform::open_log_file(file_name);
    if (!file) return false;
    stream.log_file = file;
    return true;
}

}  // namespace

void write_error(std::string_view text) {
    std::lock_guard lock(streams_mutex);
    error_stream.write(text);
}

void write_output(std::string_view text) {
    std::lock_guard lock(streams_mutex);
    output_stream.write(text);
}

void redirect_program_streams() {
    std::lock_guard lock(streams_mutex);
    if (!redirect(error_stream, "error_log.txt")) return;
    redirect(output_stream, "output_log.txt");
}

void close_program_streams() {
    std::lock_guard lock(streams_mutex);
    for (program_stream* stream : {&error_stream, &output_stream}) {
        if (stream->log_file) {
            std::fclose(stream->log_file);
            stream->log_file = nullptr;
        }
    }
}

}  // namespace quillmarch
