// Every file the system writes goes through here, and is written whole or not at all. The bytes
// go to a hidden temporary file beside the target (".<name>.saving-XXXXXX"); every write, the
// flush to disk and the close are checked; the rename over the target is the commit; then the
// folder is flushed so that the rename itself reaches the disk. On any failure the temporary
// file is removed and the file that was there is left byte for byte as it was, and the error
// names the file and the reason (the disk is full, the disk is read-only, permission denied...).
//
// A write killed half-way leaves its temporary file; it is locked while the write runs, so the
// next write to the same target (or removeStaleTemporaryFiles) tells it from a running one and
// removes it. A program that keeps records of its temporary files (setTemporaryFileRecords)
// finds those it left anywhere at its next start (removeRecordedTemporaryFiles).
#ifndef NUMBERA_PLATFORM_FILE_WRITER_H
#define NUMBERA_PLATFORM_FILE_WRITER_H

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace FileWriter {

// The steps of a write, in order.
enum class Step { create, write, flush, close, check, commit, folderFlush };

struct Error {
    std::string path;  // the file that was to be written
    int number = 0;    // the system's error number of the failing step (0 for none)
    Step step = Step::create;
    std::string reason;  // for a person: "the disk is full", "permission denied"...

    // "<path>: <reason>"
    std::string description() const { return path + ": " + reason; }
};

struct Options {
    // Permissions of a new file (the process's umask applies); a file written over keeps its
    // own permissions and, where the process may give it, its owner.
    mode_t newFileMode = 0666;
    // A symbolic link at the path: true writes the file it names (a document keeps its link),
    // false replaces the link itself.
    bool followsLink = true;
};

// Writes the bytes as the file at the path. False, with the error filled in (may be null),
// when the file could not be written; the file that was there is then unchanged and no
// temporary file is left. Only a regular file (or, as above, a link) is ever replaced: a
// folder, a device or a pipe at the path is refused.
bool write(const std::string& path, std::string_view bytes, Error* error = nullptr,
           const Options& options = {});

// The temporary files of writes of the target that were killed before they finished (those
// no running write holds) are removed; answers how many went.
size_t removeStaleTemporaryFiles(const std::string& path);

// From now on each write records where its temporary file is, in a file of its own in the
// folder (made when missing), for as long as the temporary file exists; empty records nothing.
// A record that cannot be written does not stop the write.
void setTemporaryFileRecords(const std::string& folder);
// The temporary files the folder's records name that no running write holds are removed, with
// their records; answers how many files went. Nothing else is ever removed: a record naming a
// file that is not a temporary file of a write (by its name) only loses its record.
size_t removeRecordedTemporaryFiles(const std::string& folder);

// Whether the name is that of a temporary file of some write (a hidden ".…saving-XXXXXX").
bool isTemporaryFileName(std::string_view name);

// The reason for a person of a system error number met while writing.
std::string reasonOfErrorNumber(int number);

// Tests: from now on every write asks the function, before each step, for the error number
// the step meets (0 lets the step run as it would). Empty stops it. The function is called on
// the writing thread.
using Fault = std::function<int(Step step, const std::string& path)>;
void setFaultForTesting(Fault fault);

}  // namespace FileWriter

#endif
