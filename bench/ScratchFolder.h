// A folder of the bench's own under the temporary folder, with the path of a document in it;
// removed with everything in it when the bench is done with it.
#ifndef NUMBERA_BENCH_SCRATCH_FOLDER_H
#define NUMBERA_BENCH_SCRATCH_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <string>

struct Scratch {
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "numbera-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? pattern : ".";
        path = folder + "/doc.numbera";
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string folder;
    std::string path;
};

#endif
