#include "FileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <utility>

#include "Diagnostics.h"

namespace FileWriter {

namespace {

std::mutex& faultMutex() {
    static std::mutex mutex;
    return mutex;
}

Fault& installedFault() {
    static Fault fault;
    return fault;
}

// The error number the step meets by the tests' choice; 0 for none.
int injected(Step step, const std::string& path) {
    Fault fault;
    {
        std::lock_guard lock(faultMutex());
        fault = installedFault();
    }
    return fault ? fault(step, path) : 0;
}

// Never destroyed: files are still written while the program's other statics go at its end
// (the settings written as they are destroyed).
std::mutex& recordsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::string& recordsFolder() {
    static auto* folder = new std::string;
    return *folder;
}

bool fail(Error* error, const std::string& path, Step step, int number, std::string reason = {}) {
    if (error) {
        error->path = path;
        error->number = number;
        error->step = step;
        error->reason = reason.empty() ? reasonOfErrorNumber(number) : std::move(reason);
    }
    return false;
}

// The marker of a temporary file: ".<name>.saving-" and the six letters or digits mkstemp
// puts in.
constexpr std::string_view kInfix = ".saving-";
constexpr size_t kUniqueLength = 6;

// The record of one temporary file while it exists: a file of the records folder holding the
// temporary file's full path, written before the temporary file is made, so that no moment
// passes in which the file exists unrecorded. Best effort: a write goes on without it.
class TemporaryFileRecord {
  public:
    TemporaryFileRecord() {
        std::lock_guard lock(recordsMutex());
        m_folder = recordsFolder();
    }
    ~TemporaryFileRecord() {
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    TemporaryFileRecord(const TemporaryFileRecord&) = delete;
    TemporaryFileRecord& operator=(const TemporaryFileRecord&) = delete;

    // The temporary file will be made at this path (a full one): the record names it now.
    void note(const std::string& temporary) {
        if (m_folder.empty()) return;
        const std::string line = temporary + "\n";
        int descriptor = -1;
        if (m_path.empty()) {
            ::mkdir(m_folder.c_str(), 0700);
            std::string path = m_folder + "/write-XXXXXX";
            descriptor = ::mkostemp(path.data(), O_CLOEXEC);
            if (descriptor < 0) return;
            m_path = path;
        } else {
            descriptor = ::open(m_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (descriptor < 0) return;
        }
        const bool written =
            ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(descriptor);
        if (!written) {
            ::unlink(m_path.c_str());
            m_path.clear();
        }
    }

  private:
    std::string m_folder;
    std::string m_path;
};

// Makes the temporary file at the path, its last six characters (XXXXXX) chosen here as
// mkostemp would, each name recorded before a file is made under it. The descriptor, or -1
// with errno set.
int makeRecordedTemporaryFile(std::string& temporary, TemporaryFileRecord& record) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())
                                                                     << 32};
    const size_t unique = temporary.size() - kUniqueLength;
    // The record holds a full path: the folder as the system names it.
    const size_t slash = temporary.rfind('/');
    std::string folder = slash == std::string::npos ? "." : temporary.substr(0, slash);
    if (folder.empty()) folder = "/";
    char* real = ::realpath(folder.c_str(), nullptr);
    const std::string fullFolder = real ? std::string(real) : std::string();
    std::free(real);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = 0; i < kUniqueLength; ++i)
            temporary[unique + i] = kLetters[random() % (sizeof kLetters - 1)];
        struct stat existing;
        if (::lstat(temporary.c_str(), &existing) == 0) continue;
        if (!fullFolder.empty())
            record.note(fullFolder + "/" +
                        temporary.substr(slash == std::string::npos ? 0 : slash + 1));
        const int descriptor =
            ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

std::pair<std::string, std::string> folderAndName(const std::string& target) {
    const size_t slash = target.find_last_of('/');
    if (slash == std::string::npos) return {".", target};
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

// A long name is shortened so that the temporary file's name stays within what a folder
// accepts; its writes and the cleaning up both use this.
std::string temporaryPrefix(const std::string& name) {
    constexpr size_t kMostNameBytes = NAME_MAX - 1 - kInfix.size() - kUniqueLength;
    return "." + name.substr(0, kMostNameBytes) + std::string(kInfix);
}

bool isUniquePart(std::string_view text) {
    if (text.size() != kUniqueLength) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isTemporaryOf(std::string_view entry, const std::string& name) {
    const std::string prefix = temporaryPrefix(name);
    return entry.size() == prefix.size() + kUniqueLength &&
           entry.substr(0, prefix.size()) == prefix && isUniquePart(entry.substr(prefix.size()));
}

// A symbolic link keeps pointing at its file: the file it names is written.
std::string resolvedTarget(const std::string& path, bool followsLink) {
    struct stat info;
    if (!followsLink || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string target = real;
        std::free(real);
        return target;
    }
    // A link to nothing: the link itself is replaced.
    return path;
}

// Why the thing at the target may not be replaced; empty when it may (or nothing is there). A
// link left at a resolved target names nothing and is replaced as any link.
std::string unfitTarget(const std::string& target, int* number) {
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0) return {};
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return {};
    *number = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return S_ISDIR(info.st_mode) ? "is a folder, not a file" : "not a regular file";
}

// The process's file creation mask, read without changing it (umask() would, for every
// thread at once).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

bool writeAll(int descriptor, std::string_view bytes, int* number) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            *number = errno;
            return false;
        }
        // A write that takes nothing would never end.
        if (count == 0) {
            *number = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

std::string reasonOfErrorNumber(int number) {
    switch (number) {
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file is larger than the system allows";
        case EROFS:
            return "the disk is read-only";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOENT:
            return "the folder does not exist";
        case ENOTDIR:
            return "a part of the path is not a folder";
        case EISDIR:
            return "is a folder, not a file";
        case ENAMETOOLONG:
            return "the name is too long";
        case EIO:
            return "the disk reported an error";
        case 0:
            return "it could not be written";
        default:
            return std::strerror(number);
    }
}

bool isTemporaryFileName(std::string_view name) {
    if (name.size() < 1 + kInfix.size() + kUniqueLength || name.front() != '.') return false;
    const size_t infix = name.size() - kUniqueLength - kInfix.size();
    return name.substr(infix, kInfix.size()) == kInfix &&
           isUniquePart(name.substr(name.size() - kUniqueLength));
}

void setFaultForTesting(Fault fault) {
    std::lock_guard lock(faultMutex());
    installedFault() = std::move(fault);
}

bool write(const std::string& path, std::string_view bytes, Error* error, const Options& options) {
    if (path.empty()) return fail(error, path, Step::create, EINVAL, "no file was named");
    const std::string target = resolvedTarget(path, options.followsLink);
    int number = 0;
    if (std::string why = unfitTarget(target, &number); !why.empty())
        return fail(error, path, Step::check, number, why);
    removeStaleTemporaryFiles(target);

    const auto [folder, name] = folderAndName(target);
    std::string temporary = folder + "/" + temporaryPrefix(name) + std::string(kUniqueLength, 'X');
    number = injected(Step::create, path);
    // Gone with the temporary file, renamed or removed, however this ends.
    TemporaryFileRecord record;
    const int descriptor = number ? -1 : makeRecordedTemporaryFile(temporary, record);
    if (descriptor < 0) {
        number = number ? number : errno;
        // The new file goes into the folder first: a refusal there is the folder's.
        if (number == EACCES || number == EPERM)
            return fail(error, path, Step::create, number,
                        "you may not write into the folder “" + folder + "”");
        return fail(error, path, Step::create, number);
    }
    // Held while the file is written: a write still running is told from one that was killed.
    ::flock(descriptor, LOCK_EX | LOCK_NB);

    bool open = true;
    auto abandon = [&](Step step, int failure, std::string reason = {}) {
        if (open) ::close(descriptor);
        ::unlink(temporary.c_str());
        return fail(error, path, step, failure, std::move(reason));
    };
    // The new file takes the old one's permissions (and owner, where it may); a new file those
    // of a usual new file.
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)::fchown(descriptor, old.st_uid, old.st_gid);
    const mode_t mode =
        replacing ? (old.st_mode & 07777) : (options.newFileMode & ~currentUmask() & 07777);
    if (::fchmod(descriptor, mode) != 0) return abandon(Step::create, errno);

    if ((number = injected(Step::write, path)) != 0) return abandon(Step::write, number);
    if (!writeAll(descriptor, bytes, &number)) return abandon(Step::write, number);
    if ((number = injected(Step::flush, path)) != 0) return abandon(Step::flush, number);
    if (::fsync(descriptor) != 0) return abandon(Step::flush, errno);
    number = injected(Step::close, path);
    open = false;
    if (::close(descriptor) != 0 && !number) number = errno;
    if (number) return abandon(Step::close, number);

    // The writing took a while: what is at the path may have changed meanwhile.
    if (std::string why = unfitTarget(target, &number); !why.empty())
        return abandon(Step::check, number, why);
    if ((number = injected(Step::commit, path)) != 0) return abandon(Step::commit, number);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(Step::commit, errno);

    // The rename reaches the disk with the folder's entry. The new file is in place by now,
    // whatever this answers: a failure is only told to the log.
    number = injected(Step::folderFlush, path);
    const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        if (::fsync(folderDescriptor) != 0 && errno != EINVAL && !number) number = errno;
        ::close(folderDescriptor);
    }
    if (number)
        Diagnostics::errorf("Warning: the folder of '%s' could not be flushed to disk: %s",
                            path.c_str(), reasonOfErrorNumber(number).c_str());
    return true;
}

