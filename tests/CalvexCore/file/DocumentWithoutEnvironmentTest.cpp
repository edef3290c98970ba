// A document that a library caller reads or makes with no environment set still keeps its line
// variables: wherever its lines need no unit, word operator or standard variable, they answer
// as the same lines under a program's environment, when read, after edits, and after the lines
// let their tokens go and are answered again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "DocumentFileTestSupport.h"
#include "NBFString.h"
#include "NCFile.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"
#include "UnitsFileTestSupport.h"

namespace {

// Declarations, redeclarations and their readers, through references of every stored kind and
// by line number, a function, and a word that names nothing.
const std::vector<std::u16string> kTexts = {
    u"a = 3",
    u"(___abs_line(0)) + (___abs_line(0)) * a",
    u"b = a * 2",
    u"b + a",
    u"(___rel_line(-1)) * b",
    u"c = b - 1",
    u"sqrt(c + a)",
    u"// a comment",
    u"a = a + 1",
    u"a * 10 + line2",
    u"(___rel_line_fixed(-2)) + c",
    u"orange",
};

std::vector<std::string> answersOf(const NCLineCollection& lines) {
    std::vector<std::string> answers;
    for (const auto& line : lines.lines()) answers.push_back(utf8(line->result()->stringValue()));
    return answers;
}

// The same edits made to each collection: a new value, a line inserted and one removed.
void edit(NCLineCollection& lines) {
    lines.lineAtIndex(0)->setExpressionString(u"a = 5");
    lines.insertLine(NCLine::lineWithExpressionString(u"b = 7"), 4);
    lines.removeLineAtIndex(6);
    lines.lineAtIndex(2)->setExpressionString(u"b = a * 3");
}

// Runs the named test in a fresh run of this program and answers its exit status: the current
// environment, once set by an earlier test of this run, stays.
int statusOfFreshRun(const std::string& test) {
    const pid_t child = fork();
    if (child == 0) {
        const std::string filter = "--gtest_filter=" + test;
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(DocumentWithoutEnvironment, LinesKeepTheirVariablesAndAnswerAsUnderAnEnvironment) {
    initFoundationConstants();
    if (NCEnvironment::current()) {
        EXPECT_EQ(statusOfFreshRun("DocumentWithoutEnvironment."
                                   "LinesKeepTheirVariablesAndAnswerAsUnderAnEnvironment"),
                  0);
        return;
    }
    ScratchFolder folder;
    std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><lines>";
    for (const std::u16string& text : kTexts)
        bytes += "<line><expression>" + NBFUTF16ToUTF8(text) + "</expression></line>";
    writeFileBytes(folder.file("variables.numbera"), bytes + "</lines></data>\n");

    std::shared_ptr<NCLineCollection> read =
        NCFile::initWithContentsOfFileAtPath(folder.file("variables.numbera"))->lineCollection();
    ASSERT_TRUE(read);
    auto made = std::make_shared<NCLineCollection>();
    auto governed = std::make_shared<NCLineCollection>(sharedRealEnvironment());
    for (const auto& lines : {made, governed}) {
        lines->beginBatchUpdate();
        for (const std::u16string& text : kTexts)
            lines->addLine(NCLine::lineWithExpressionString(text));
        lines->endBatchUpdate();
    }
    ASSERT_FALSE(NCEnvironment::current());
    const std::vector<std::string> expected = answersOf(*governed);
    // Read by hand: 3 + 3 × 3, then b = 6 and b + a = 9.
    ASSERT_EQ(expected.at(1), "12");
    ASSERT_EQ(expected.at(3), "9");
    EXPECT_EQ(answersOf(*read), expected);
    EXPECT_EQ(answersOf(*made), expected);

    for (const auto& lines : {read, made, governed}) edit(*lines);
    EXPECT_NE(answersOf(*governed), expected);
    EXPECT_EQ(answersOf(*read), answersOf(*governed));
    EXPECT_EQ(answersOf(*made), answersOf(*governed));
}

}  // namespace
