// The one file writer: a file is written whole or not at all, whatever step fails and whatever
// the disk or the folder refuses; the old file stays byte for byte, no temporary file stays,
// and the error names the file and the reason.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileWriter.h"
#include "PlatformTestSupport.h"
#include "TroubledFolder.h"

namespace {

namespace fs = std::filesystem;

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
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string big = bigText();
    ASSERT_TRUE(FileWriter::write(path, big, &error)) << error.description();
    EXPECT_EQ(folder.read("notes.txt"), big);
    EXPECT_EQ(modeOf(path), 0640u) << "a file written over keeps its permissions";
    ASSERT_TRUE(FileWriter::write(path, "", &error));
    EXPECT_EQ(folder.read("notes.txt"), "");
    EXPECT_EQ(fs::directory_iterator(folder.path())->path().filename(), "notes.txt");
}

TEST(FileWriter, ALinkKeepsNamingItsFileOrIsReplacedItselfWhenAsked) {
    TemporaryFolder folder;
    folder.write("real.txt", "old");
    fs::create_symlink(folder.file("real.txt"), folder.file("link.txt"));
    ASSERT_TRUE(FileWriter::write(folder.file("link.txt"), "through the link"));
    EXPECT_TRUE(fs::is_symlink(folder.file("link.txt")));
    EXPECT_EQ(folder.read("real.txt"), "through the link");

    FileWriter::Options options;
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
    EXPECT_FALSE(FileWriter::write(folder.file("a-folder"), "x", &error));
    EXPECT_EQ(error.reason, "is a folder, not a file");
    EXPECT_FALSE(FileWriter::write(folder.file("a-pipe"), "x", &error));
    EXPECT_EQ(error.reason, "not a regular file");
    EXPECT_EQ(error.path, folder.file("a-pipe"));
    EXPECT_TRUE(fs::is_directory(folder.file("a-folder")));
    EXPECT_TRUE(fs::is_fifo(folder.file("a-pipe")));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(FileWriter, ANameAsLongAsAFolderTakesIsWritten) {
    TemporaryFolder folder;
    const std::string name = std::string(250, 'a') + ".txt";
    ASSERT_TRUE(FileWriter::write(folder.file(name), "long"));
    ASSERT_TRUE(FileWriter::write(folder.file(name), "longer"));
    EXPECT_EQ(folder.read(name), "longer");
}

// A failure at each step of a write, as the system would report it.
struct StepFault {
    const char* name;
    FileWriter::Step step;
    int number;
    const char* reason;
};

class FileWriterStepFault : public ::testing::TestWithParam<StepFault> {
  protected:
    void TearDown() override { FileWriter::setFaultForTesting({}); }
};

TEST_P(FileWriterStepFault, LeavesTheOldFileAndNoTemporaryFile) {
    const StepFault& fault = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file("kept.numbera");
    folder.write("kept.numbera", "the user's file");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    FileWriter::setFaultForTesting([&](FileWriter::Step step, const std::string&) {
        return step == fault.step ? fault.number : 0;
    });
    FileWriter::Error error;
    EXPECT_FALSE(FileWriter::write(path, bigText(), &error));
    EXPECT_EQ(error.path, path);
    EXPECT_EQ(error.step, fault.step);
    EXPECT_EQ(error.number, fault.number);
    std::string reason = fault.reason;
    if (const size_t at = reason.find("%folder%"); at != std::string::npos)
        reason.replace(at, 8, fs::canonical(folder.path()).string());
    EXPECT_EQ(error.reason, reason);
    EXPECT_EQ(folder.read("kept.numbera"), "the user's file");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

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
    TroubledFolder folder(GetParam(), scratch.file("troubled"));
    const std::string path = folder.file("Variables.plist");
    ASSERT_TRUE(FileWriter::write(path, "the user's data"));
    const auto before = folder.names();
    folder.arm();
    FileWriter::Error error;
    bool written = true;
    {
        TroubledFolder::InThisProcess trouble(folder);
        written = FileWriter::write(path, bigText(), &error);
    }
    EXPECT_FALSE(written) << folder.means();
    EXPECT_EQ(error.path, path);
    switch (GetParam()) {
        case WriteTrouble::fullDisk:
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
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
        struct rlimit small = {4096, 4096};
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &small);
        FileWriter::write(folder.file("doc.txt"), bigText());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    int temporary = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        temporary += FileWriter::isTemporaryFileName(entry.path().filename().string());
    EXPECT_EQ(temporary, 1);
    EXPECT_EQ(folder.read("doc.txt"), "old");
    ASSERT_TRUE(FileWriter::write(folder.file("doc.txt"), "new"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(FileWriter::isTemporaryFileName("doc.txt"));
    EXPECT_FALSE(FileWriter::isTemporaryFileName(".doc.txt.saving-abc"));
}

}  // namespace