void setTemporaryFileRecords(const std::string& folder) {
    std::lock_guard lock(recordsMutex());
    recordsFolder() = folder;
}

size_t removeRecordedTemporaryFiles(const std::string& folder) {
    if (folder.empty()) return 0;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return 0;
    size_t removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.rfind("write-", 0) != 0) continue;
        const std::string record = folder + "/" + name;
        std::string temporary;
        {
            std::ifstream in(record);
            std::getline(in, temporary);
        }
        const size_t slash = temporary.find_last_of('/');
        bool keepRecord = false;
        if (slash != std::string::npos && temporary.front() == '/' &&
            isTemporaryFileName(std::string_view(temporary).substr(slash + 1))) {
            const int descriptor =
                ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) {
                struct stat status;
                // A write still running holds its file's lock: its record stays.
                if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
                    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
                        keepRecord = true;
                    } else if (::unlink(temporary.c_str()) == 0) {
                        ++removed;
                        Diagnostics::errorf(
                            "Removed the temporary file of an unfinished save: '%s'",
                            temporary.c_str());
                    }
                }
                ::close(descriptor);
            }
        }
        if (!keepRecord) ::unlink(record.c_str());
    }
    ::closedir(directory);
    return removed;
}

size_t removeStaleTemporaryFiles(const std::string& path) {
    if (path.empty()) return 0;
    const auto [folder, name] = folderAndName(resolvedTarget(path, true));
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return 0;
    const int folderDescriptor = ::dirfd(directory);
    size_t removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTemporaryOf(entry->d_name, name)) continue;
        const int descriptor = ::openat(folderDescriptor, entry->d_name,
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat status;
        // The lock is free only when no write holds the file any more.
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(folderDescriptor, entry->d_name, 0) == 0) {
            ++removed;
            Diagnostics::errorf("Removed the temporary file of an unfinished save: '%s/%s'",
                                folder.c_str(), entry->d_name);
        }
        ::close(descriptor);
    }
    ::closedir(directory);
    return removed;
}

}  // namespace FileWriter
