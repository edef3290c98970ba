// The comparison of a window's copies with the previewer's reading of the file, on texts of their
// own: what reads alike agrees, and any other difference is named with its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DocumentAgreement.h"

namespace {

using namespace Desktop;

TEST(DocumentAgreement, ReadsThePreviewersLines) {
    const auto lines = fileLinesFromCSV("\"1 + 2\",\"3\"\n\"say \"\"hi\"\"\",\"\"\n\"\",\"\"\n");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[1].expression, "say \"hi\"");
    EXPECT_EQ((*lines)[1].answer, "");
    EXPECT_FALSE(fileLinesFromCSV("(the previewer ended with an error)"));
    EXPECT_EQ(copiedLines(""), std::vector<std::string>{""});
    EXPECT_EQ(copiedLines("a\n"), (std::vector<std::string>{"a", ""}));
}

// A saved file's lines in the program's layout: escapes read back, an empty line without an
// expression element, other elements of a line passed over.
TEST(DocumentAgreement, ReadsTheStoredExpressions) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("stored-" + std::to_string(::getpid()) + ".numbera"))
                                 .string();
    {
        std::ofstream file(path);
        file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n\t<settings>\n\t\t<misc>\n"
                "\t\t</misc>\n\t</settings>\n\t<lines>\n\t\t<line>\n"
                "\t\t\t<expression>1 &lt; 2 &amp; &quot;x&quot; &#8364;</expression>\n"
                "\t\t\t<answer>3</answer>\n\t\t</line>\n\t\t<line>\n\t\t</line>\n"
                "\t\t<line/>\n\t\t<line><expression>(___rel_line(-3)) * 2</expression></line>\n"
                "\t</lines>\n</data>\n";
    }
    const auto stored = storedExpressions(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored,
              (std::vector<std::string>{"1 < 2 & \"x\" \u20AC", "", "", "(___rel_line(-3)) * 2"}));
    EXPECT_FALSE(storedExpressions(path));
}

// References name the same lines after a line came in above some of them, or went.
TEST(DocumentAgreement, ReferencesFollowTheirLines) {
    const std::vector<std::string> lines{"a = 1", "(___abs_line(0)) + (___rel_line(-1))", "x",
                                         "(___rel_line(-2)) (___abs_line(3)) (___notes", ""};
    const auto lineCameAt2 = [](long i) { return i >= 2 ? i + 1 : i; };
    EXPECT_EQ(withReferencesFollowing(lines, lineCameAt2),
              (std::vector<std::string>{"a = 1", "(___abs_line(0)) + (___rel_line(-1))", "x",
                                        "(___rel_line(-3)) (___abs_line(4)) (___notes", ""}));
    const auto line2Went = [](long i) { return i > 2 ? i - 1 : i; };
    EXPECT_EQ(withReferencesFollowing(lines, line2Went)[3],
              "(___rel_line(-1)) (___abs_line(2)) (___notes");
    const auto lineCameAt0 = [](long i) { return i + 1; };
    EXPECT_EQ(withReferencesFollowing(lines, lineCameAt0)[1],
              "(___abs_line(1)) + (___rel_line(-1))");
}

struct AgreementCase {
    const char* name;
    ShownDocument shown;
    std::vector<FileLine> file;
    bool agree;
};

