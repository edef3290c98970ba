// A folder where writing fails as it does on a user's machine: the disk is full, the disk is
// read-only, or the user may not write to the folder. Where the tests may mount file systems
// (the superuser, as the tests run in CI) the folder is a small tmpfs of its own, filled up or
// remounted read-only; elsewhere the trouble is made with what is at hand: the file size limit
// or a fault the one file writer injects for a full disk, the folder's permissions for the
// others.
#ifndef NUMBERA_TESTS_SUPPORT_TROUBLED_FOLDER_H
#define NUMBERA_TESTS_SUPPORT_TROUBLED_FOLDER_H

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

enum class WriteTrouble { fullDisk, readOnlyDisk, noPermission };
inline constexpr WriteTrouble kWriteTroubles[] = {
    WriteTrouble::fullDisk, WriteTrouble::readOnlyDisk, WriteTrouble::noPermission};
// "fullDisk", "readOnlyDisk", "noPermission": names for parameterised cases.
const char* nameOf(WriteTrouble trouble);
inline void PrintTo(WriteTrouble trouble, std::ostream* out) { *out << nameOf(trouble); }

class TroubledFolder {
  public:
    // A writable folder at the path (made, with its parents) until armed.
    TroubledFolder(WriteTrouble trouble, std::string path);
    ~TroubledFolder();
    TroubledFolder(const TroubledFolder&) = delete;
    TroubledFolder& operator=(const TroubledFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    WriteTrouble trouble() const { return m_trouble; }
    // How the trouble is made here, for messages: "a full tmpfs", "folder permissions"...
    std::string means() const;

    // From now on writes into the folder fail (for a program started through launcher(), and
    // for this process inside an InThisProcess scope): the disk is filled up, remounted
    // read-only, or the folder loses its write permission.
    void arm();
    // Writable again: the filling goes, the disk is writable, the permissions come back.
    void disarm();

    // Whether a program of its own (started through launcher()) meets the trouble here: a
    // full disk needs a file system of its own.
    bool reachesOtherPrograms() const;
    // What a program is started through to meet the trouble as a user does: the superuser
    // writes into any folder, so it gives up that power first.
    std::vector<std::string> launcher() const;

    // The trouble for this process while it lives, where the folder alone does not make it
    // (the superuser's writes, a full disk without a file system of its own).
    class InThisProcess {
      public:
        explicit InThisProcess(const TroubledFolder& folder);
        ~InThisProcess();
        InThisProcess(const InThisProcess&) = delete;
        InThisProcess& operator=(const InThisProcess&) = delete;

      private:
        bool m_fault = false;
        bool m_sizeLimit = false;
        unsigned long long m_savedLimit = 0;
    };

    // The names in the folder (not the filling of a full disk).
    std::set<std::string> names() const;
    // Names of temporary files of writes left in the folder.
    std::vector<std::string> strayTemporaryFiles() const;

  private:
    WriteTrouble m_trouble;
    std::string m_path;
    bool m_mounted = false;
    bool m_armed = false;
};

#endif
