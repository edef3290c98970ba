// The one file writer: a file is written whole or not at all, whatever step fails and whatever
// the disk or the folder refuses; the old file stays byte for byte, no temporary file stays,
// and the error names the file and the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileWriter.h"
#include "PlatformTestSupport.h"
#include "TroubledFolder.h"

namespace {

namespace fs = std::filesystem;

// Gives the low twelve permission bits of path, or 0 when stat fails, so a missing file never
// matches a mode set by a test.
mode_t modeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// More than any pipe or page cache takes in one go.
std::string bigText() { return std::string(3 * 1024 * 1024 + 17, 'n'); }

TEST(FileWriter, WritesANewFileAndReplacesAnOldOneWhole) {
    TemporaryFolder folder;
    const std::string path = folder.file("notes.txt");
    FileWriter::Error error;
    ASSERT_TRUE(FileWriter::write(path, "first", &error)) << error.description();
    EXPECT_EQ(folder.read("notes.txt"), "first");
    // Sets a mode by hand before the overwrite, so the check below shows the replacement keeps it.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string big = bigText();
    ASSERT_TRUE(FileWriter::write(path, big, &error)) << error.description();
    EXPECT_EQ(folder.read("notes.txt"), big);
    EXPECT_EQ(modeOf(path), 0640u) << "a file written over keeps its permissions";
    // Empty content is a valid write, and the file becomes zero bytes.
    ASSERT_TRUE(FileWriter::write(path, "", &error));
    EXPECT_EQ(folder.read("notes.txt"), "");
    EXPECT_EQ(fs::directory_iterator(folder.path())->path().filename(), "notes.txt");
}

TEST(FileWriter, ALinkKeepsNamingItsFileOrIsReplacedItselfWhenAsked) {
    TemporaryFolder folder;
    folder.write("real.txt", "old");
    fs::create_symlink(folder.file("real.txt"), folder.file("link.txt"));
    // By default the write goes through the link: the link stays and its target gets the new
    // content.
    ASSERT_TRUE(FileWriter::write(folder.file("link.txt"), "through the link"));
    EXPECT_TRUE(fs::is_symlink(folder.file("link.txt")));
    EXPECT_EQ(folder.read("real.txt"), "through the link");

    FileWriter::Options options;
    // With followsLink false, the link itself is replaced by a regular file, and the file it
    // pointed to keeps what it had.
    options.followsLink = false;
    ASSERT_TRUE(FileWriter::write(folder.file("link.txt"), "in its place", nullptr, options));
    EXPECT_FALSE(fs::is_symlink(folder.file("link.txt")));
    EXPECT_EQ(folder.read("link.txt"), "in its place");
    EXPECT_EQ(folder.read("real.txt"), "through the link");
}

TEST(FileWriter, OnlyARegularFileIsEverReplaced) {
    TemporaryFolder folder;
    fs::create_directory(folder.file("a-folder"));
    ASSERT_EQ(::mkfifo(folder.file("a-pipe").c_str(), 0600), 0);
    FileWriter::Error error;
    // A folder and a pipe are refused with different reasons, and error.path holds the path as
    // given.
    EXPECT_FALSE(FileWriter::write(folder.file("a-folder"), "x", &error));
    EXPECT_EQ(error.reason, "is a folder, not a file");
    EXPECT_FALSE(FileWriter::write(folder.file("a-pipe"), "x", &error));
    EXPECT_EQ(error.reason, "not a regular file");
    EXPECT_EQ(error.path, folder.file("a-pipe"));
    EXPECT_TRUE(fs::is_directory(folder.file("a-folder")));
    EXPECT_TRUE(fs::is_fifo(folder.file("a-pipe")));
    // Only the two original entries remain, so a refused write leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(FileWriter, ANameAsLongAsAFolderTakesIsWritten) {
    TemporaryFolder folder;
    // 250 characters plus ".txt" make a 254-character name, just under the 255 bytes common file
    // systems allow for one name. The second write checks that replacing such a file works too.
    const std::string name = std::string(250, 'a') + ".txt";
    ASSERT_TRUE(FileWriter::write(folder.file(name), "long"));
    ASSERT_TRUE(FileWriter::write(folder.file(name), "longer"));
    EXPECT_EQ(folder.read(name), "longer");
}

// A failure at each step of a write, as the system would report it.
struct StepFault {
    // name becomes the test's suffix. number is the errno the hook returns at step. reason is the
    // exact error.reason expected, where "%folder%" is later swapped for the folder's canonical
    // path.
    const char* name;
    FileWriter::Step step;
    int number;
    const char* reason;
};

class FileWriterStepFault : public ::testing::TestWithParam<StepFault> {
  protected:
    // Each test gets its own records folder, so recordsLeft counts only this test's records.
    // TearDown clears both the hook and the records folder, so later tests run without faults.
    void SetUp() override { FileWriter::setTemporaryFileRecords(m_records.path()); }
    void TearDown() override {
        FileWriter::setFaultForTesting({});
        FileWriter::setTemporaryFileRecords({});
    }
    // The records of temporary files left: none once a write has ended, however it ended.
    size_t recordsLeft() const {
        // The error code is dropped: if the folder can't be listed, the iterator is the end
        // iterator and the count is 0.
        std::error_code ignored;
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_records.path(), ignored),
                                                 fs::directory_iterator()));
    }

  private:
    TemporaryFolder m_records;
};

