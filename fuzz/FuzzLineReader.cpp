/*
 * Feeds arbitrary bytes to the line reader and traps when the lines it hands out add up to more
 * bytes than the input held. A file error is an accepted outcome.
 */
#include "import/LineReader.h"
#include "support/Errors.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// Writes the input to a file and reads every line, as the loader does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id keeps fuzzing processes that run side by side off each other's file.
    static const std::string path = "/tmp/rvfuzz-lines-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        rv::LineReader reader(path);
        const int count = reader.LineCount();
        std::size_t total = 0;
        for (int i = 1; i <= count; ++i)
            total += reader.Line(i).size();
        if (total > size)
            __builtin_trap();
    } catch (const rv::EFileError&) {
    }
    return 0;
}