class DocumentAgreementCases : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(DocumentAgreementCases, AgreeOnlyWhenTheyReadAlike) {
    const AgreementCase& c = GetParam();
    EXPECT_EQ(disagreement(c.shown, c.file).empty(), c.agree) << disagreement(c.shown, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentAgreementCases,
    ::testing::Values(
        AgreementCase{
            "Same", {{"1 + 2 = 3", "note"}, {"3", ""}}, {{"1 + 2", "3"}, {"note", ""}}, true},
        AgreementCase{"OtherAnswer", {{"1 + 2 = 3"}, {"3"}}, {{"1 + 2", "4"}}, false},
        AgreementCase{"OtherText", {{"1 + 2 = 3"}, {"3"}}, {{"1 + 20", "3"}}, false},
        // A declaration copies without repeating its value.
        AgreementCase{"Declaration", {{"x = 5"}, {"5"}}, {{"x = 5", "5"}}, true},
        // Selecting all leaves an empty last line out of the copies.
        AgreementCase{"EmptyLastLine", {{"4 = 4"}, {"4"}}, {{"4", "4"}, {"", ""}}, true},
        AgreementCase{"MissingLine", {{"4 = 4"}, {"4"}}, {{"4", "4"}, {"5", "5"}}, false},
        // A reference still typed reads as its line's answer, a token's digits after it too.
        AgreementCase{"TypedReference",
                      {{"7 kg = 7 kg", "line1 * 2 = 14 kg"}, {"7 kg", "14 kg"}},
                      {{"7 kg", "7 kg"}, {"7 kg * 2", "14 kg"}},
                      true},
        AgreementCase{"TypedReferenceBeforeADigit",
                      {{"7 = 7", "2 = 2", "line15 * 2 = 70"}, {"7", "2", "70"}},
                      {{"7", "7"}, {"2", "2"}, {"75 * 2", "70"}},
                      true},
        AgreementCase{"TypedReferenceToAnotherLine",
                      {{"7 = 7", "2 = 2", "line2 * 2 = 4"}, {"7", "2", "4"}},
                      {{"7", "7"}, {"2", "2"}, {"7 * 2", "4"}},
                      false},
        // An answer in the notation of a power of ten the window's preferences chose, its digits
        // as many as they say: the file, read without them, writes all its digits.
        AgreementCase{"PowerOfTen",
                      {{"556430382 * 2 = 1.11\u00D710^9", "1.11\u00D710^9 * 2 = 2.2\u00D710^9"},
                       {"1.11\u00D710^9", "2.2\u00D710^9"}},
                      {{"556430382 * 2", "1,112,860,764"}, {"1,112,860,764 * 2", "2,225,721,528"}},
                      true},
        AgreementCase{"PowerOfTenOfAnotherValue",
                      {{"2 = 1.12\u00D710^9"}, {"1.12\u00D710^9"}},
                      {{"2", "1,112,860,764"}},
                      false},
        AgreementCase{"AnotherNumber", {{"5 = 12,345"}, {"12,345"}}, {{"5", "12,346"}}, false},
        // Rounded to the window's places, the digits carry into a new leading one, and the
        // zeros after it are not written.
        AgreementCase{"RoundedUpToAPowerOfTen",
                      {{"sqrt(4896) / 7 = 10", "999.996 = 1,000"}, {"10", "1,000"}},
                      {{"sqrt(4896) / 7", "9.995917534"}, {"999.996", "999.996"}},
                      true},
        AgreementCase{
            "RoundedUpFromTooSmallANumber", {{"x = 10"}, {"10"}}, {{"x", "4.995917534"}}, false},
        AgreementCase{
            "TypedReferenceBeyondTheLines", {{"line9 * 2"}, {""}}, {{"Line 9 * 2", ""}}, true},
        // A number the window rounds, followed by a typed reference whose answer's digits
        // run on from it in the file.
        AgreementCase{"TypedReferenceAfterARoundedNumber",
                      {{"386 = 386", "79008.35line1 = 30,497,223.1"}, {"386", "30,497,223.1"}},
                      {{"386", "386"}, {"79008.35386", "30,497,223.1"}},
                      true},
        // A reference typed right after a word is read as one.
        AgreementCase{"TypedReferenceAfterAWord",
                      {{"4 = 4", "2 hoursline1"}, {"4", ""}},
                      {{"4", "4"}, {"2 hours4", ""}},
                      true},
        AgreementCase{"TypedReferenceAfterAWordToAnotherLine",
                      {{"4 = 4", "2 hoursline1"}, {"4", ""}},
                      {{"4", "4"}, {"2 hours5", ""}},
                      false}),
    [](const ::testing::TestParamInfo<AgreementCase>& info) { return info.param.name; });

}  // namespace