TEST_P(FileWriterStepFault, LeavesTheOldFileAndNoTemporaryFile) {
    const StepFault& fault = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file("kept.numbera");
    folder.write("kept.numbera", "the user's file");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // The hook returns the errno to inject at the chosen step and 0 at every other step, and 0
    // means no fault.
    FileWriter::setFaultForTesting([&](FileWriter::Step step, const std::string&) {
        return step == fault.step ? fault.number : 0;
    });
    FileWriter::Error error;
    // The content is over 3 MiB, so the write step has real data to carry when it fails.
    EXPECT_FALSE(FileWriter::write(path, bigText(), &error));
    EXPECT_EQ(error.path, path);
    EXPECT_EQ(error.step, fault.step);
    EXPECT_EQ(error.number, fault.number);
    std::string reason = fault.reason;
    // "%folder%" is 8 characters long. It becomes the canonical folder path, so the folder still
    // matches when reached through a symbolic link.
    if (const size_t at = reason.find("%folder%"); at != std::string::npos)
        reason.replace(at, 8, fs::canonical(folder.path()).string());
    EXPECT_EQ(error.reason, reason);
    // The old content and mode are intact, and the folder holds one entry, so the failure left the
    // target untouched.
    EXPECT_EQ(folder.read("kept.numbera"), "the user's file");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(recordsLeft(), 0u);
    // The hook is cleared before a real write. This checks that the failed attempt left nothing in
    // the way and that a successful write leaves no record either.
    FileWriter::setFaultForTesting({});
    ASSERT_TRUE(FileWriter::write(path, "written"));
    EXPECT_EQ(recordsLeft(), 0u);
}

// Each case pairs a step with an errno. A create refusal names the folder, while the other steps
// name what the disk did. For example, ENOSPC at write and ENOSPC at close both read "the disk is
// full".
INSTANTIATE_TEST_SUITE_P(
    Steps, FileWriterStepFault,
    ::testing::Values(
        // A refusal to create the new file is the folder's, and names it.
        StepFault{"createDenied", FileWriter::Step::create, EACCES,
                  "you may not write into the folder “%folder%”"},
        StepFault{"writeOnAFullDisk", FileWriter::Step::write, ENOSPC, "the disk is full"},
        StepFault{"writeOverQuota", FileWriter::Step::write, EDQUOT, "the disk quota is used up"},
        StepFault{"flushFails", FileWriter::Step::flush, EIO, "the disk reported an error"},
        StepFault{"closeOnAFullDisk", FileWriter::Step::close, ENOSPC, "the disk is full"},
        StepFault{"commitOnAReadOnlyDisk", FileWriter::Step::commit, EROFS,
                  "the disk is read-only"}),
    [](const ::testing::TestParamInfo<StepFault>& info) { return std::string(info.param.name); });

