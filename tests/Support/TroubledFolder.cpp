/*
 * Makes a folder where writes fail in one of three ways, chosen by what the process may do. As
 * superuser, a full or read-only disk is a private tmpfs mounted on the folder when it is built,
 * which arm then fills or remounts read-only. Otherwise the trouble comes from chmod 0555, or for
 * an unmounted full disk from a zero file-size limit set by InThisProcess. InThisProcess also
 * injects a FileWriter fault where the superuser would pass over permissions. arm and disarm each
 * return early when repeated, through m_armed, and the destructor disarms before unmounting and
 * removing the folder.
 */
#include "TroubledFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "FileWriter.h"

namespace {

// The filling that makes a disk full; not one of the folder's names.
constexpr const char* kFilling = ".trouble-filling";

bool isSuperuser() { return ::geteuid() == 0; }

// Fills the disk until not one more page can be had.
void fill(const std::string& path) {
    // O_TRUNC makes a repeated fill start from an empty file.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) return;
    std::vector<char> chunk(64 * 1024, 'x');
    // 64 KiB chunks are written until one fails or is short, and then the size halves down to a
    // single byte, so the last free bytes are taken too.
    for (size_t size = chunk.size(); size > 0; size /= 2)
        while (::write(descriptor, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::close(descriptor);
}

}  // namespace

const char* nameOf(WriteTrouble trouble) {
    switch (trouble) {
        case WriteTrouble::fullDisk:
            return "fullDisk";
        case WriteTrouble::readOnlyDisk:
            return "readOnlyDisk";
        case WriteTrouble::noPermission:
            return "noPermission";
    }
    return "";
}

TroubledFolder::TroubledFolder(WriteTrouble trouble, std::string path)
    : m_trouble(trouble), m_path(std::move(path)) {
    std::error_code ignored;
    // Errors are discarded, and a folder that already exists is reused.
    std::filesystem::create_directories(m_path, ignored);
    // The superuser mounts a disk of its own, small enough to fill at once.
    if (trouble != WriteTrouble::noPermission && isSuperuser()) {
        // Only the full disk gets a size limit, 1 MiB, so filling it is quick; mode 0755 sets the
        // permissions of the tmpfs root.
        const char* size = trouble == WriteTrouble::fullDisk ? "size=1m,mode=0755" : "mode=0755";
        // When the mount fails, m_mounted stays false and means, arm and InThisProcess use their
        // unmounted branches.
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size) == 0;
    }
}

TroubledFolder::~TroubledFolder() {
    disarm();
    // A detached unmount succeeds even while files are held open, so remove_all then works on the
    // folder beneath.
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TroubledFolder::means() const {
    switch (m_trouble) {
        case WriteTrouble::fullDisk:
            return m_mounted ? "a full tmpfs" : "the file size limit";
        case WriteTrouble::readOnlyDisk:
            if (m_mounted) return "a read-only tmpfs";
            // Without a mount, chmod does not stop the superuser, so InThisProcess injects EROFS
            // instead.
            return isSuperuser() ? "an injected read-only fault" : "folder permissions";
        case WriteTrouble::noPermission:
            return isSuperuser() ? "folder permissions without the superuser's override"
                                 : "folder permissions";
    }
    return "";
}

void TroubledFolder::arm() {
    if (m_armed) return;
    m_armed = true;
    switch (m_trouble) {
        case WriteTrouble::fullDisk:
            // The filling lives inside the folder, and names() leaves it out.
            if (m_mounted) fill(file(kFilling));
            break;
        case WriteTrouble::readOnlyDisk:
            if (m_mounted) {
                ::mount(nullptr, m_path.c_str(), nullptr,
                        MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
                break;
            }
            ::chmod(m_path.c_str(), 0555);
            break;
        case WriteTrouble::noPermission:
            ::chmod(m_path.c_str(), 0555);
            break;
    }
}

void TroubledFolder::disarm() {
    if (!m_armed) return;
    m_armed = false;
    switch (m_trouble) {
        case WriteTrouble::fullDisk:
            ::unlink(file(kFilling).c_str());
            break;
        case WriteTrouble::readOnlyDisk:
            if (m_mounted) {
                ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV,
                        nullptr);
                break;
            }
            ::chmod(m_path.c_str(), 0755);
            break;
        case WriteTrouble::noPermission:
            ::chmod(m_path.c_str(), 0755);
            break;
    }
}

bool TroubledFolder::reachesOtherPrograms() const {
    // False only for a full disk without its own tmpfs, whose trouble comes from InThisProcess.
    return m_trouble != WriteTrouble::fullDisk || m_mounted;
}

std::vector<std::string> TroubledFolder::launcher() const {
    const bool byPermissions = m_trouble == WriteTrouble::noPermission ||
                               (m_trouble == WriteTrouble::readOnlyDisk && !m_mounted);
    // An empty launcher means the program is started directly.
    if (!byPermissions || !isSuperuser()) return {};
    // setpriv drops from the bounding set the capabilities that let root ignore file permissions,
    // before it runs the program.
    return {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
}

TroubledFolder::InThisProcess::InThisProcess(const TroubledFolder& folder) {
    switch (folder.m_trouble) {
        case WriteTrouble::fullDisk:
            if (folder.m_mounted) return;
            // Every file this process writes meets the limit meanwhile; the signal it would
            // send is turned into the error a full disk gives.
            struct rlimit limit;
            // If getrlimit fails, this falls through to the injected ENOSPC fault.
            if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) break;
            m_savedLimit = limit.rlim_cur;
            // Only the soft limit is lowered, so the destructor can raise it back.
            limit.rlim_cur = 0;
            ::signal(SIGXFSZ, SIG_IGN);
            // m_sizeLimit is set only on success, so the destructor restores only what was
            // changed.
            m_sizeLimit = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            return;
        case WriteTrouble::readOnlyDisk:
        case WriteTrouble::noPermission:
            if (!isSuperuser() ||
                (folder.m_trouble == WriteTrouble::readOnlyDisk && folder.m_mounted))
                return;
            break;
    }
    // The superuser passes over permissions in this process: the writer meets the error the
    // folder would give anyone else.
    const std::string prefix = folder.m_path + "/";
    // ENOSPC is reached only when getrlimit failed for an unmounted full disk.
    const int number = folder.m_trouble == WriteTrouble::readOnlyDisk ? EROFS
                       : folder.m_trouble == WriteTrouble::fullDisk   ? ENOSPC
                                                                      : EACCES;
    const FileWriter::Step step =
        number == ENOSPC ? FileWriter::Step::write : FileWriter::Step::create;
    FileWriter::setFaultForTesting(
        [prefix, number, step](FileWriter::Step at, const std::string& path) {
            // rfind(prefix, 0) == 0 tests for a prefix, and the trailing "/" keeps a sibling
            // folder whose name starts the same from matching; 0 means no fault.
            return at == step && path.rfind(prefix, 0) == 0 ? number : 0;
        });
    m_fault = true;
}

TroubledFolder::InThisProcess::~InThisProcess() {
    if (m_fault) FileWriter::setFaultForTesting({});
    if (m_sizeLimit) {
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(m_savedLimit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    }
}

std::set<std::string> TroubledFolder::names() const {
    std::set<std::string> names;
    std::error_code ignored;
    // With the error code, a missing folder yields no names instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != kFilling) names.insert(name);
    }
    return names;
}

std::vector<std::string> TroubledFolder::strayTemporaryFiles() const {
    std::vector<std::string> stray;
    for (const std::string& name : names())
        if (FileWriter::isTemporaryFileName(name)) stray.push_back(name);
    return stray;
}