TEST(FileWriter, AFailedFolderFlushLeavesTheNewFileInPlace) {
    TemporaryFolder folder;
    folder.write("f.txt", "old");
    // Injects a fault only at the folder flush. write still returns true, and the new content is
    // in place.
    FileWriter::setFaultForTesting([](FileWriter::Step step, const std::string&) {
        return step == FileWriter::Step::folderFlush ? EIO : 0;
    });
    EXPECT_TRUE(FileWriter::write(folder.file("f.txt"), "new"));
    FileWriter::setFaultForTesting({});
    EXPECT_EQ(folder.read("f.txt"), "new");
}

// The disk and the folder themselves refuse.
class FileWriterTrouble : public ::testing::TestWithParam<WriteTrouble> {};

TEST_P(FileWriterTrouble, LeavesTheOldFileAndSaysWhy) {
    TemporaryFolder scratch;
    // The parameter picks full disk, read-only disk or no permission. The first write runs before
    // arm, so an old file exists for the troubled write to leave alone.
    TroubledFolder folder(GetParam(), scratch.file("troubled"));
    const std::string path = folder.file("Variables.plist");
    ASSERT_TRUE(FileWriter::write(path, "the user's data"));
    const auto before = folder.names();
    folder.arm();
    FileWriter::Error error;
    bool written = true;
    {
        // The troubled write sits in its own scope, so the trouble covers that call alone.
        TroubledFolder::InThisProcess trouble(folder);
        written = FileWriter::write(path, bigText(), &error);
    }
    EXPECT_FALSE(written) << folder.means();
    EXPECT_EQ(error.path, path);
    switch (GetParam()) {
        case WriteTrouble::fullDisk:
            // A full disk may show as ENOSPC or EFBIG and a read-only disk as EROFS or EACCES, so
            // either is accepted. Only missing permission has one exact reason.
            EXPECT_TRUE(error.number == ENOSPC || error.number == EFBIG) << error.description();
            break;
        case WriteTrouble::readOnlyDisk:
            EXPECT_TRUE(error.number == EROFS || error.number == EACCES) << error.description();
            break;
        case WriteTrouble::noPermission:
            EXPECT_EQ(error.reason, "you may not write into the folder “" +
                                        fs::canonical(folder.path()).string() + "”");
            break;
    }
    // disarm comes before reading the file back and before the last write, which must succeed once
    // the trouble is gone.
    folder.disarm();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "the user's data");
    EXPECT_EQ(folder.names(), before) << "no temporary file stays";
    EXPECT_TRUE(FileWriter::write(path, "once there is room")) << folder.means();
}

INSTANTIATE_TEST_SUITE_P(Troubles, FileWriterTrouble, ::testing::ValuesIn(kWriteTroubles),
                         [](const ::testing::TestParamInfo<WriteTrouble>& info) {
                             return std::string(nameOf(info.param));
                         });

// The superuser writes anywhere: a child that gives up its privileges meets the folder's
// permissions as a user does.
TEST(FileWriter, AFolderWithoutWritePermissionRefusesAsAUserMeetsIt) {
    TemporaryFolder folder;
    folder.write("mine.txt", "old");
    // Mode 0555 takes write permission off the folder, so no new file can be created in it by an
    // unprivileged process.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only a child running as the superuser switches to the given group and then the user. The
        // group must go first, because after setuid the process may no longer change its group.
        // Exit 2 marks a failed switch, 1 a wrong result and 0 the expected refusal.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        FileWriter::Error error;
        const bool written = FileWriter::write(folder.file("mine.txt"), "new", &error);
        ::_exit(!written && error.reason.find("you may not write into the folder") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(folder.read("mine.txt"), "old");
}

TEST(FileWriter, TheTemporaryFileOfAKilledWriteGoesWithTheNextWrite) {
    TemporaryFolder folder;
    folder.write("doc.txt", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A 4096-byte file size limit, with SIGXFSZ at its default action, kills the child once
        // the temporary file grows past it. The write stops partway and leaves that file behind.
        struct rlimit small = {4096, 4096};
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &small);
        FileWriter::write(folder.file("doc.txt"), bigText());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die by a signal; a normal exit would mean the write never hit the limit.
    ASSERT_TRUE(WIFSIGNALED(status));
    int temporary = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        temporary += FileWriter::isTemporaryFileName(entry.path().filename().string());
    // One leftover temporary file and an untouched doc.txt show the kill came after the file was
    // made and before it replaced the target.
    EXPECT_EQ(temporary, 1);
    EXPECT_EQ(folder.read("doc.txt"), "old");
    // The next write to the same target removes that leftover, so doc.txt is alone in the folder.
    ASSERT_TRUE(FileWriter::write(folder.file("doc.txt"), "new"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(FileWriter::isTemporaryFileName("doc.txt"));
    // A name of the same shape with the suffix "abc" is not taken for a temporary file. The test
    // expects ".notes.txt.saving-Ab12Cd" below to be counted.
    EXPECT_FALSE(FileWriter::isTemporaryFileName(".doc.txt.saving-abc"));
}

// A program that records its temporary files finds those its killed writes left in any folder,
// and removes them and nothing else: not a file it did not record, not one a running write
// holds, not a file a record names that is no temporary file. A write killed the moment its
// temporary file is made has recorded it already.
TEST(FileWriter, TheRecordsOfKilledWritesFindTheirTemporaryFilesAnywhere) {
    TemporaryFolder records, first, second;
    first.write("doc.txt", "old");
    second.write("page.html", "old page");
    second.write("sheet.csv", "old sheet");
    // Each child writes one target and is killed. The records folder then holds what each kill
    // left.
    struct Killed {
        std::string target;
        // Killed as the temporary file is made, before a byte is written; else half-way.
        bool atOnce;
    };
    for (const Killed& killed :
         {Killed{first.file("doc.txt"), false}, Killed{second.file("page.html"), false},
          Killed{second.file("sheet.csv"), true}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileWriter::setTemporaryFileRecords(records.path());
            if (killed.atOnce) {
                // Raising SIGKILL in the hook at the write step kills the child after the
                // temporary file exists but before a byte is written.
                FileWriter::setFaultForTesting([](FileWriter::Step step, const std::string&) {
                    if (step == FileWriter::Step::write) ::raise(SIGKILL);
                    return 0;
                });
            } else {
                struct rlimit small = {4096, 4096};
                ::signal(SIGXFSZ, SIG_DFL);
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            FileWriter::write(killed.target, bigText());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    const auto temporaries = [](const TemporaryFolder& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (FileWriter::isTemporaryFileName(entry.path().filename().string()))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The first folder holds one leftover, from doc.txt. The second holds two, from page.html and
    // sheet.csv.
    ASSERT_EQ(temporaries(first).size(), 1u);
    ASSERT_EQ(temporaries(second).size(), 2u);
    // Not recorded: another program's file of the same kind of name stays.
    first.write(".notes.txt.saving-Ab12Cd", "someone else's");
    // Recorded but held by a write still running: it stays, and so does its record.
    second.write(".busy.html.saving-Zz9Yy8", "being written");
    // An exclusive non-blocking flock on the file is how this test marks it as held by a running
    // write.
    const int held = ::open(second.file(".busy.html.saving-Zz9Yy8").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // Each record is a file in the records folder whose content is the full path of a temporary
    // file and a line end.
    records.write("write-busy01", second.file(".busy.html.saving-Zz9Yy8") + "\n");
    // A record naming a file that is no temporary file only loses its record.
    records.write("write-hand01", first.file("doc.txt") + "\n");

    // The expected 3 are the three killed writes' leftovers. The busy file stays, and the record
    // naming doc.txt removes no file, so neither adds to the count.
    EXPECT_EQ(FileWriter::removeRecordedTemporaryFiles(records.path()), 3u);
    EXPECT_EQ(temporaries(first), std::vector<std::string>{".notes.txt.saving-Ab12Cd"});
    EXPECT_EQ(temporaries(second), std::vector<std::string>{".busy.html.saving-Zz9Yy8"});
    EXPECT_EQ(first.read("doc.txt"), "old");
    EXPECT_EQ(second.read("page.html"), "old page");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(records.path()))
        left.push_back(entry.path().filename().string());
    // Only the busy file's record stays. The records of removed files and the one naming doc.txt
    // are gone.
    EXPECT_EQ(left, std::vector<std::string>{"write-busy01"});
    ::close(held);
    // Once the lock is released, the busy file is removed with its record, and the records folder
    // is left empty.
    EXPECT_EQ(FileWriter::removeRecordedTemporaryFiles(records.path()), 1u);
    EXPECT_TRUE(fs::is_empty(records.path()));
}

}  // namespace
