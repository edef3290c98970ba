// The document file: round trips of lines and their options, old files, files that are not
// documents, hostile files, and writes that fail without harming the file they replace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CoreTestSupport.h"
#include "DocumentFileTestSupport.h"
#include "NBFErrorLog.h"
#include "NCFile.h"
#include "NCLine.h"
#include "NCLineEvaluator.h"
#include "NCResult.h"
#include "NCSimpleTokenizedExpression.h"
#include "UnitsFileTestSupport.h"

namespace {

// Fixture for every test below. Each test writes its files into the scratch folder `folder`, names
// them through `folder.file`, and counts them with `folder.entryCount`. The write-failure tests
// count those entries, so a test must leave behind only the files it means to.
class DocumentFileTest : public ::testing::Test {
  protected:
    // Runs before each test. An empty `folder.path` means there is no scratch folder to write
    // into, and every test here writes there, so the test stops at once instead of writing files
    // somewhere else.
    void SetUp() override {
        initFoundationConstants();
        ASSERT_FALSE(folder.path.empty());
    }

    // The collection read back from the text written as a file.
    std::shared_ptr<NCFile> fileWithText(const std::string& text) {
        // `count` is bumped before it is used, so successive calls write doc1, doc2 and so on. A
        // test that reads several texts never overwrites a file it read earlier.
        std::string path = folder.file("doc" + std::to_string(++count) + ".numbera");
        writeFileBytes(path, text);
        // Returns the file object rather than its lines. The tests expect an object even for bytes
        // that are not a document and ask it `fileFormat`, `readError` or `lineCollection`, the
        // last of which is null unless the format is XML.
        return NCFile::initWithContentsOfFileAtPath(path);
    }

    // Makes one line holding the given text. The text is kept as typed, and the tests compare
    // `expressionString` with it after the file round trip.
    static std::shared_ptr<NCLine> lineWithText(const std::u16string& text) {
        return NCLine::lineWithExpressionString(text);
    }

    // Every path in these tests is made with `folder.file(name)`. The directory is made to `0555`
    // and back to `0700` in the failed-write test, which then needs it writable again.
    ScratchFolder folder;
    // Counts the files `fileWithText` has written in this test; it also numbers the settings files
    // of the number-characters test.
    int count = 0;
};

// Every option away from its default, one line per combination of the choices that have
// several values; the last line keeps every default.
struct OptionsRow {
    // The line's expression, written as is. One row's text holds a tab, which must survive the
    // file unchanged.
    const char16_t* text;
    // `std::nullopt` leaves `setDecimalPlaces` uncalled, so the read-back options must report
    // `isDecimalPlacesSet()` false. A value, even 0, must come back set and equal.
    std::optional<uint64_t> decimalPlaces;
    bool thousandsSeparator;
    bool trailingZeros;
    // Rows use 0, 1 and 2. The last row's 2 is the default, as the defaults row of the
    // out-of-range test also writes `sn_mode 2`.
    int32_t scientificNotationMode;
    int32_t scientificNotationStyle;
    // Written under the key `sn_exp_granularity`. 1 is the default the last row keeps; 2 and 3
    // differ from it.
    uint64_t granularity;
    // 10 is the default base; 16 and 2 must be written and read back.
    int32_t displayBase;
    NCDisplayFormat displayFormat;
    // A nonzero mode is set on the line itself. The round trip then expects a line with 0 to read
    // back as the collection's radians.
    NCTrigonometryMode trigonometryMode;  // 0: the collection's
    // Stored on the line's expression formatting options, not its result options, and written as
    // `expr_text_align`. 0 is the default.
    int32_t textAlignment;
};

// Each of the first three rows differs from the default in all eight counted keys. For example,
// the first row has thousands off, trailing zeros on, `sn_mode 0`, `sn_style 0`, granularity 3,
// base 16, the fraction format and alignment 2. The last row matches the defaults written out in
// the out-of-range test: thousands 1, trailing 0, mode 2, style 1, granularity 1, base 10, format
// 0, alignment 0.
const OptionsRow kOptionRows[] = {
    {u"1 + 2", 3, false, true, 0, 0, 3, 16, NCDisplayFormatFraction, NCTrigonometryModeDegrees, 2},
    {u"sin(30)", 0, false, true, 1, 0, 3, 2, NCDisplayFormatDegreesMinutesSeconds,
     NCTrigonometryModeDegrees, 1},
    {u"x = 5\t# tab kept", 12, false, true, 0, 0, 2, 16, NCDisplayFormatSpacedGroupsOfFour, 0, 1},
    {u"plain words", std::nullopt, true, false, 2, 1, 1, 10, NCDisplayFormatNormal, 0, 0},
};

// Builds a collection from `kOptionRows`, writes it, checks the raw bytes for what is and is not
// written, then reads the file back and compares every option, every line mode and the file's
// extra values row by row.
TEST_F(DocumentFileTest, RoundTripKeepsTextsModesAndEveryFormattingOption) {
    auto lines = std::make_shared<NCLineCollection>();
    // The collection's mode is radians, not degrees, which is what a document without `trig_mode`
    // reads as. So the bytes must carry `trig_mode 2`, and lines with no mode of their own must
    // come back as radians.
    lines->setTrigonometryMode(NCTrigonometryModeRadians);
    for (const OptionsRow& row : kOptionRows) {
        auto line = lineWithText(row.text);
        // Each line gets fresh options of its own, so no two lines share an options object when
        // the file is written.
        auto options = std::make_shared<NCResultFormattingOptions>();
        // Places are set only when the row has them. Setting them at all is what
        // `isDecimalPlacesSet` reports after the read, even for the 0 of the second row.
        if (row.decimalPlaces) options->setDecimalPlaces(*row.decimalPlaces);
        options->thousandsSeparator = row.thousandsSeparator;
        options->trailingZeros = row.trailingZeros;
        options->scientificNotationMode = row.scientificNotationMode;
        options->scientificNotationStyle = row.scientificNotationStyle;
        options->scientificNotationExponentGranularity = row.granularity;
        options->displayBase = row.displayBase;
        // The display format goes through a setter, while the other options are plain fields.
        options->setDisplayFormat(row.displayFormat);
        line->setCustomFormattingOptions(options);
        // Only a nonzero mode is set, so rows with 0 keep the line's mode unset and take the
        // collection's.
        if (row.trigonometryMode) line->setTrigonometryMode(row.trigonometryMode);
        line->expressionFormattingOptions()->setTextAlignment(row.textAlignment);
        // Lines keep the order of `kOptionRows`. The read-back loop indexes both by the same `i`.
        lines->addLine(line);
    }
    // The file writes the collection given here. `setValue` adds document-level values beside the
    // lines: a text and a number.
    auto writer = NCFile::initWithLineCollection(lines);
    writer->setValue(std::u16string(u"wide"), "window");
    writer->setValue(2.5, "zoom");
    std::string path = folder.file("round.numbera");
    std::string error;
    // On failure `error` is filled, and streaming it puts the writer's reason into the test
    // failure.
    ASSERT_TRUE(writer->writeToPath(path, &error)) << error;

    std::string bytes = readFileBytes(path);
    // `rfind` from position 0 can match only at the very start, so this checks that the file
    // begins with the declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(bytes.find("<version>0.6</version>"), std::string::npos);
    EXPECT_NE(bytes.find("<trig_mode>2</trig_mode>"), std::string::npos);
    // Four rows give four `<line>` elements, even though the last line carries nothing but its
    // text.
    EXPECT_EQ(occurrences(bytes, "<line>"), std::size(kOptionRows));
    // Only what differs from the defaults is written: every key on each line but the last,
    // which keeps every default and carries no formatting at all.
    for (const char* key :
         {"thousands_separator", "trailing_zeros", "sn_mode", "sn_style", "sn_exp_granularity",
          "display_base", "display_format", "expr_text_align"})
        EXPECT_EQ(occurrences(bytes, std::string("<key>") + key + "</key>"),
                  std::size(kOptionRows) - 1)
            << key;
    // Three formatting elements for four lines. The all-default line writes none, as the layout
    // test also expects for a line without formatting.
    EXPECT_EQ(occurrences(bytes, "<formatting>"), std::size(kOptionRows) - 1);

    auto reader = NCFile::initWithContentsOfFileAtPath(path);
    auto read = reader->lineCollection();
    ASSERT_NE(read, nullptr);
    // A file read back from disk knows its format from what it read.
    EXPECT_EQ(reader->fileFormat(), NCFileFormatXML);
    EXPECT_EQ(read->trigonometryMode(), NCTrigonometryModeRadians);
    ASSERT_EQ(read->countOfLines(), std::size(kOptionRows));
    for (size_t i = 0; i < std::size(kOptionRows); ++i) {
        const OptionsRow& row = kOptionRows[i];
        auto line = read->lineAtIndex(i);
        SCOPED_TRACE(utf8(std::u16string(row.text)));
        EXPECT_EQ(line->expressionString(), std::u16string(row.text));
        // Dereferenced without a check: even the last line, which had no formatting element, is
        // expected to read back with an options object holding the defaults.
        const auto& options = *line->customFormattingOptions();
        EXPECT_EQ(options.isDecimalPlacesSet(), row.decimalPlaces.has_value());
        if (row.decimalPlaces) {
            EXPECT_EQ(options.decimalPlaces(), *row.decimalPlaces);
        }
        EXPECT_EQ(options.thousandsSeparator, row.thousandsSeparator);
        EXPECT_EQ(options.trailingZeros, row.trailingZeros);
        EXPECT_EQ(options.scientificNotationMode, row.scientificNotationMode);
        EXPECT_EQ(options.scientificNotationStyle, row.scientificNotationStyle);
        EXPECT_EQ(options.scientificNotationExponentGranularity, row.granularity);
        EXPECT_EQ(options.displayBase, row.displayBase);
        EXPECT_EQ(options.displayFormat(), row.displayFormat);
        // Worked case: the first row set degrees and must keep them; the third row had 0 and must
        // read as the collection's radians.
        EXPECT_EQ(line->trigonometryMode(),
                  row.trigonometryMode ? row.trigonometryMode : NCTrigonometryModeRadians);
        EXPECT_EQ(line->expressionFormattingOptions()->textAlignment(), row.textAlignment);
    }
    // Values written with `setValue` come back by key.
    EXPECT_EQ(reader->stringForKey("window"), u"wide");
    // The number 2.5 is readable both as the text "2.5" and as the number 2.5.
    EXPECT_EQ(reader->stringForKey("zoom"), u"2.5");
    EXPECT_EQ(reader->numberForKey("zoom"), 2.5);
    // A key never written gives `nullopt`, not an empty string.
    EXPECT_EQ(reader->stringForKey("absent"), std::nullopt);
}

// For each row, a one-line document is written with the given decimal point, thousands separator
// and default places. Its bytes must hold the settings elements listed in `expected` and none of
// those in `absent`.
TEST_F(DocumentFileTest, TheDocumentsNumberCharactersAndDecimalPlacesAreWritten) {
    struct Row {
        // The pair the collection is set to through `setLocaleWithDecimalPoint`. The last row's
        // separator is the no-break space.
        char16_t decimalPoint, separator;
        // When present, the collection gets default result options with these places, which the
        // settings must carry as `<dp>`. When absent, no `<dp>` element may appear at all.
        std::optional<uint64_t> places;
        std::vector<std::string> expected, absent;
    } rows[] = {
        {u'.', u',', std::nullopt, {"<dp_char>.</dp_char>", "<th_char>,</th_char>"}, {"<dp>"}},
        {u',', u'.', 6, {"<dp_char>,</dp_char>", "<th_char>.</th_char>", "<dp>6</dp>"}, {}},
        {u',',
         u'\u00a0',
         0,
         {"<dp_char>,</dp_char>", "<th_char>\u00a0</th_char>", "<dp>0</dp>"},
         {}},
    };
    for (const Row& row : rows) {
        // Each row has a collection with a fresh environment of its own, so a row's characters
        // cannot carry into the next.
        auto lines = std::make_shared<NCLineCollection>(std::make_shared<NCEnvironment>());
        lines->setLocaleWithDecimalPoint(row.decimalPoint, row.separator);
        if (row.places) {
            auto defaults = std::make_shared<NCResultFormattingOptions>();
            defaults->setDecimalPlaces(*row.places);
            lines->setDefaultResultFormattingOptions(defaults);
        }
        lines->addLine(lineWithText(u"1"));
        // `count` gives each row its own file, settings1 to settings3.
        std::string path = folder.file("settings" + std::to_string(++count) + ".numbera");
        std::string error;
        ASSERT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(path, &error)) << error;
        std::string bytes = readFileBytes(path);
        for (const std::string& text : row.expected)
            EXPECT_NE(bytes.find(text), std::string::npos) << text << "\n" << bytes;
        for (const std::string& text : row.absent)
            EXPECT_EQ(bytes.find(text), std::string::npos) << text << "\n" << bytes;
    }
}

// The places most lines share are the document's, written once; a line keeps its own places
// through the file either way, and a line without places of its own reads with the document's.
TEST_F(DocumentFileTest, PlacesMostLinesShareAreWrittenOnceForTheDocument) {
    // Three of the four lines use 2 places and one uses 5, so 2 is the value most lines share.
    const std::vector<uint64_t> places = {2, 2, 5, 2};
    auto lines = std::make_shared<NCLineCollection>(std::make_shared<NCEnvironment>());
    for (uint64_t own : places) {
        std::shared_ptr<NCLine> line = lineWithText(u"1/3");
        // `ownCustomFormattingOptions` hands the line options it alone holds, so setting places on
        // one line cannot reach another.
        line->ownCustomFormattingOptions()->setDecimalPlaces(own);
        lines->addLine(line);
    }
    const std::string path = folder.file("places.numbera");
    std::string error;
    ASSERT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(path, &error)) << error;
    const std::string bytes = readFileBytes(path);
    // The shared 2 is written once, as the document's `<dp>` in the settings.
    EXPECT_NE(bytes.find("<dp>2</dp>"), std::string::npos) << bytes;
    // First and last occurrence at the same position means `decimal_places` appears at most once.
    // That is the line with 5; the other three write nothing of their own.
    EXPECT_EQ(bytes.find("decimal_places"), bytes.rfind("decimal_places")) << bytes;
    const auto read = NCFile::initWithContentsOfFileAtPath(path)->lineCollection();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countOfLines(), places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const auto options = read->lineAtIndex(i)->customFormattingOptions();
        ASSERT_TRUE(options && options->isDecimalPlacesSet()) << i;
        EXPECT_EQ(options->decimalPlaces(), places[i]) << i;
    }

    // A file written by hand. The document's places are 4, the first line has no formatting and
    // the second has its own 1.
    const auto other =
        fileWithText(
            "<?xml version=\"1.0\"?><data><info><version>0.6</version></info>"
            "<settings><dp>4</dp></settings><lines>"
            "<line><expression>1/3</expression></line>"
            "<line><expression>1/3</expression><formatting><item><key>decimal_places</key>"
            "<value>1</value></item></formatting></line></lines></data>")
            ->lineCollection();
    ASSERT_TRUE(other);
    // A line without places of its own reads with the document's 4.
    EXPECT_EQ(other->lineAtIndex(0)->customFormattingOptions()->decimalPlaces(), 4u);
    // A line's own places win over the document's: 1, not 4.
    EXPECT_EQ(other->lineAtIndex(1)->customFormattingOptions()->decimalPlaces(), 1u);
}

// A document the program has just saved is known as it was written: asking for its format,
// its info or its lines reads nothing back (for a long document, as costly as opening it).
TEST_F(DocumentFileTest, AFileJustWrittenIsKnownWithoutReadingItBack) {
    // Each test collection here gets a fresh environment, so state left by another test's
    // environment cannot change what is written.
    auto lines = std::make_shared<NCLineCollection>(std::make_shared<NCEnvironment>());
    lines->addLine(lineWithText(u"1 + 2"));
    const std::string path = folder.file("written.numbera");
    const std::map<std::string, NSArchiveValue> info = {{"NBNote", std::u16string(u"kept")}};
    std::string error;
    // The document is saved first, together with one info value.
    ASSERT_TRUE(lines->archiveToPath(path, info, &error)) << error;
    // Made from what was just saved: the path, the same collection and the same info. The checks
    // below then show it reads nothing from the path.
    const auto written = NCFile::initWithWrittenDocument(path, lines, info);
    // Whatever the disk holds now is not what it answers from.
    writeFileBytes(path, "not a document");
    // Still XML and still holding the saved info, although the file on disk now holds plain text.
    EXPECT_EQ(written->fileFormat(), NCFileFormatXML);
    EXPECT_EQ(written->stringForKey("NBNote"), u"kept");
    // `EXPECT_EQ` on shared pointers compares identity, so this is the very collection that was
    // saved, not a copy read back.
    EXPECT_EQ(written->lineCollection(), lines);
    // A fresh read of the same path sees the replaced bytes and does not report XML. So the
    // answers above came from memory, not from disk.
    EXPECT_NE(NCFile::initWithContentsOfFileAtPath(path)->fileFormat(), NCFileFormatXML);
}

// A document whose settings name its number characters: its lines are read and answered in
// them. Characters that cannot make a sound pair read as the default point and comma.
struct NumberCharactersRow {
    // Inserted between `<settings>` and `</settings>`. An empty string gives a document with an
    // empty settings element.
    const char* settings;
    // As the collection reports them.
    char16_t decimalPoint, separator;
    // Each line's text and answer.
    std::vector<std::pair<const char*, const char*>> lines;
};

// Answers in the default characters, point for decimals and comma for thousands. The comma is read
// as a thousands separator, so "1,5 + 2,25" is 15 + 225 = 240. "1234.5 * 2" is 2469, shown with
// its separator as "2,469". The semicolon separates the arguments of `pow`.
const std::vector<std::pair<const char*, const char*>> kReadWithThePoint = {
    {"1,5 + 2,25", "240"}, {"1.5 * 2", "3"}, {"pow(1.5; 2)", "2.25"}, {"1234.5 * 2", "2,469"}};

// The first row reads with comma decimals and point thousands. "1.000 * 3" is 1000 × 3, shown as
// "3.000". "1234,5 * 2" gives 2469, shown "2.469". A variable set to 2,5 doubles to 5, and units
// are answered in the same characters. All rows from the empty decimal point on must fall back to
// point and comma: a missing separator, two characters, a trailing space, the same character
// twice, a letter, a digit, a plus sign, a space and a character outside the basic plane.
const NumberCharactersRow kNumberCharacterRows[] = {
    {"<dp_char>,</dp_char><th_char>.</th_char>",
     u',',
     u'.',
     {{"1,5 + 2,25", "3,75"},
      {"1.000 * 3", "3.000"},
      {"1234,5 * 2", "2.469"},
      {"pow(1,5; 2)", "2,25"},
      {"1/4", "0,25"},
      {"x = 2,5", "2,5"},
      {"x * 2", "5"},
      {"10 km in m", "10.000 m"},
      {"a note", "(none)"}}},
    {"<dp_char>,</dp_char><th_char>\u00a0</th_char>",
     u',',
     u'\u00a0',
     {{"1,5 + 2,25", "3,75"}, {"1234,5 * 2", "2\u00a0469"}}},
    // The default, named or not, reads as it always did.
    {"<dp_char>.</dp_char><th_char>,</th_char>", u'.', u',', kReadWithThePoint},
    {"", u'.', u',', kReadWithThePoint},
    // Hostile or odd characters.
    {"<dp_char></dp_char><th_char>.</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>,</dp_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>,,</dp_char><th_char>.</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>,</dp_char><th_char>. </th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>,</dp_char><th_char>,</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>.</dp_char><th_char>.</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>a</dp_char><th_char>.</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>,</dp_char><th_char>x</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>5</dp_char><th_char>.</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>+</dp_char><th_char>.</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char> </dp_char><th_char>,</th_char>", u'.', u',', kReadWithThePoint},
    {"<dp_char>\U0001D7D9</dp_char><th_char>.</th_char>", u'.', u',', kReadWithThePoint},
};

// Each row builds a document whose settings hold the row's fragment and whose lines are the row's
// expressions. The test then checks the characters the collection reports and each line's text and
// answer.
TEST_F(DocumentFileTest, LinesAreReadAndAnsweredInTheDocumentsNumberCharacters) {
    // Set before any file is read, so every row is evaluated in the same real environment, which
    // the unit conversion row depends on.
    sharedRealEnvironment()->set();
    for (const NumberCharactersRow& row : kNumberCharacterRows) {
        SCOPED_TRACE(row.settings);
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6</version>"
            "</info><settings>" +
            std::string(row.settings) + "</settings><lines>";
        // Only the expression is written; the answer half of each pair is what evaluation must
        // give.
        for (const auto& [expression, answer] : row.lines)
            text += std::string("<line><expression>") + expression + "</expression></line>";
        text += "</lines></data>\n";
        auto file = fileWithText(text);
        auto read = file->lineCollection();
        ASSERT_NE(read, nullptr);
        // Invalid pairs must report the defaults here, not what the settings named.
        EXPECT_EQ(read->decimalPlaceCharacter(), row.decimalPoint);
        EXPECT_EQ(read->thousandsSeparatorCharacter(), row.separator);
        ASSERT_EQ(read->countOfLines(), row.lines.size());
        for (size_t i = 0; i < row.lines.size(); ++i) {
            auto line = read->lineAtIndex(i);
            // The text is kept exactly as the file holds it. Only its reading depends on the
            // characters.
            EXPECT_EQ(utf8(line->expressionString()), row.lines[i].first);
            EXPECT_EQ(utf8(line->formattedResult()), row.lines[i].second) << row.lines[i].first;
        }
    }
}

// A collection typed with point decimals is converted to comma decimals, written and read back.
// The texts and answers must stay in the comma form, and converting back must restore the point
// form.
TEST_F(DocumentFileTest, ADocumentKeepsItsNumberCharactersThroughTheFile) {
    sharedRealEnvironment()->set();
    // Typed with the point, then shown with the comma, as a document takes its user's locale.
    auto lines = std::make_shared<NCLineCollection>();
    for (const char16_t* text : {u"1.5 + 2.25", u"1,000 * 3", u"y = 0.5", u"y * 3"})
        lines->addLine(lineWithText(text));
    // Rewrites every text. "1,000 * 3" becomes "1.000 * 3", and `y = 0.5` becomes `y = 0,5`, so `y
    // * 3` answers "1,5".
    lines->convertToLocaleWithDecimalPoint(u',', u'.');
    const char* const texts[] = {"1,5 + 2,25", "1.000 * 3", "y = 0,5", "y * 3"};
    const char* const answers[] = {"3,75", "3.000", "0,5", "1,5"};
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(utf8(lines->lineAtIndex(i)->expressionString()), texts[i]);
        EXPECT_EQ(utf8(lines->lineAtIndex(i)->formattedResult()), answers[i]);
    }
    std::string path = folder.file("comma.numbera");
    std::string error;
    ASSERT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(path, &error)) << error;
    std::string bytes = readFileBytes(path);
    EXPECT_NE(bytes.find("<dp_char>,</dp_char>"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("<th_char>.</th_char>"), std::string::npos) << bytes;
    // The expression is stored in the document's characters, not converted back to the point.
    EXPECT_NE(bytes.find("<expression>1,5 + 2,25</expression>"), std::string::npos) << bytes;

    // Reads a path straight into a collection. It is expected to be non-null for a document just
    // written.
    auto read = NCLineCollection::lineCollectionFromPath(path);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->countOfLines(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(utf8(read->lineAtIndex(i)->expressionString()), texts[i]);
        EXPECT_EQ(utf8(read->lineAtIndex(i)->formattedResult()), answers[i]);
    }
    // Taken into the point again, the texts are rewritten from the document's characters.
    read->convertToLocaleWithDecimalPoint(u'.', u',');
    // Converting back rewrites the text from the document's comma form, and the answer follows:
    // 1.5 + 2.25 is 3.75.
    EXPECT_EQ(utf8(read->lineAtIndex(0)->expressionString()), "1.5 + 2.25");
    EXPECT_EQ(utf8(read->lineAtIndex(0)->formattedResult()), "3.75");
    // 1000 × 3 shown with the comma separator again.
    EXPECT_EQ(utf8(read->lineAtIndex(1)->formattedResult()), "3,000");
}

// Each row's text goes through a write and a read. Control characters must come out dropped. Tab,
// the empty text, accented letters, a character outside the basic plane and the XML specials `<`,
// `&` and `>` must come out as they went in.
TEST_F(DocumentFileTest, CharactersXMLCannotCarryAreDroppedOthersKept) {
    struct Row {
        std::u16string text;
        std::u16string expected;
    } rows[] = {
        {u"1\u0007 + 2", u"1 + 2"},
        {u"a\tb", u"a\tb"},
        {u" \t ", u" \t "},
        {u"", u""},
        {u"\u0001\u0008\u000B\u000C\u000E\u001F5", u"5"},
        {u"caf\u00E9 \U0001F600 < & >", u"caf\u00E9 \U0001F600 < & >"},
        // No document carries a NUL: it is dropped like the others, the text around it kept.
        {std::u16string(u"7 \0 8", 5), u"7  8"},
    };
    auto lines = std::make_shared<NCLineCollection>();
    for (const Row& row : rows) lines->addLine(lineWithText(row.text));
    std::string path = folder.file("characters.numbera");
    // Written without an error pointer, which the write accepts.
    ASSERT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(path));
    auto read = NCLineCollection::lineCollectionFromPath(path);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->countOfLines(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(read->lineAtIndex(i)->expressionString(), rows[i].expected) << i;
}

const char* const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The whole layout: one tab per level, the three comments, a newline before the second and
// third, entity escapes in texts, no formatting element for a line without formatting (and a
// file that has an empty one, as earlier writers wrote, still reads).
TEST_F(DocumentFileTest, WriterLaysOutEveryPartOfTheDocument) {
    // Builds the file nodes with the lower-level handle API, bypassing the collection. Each handle
    // made here is freed at the end of the test.
    NBFFileInfoNodeRef info = NBFFileInfoNodeCreate();
    NBFFileSettingsNodeRef settings = NBFFileSettingsNodeCreate();
    NBFFileSettingsNodeSetDecimalPlaces(settings, 4);
    NBFFileSettingsNodeSetTrigonometryMode(settings, 2);
    // The value "blank" is two spaces and must be written and read back untouched, not trimmed.
    NBFFileSettingsNodeSetMisclaneousDictionary(settings,
                                                NBFFileDictionary{{"blank", "  "}, {"k", "v"}});
    NBFFileLinesNodeRef lines = NBFFileLinesNodeCreate();
    NBFFileLinesNodeSetExpressionUTF8(lines, 0, std::string("1 < 2 & \"x\" > 'y'\r\t"));
    NBFFileLinesNodeSetAnswerUTF8(lines, 0, std::string("3"));
    // Set in the order `sn_mode`, then `decimal_places`. The expected output lists
    // `decimal_places` first, so the items are written in key order.
    NBFFileLinesNodeSetFormattingAttribute(lines, 0, "1", "sn_mode");
    NBFFileLinesNodeSetFormattingAttribute(lines, 0, "2", "decimal_places");
    // Only indexes 0 and 2 are given texts. Index 1 still exists and must be written as an empty
    // `line` element, since the expected output has three lines.
    NBFFileLinesNodeSetExpressionUTF8(lines, 2, std::string(" "));
    NBFFileWriterRef writer = NBFFileWriterCreate();
    NBFFileWriterSetInfoNode(writer, info);
    NBFFileWriterSetSettingsNode(writer, settings);
    NBFFileWriterSetLinesNode(writer, lines);
    std::string document;
    // Writing to a buffer gives the exact bytes to compare with the layout below.
    ASSERT_TRUE(NBFFileWriterWriteToBuffer(writer, document));
    const std::string expected = std::string(kHeader) +
                                 "<data>\n"
                                 "\t<!-- General document info section -->\n"
                                 "\t<info>\n"
                                 "\t\t<version>0.6</version>\n"
                                 "\t</info>\n"
                                 "\n"
                                 "\t<!--Document specific settings section -->\n"
                                 "\t<settings>\n"
                                 "\t\t<dp>4</dp>\n"
                                 "\t\t<trig_mode>2</trig_mode>\n"
                                 "\t\t<misc>\n"
                                 "\t\t\t<item>\n"
                                 "\t\t\t\t<key>blank</key>\n"
                                 "\t\t\t\t<value>  </value>\n"
                                 "\t\t\t</item>\n"
                                 "\t\t\t<item>\n"
                                 "\t\t\t\t<key>k</key>\n"
                                 "\t\t\t\t<value>v</value>\n"
                                 "\t\t\t</item>\n"
                                 "\t\t</misc>\n"
                                 "\t</settings>\n"
                                 "\n"
                                 "\t<!-- Main body -->\n"
                                 "\t<lines>\n"
                                 "\t\t<line>\n"
                                 "\t\t\t<expression>1 &lt; 2 &amp; &quot;x&quot; &gt; 'y'&#13;\t"
                                 "</expression>\n"
                                 "\t\t\t<answer>3</answer>\n"
                                 "\t\t\t<formatting>\n"
                                 "\t\t\t\t<item>\n"
                                 "\t\t\t\t\t<key>decimal_places</key>\n"
                                 "\t\t\t\t\t<value>2</value>\n"
                                 "\t\t\t\t</item>\n"
                                 "\t\t\t\t<item>\n"
                                 "\t\t\t\t\t<key>sn_mode</key>\n"
                                 "\t\t\t\t\t<value>1</value>\n"
                                 "\t\t\t\t</item>\n"
                                 "\t\t\t</formatting>\n"
                                 "\t\t</line>\n"
                                 "\t\t<line>\n"
                                 "\t\t</line>\n"
                                 "\t\t<line>\n"
                                 "\t\t\t<expression> </expression>\n"
                                 "\t\t</line>\n"
                                 "\t</lines>\n"
                                 "</data>\n";
    // The whole text is compared at once, so any change to indentation, the three comments, blank
    // lines or escapes fails here.
    EXPECT_EQ(document, expected);

    // Read back, the texts are whole again, blanks included; only the layout is gone.
    std::string path = folder.file("layout.numbera");
    writeFileBytes(path, document);
    // The low-level reader opens the path given at creation and reads only when
    // `NBFFileReaderReadFile` is called; `error` receives its code.
    NBFFileReaderRef reader = NBFFileReaderCreate(path.c_str());
    int32_t error = 0;
    ASSERT_TRUE(NBFFileReaderReadFile(reader, &error)) << error;
    NBFFileLinesNodeRef read = NBFFileReaderGetLinesNode(reader);
    ASSERT_EQ(NBFFileLinesNodeGetCount(read), 3u);
    // Entity references and `&#13;` decode back to the original characters, the carriage return
    // and the tab included.
    EXPECT_EQ(*NBFFileLinesNodeGetExpression(read, 0), "1 < 2 & \"x\" > 'y'\r\t");
    EXPECT_EQ(*NBFFileLinesNodeGetAnswer(read, 0), "3");
    EXPECT_EQ(*NBFFileLinesNodeGetFormattingAttributesDictionary(read, 0),
              (NBFFileDictionary{{"decimal_places", "2"}, {"sn_mode", "1"}}));
    // The line element with no expression child reads as an absent text, not an empty one.
    EXPECT_EQ(*NBFFileLinesNodeGetExpression(read, 1), std::nullopt);
    EXPECT_TRUE(NBFFileLinesNodeGetFormattingAttributesDictionary(read, 1)->empty());
    // A text of one space stays one space.
    EXPECT_EQ(*NBFFileLinesNodeGetExpression(read, 2), " ");
    const NBFFileDictionary* misc =
        NBFFileSettingsNodeGetMisclaneousDictionary(NBFFileReaderGetSettingsNode(reader));
    ASSERT_NE(misc, nullptr);
    EXPECT_EQ(*misc, (NBFFileDictionary{{"blank", "  "}, {"k", "v"}}));
    NBFFileReaderFree(reader);
    // As earlier writers wrote it: an empty formatting element on a line without formatting.
    std::string earlier = document;
    const std::string bare = "\t\t<line>\n\t\t</line>\n";
    earlier.replace(earlier.find(bare), bare.size(),
                    "\t\t<line>\n\t\t\t<formatting></formatting>\n\t\t</line>\n");
    writeFileBytes(path, earlier);
    reader = NBFFileReaderCreate(path.c_str());
    ASSERT_TRUE(NBFFileReaderReadFile(reader, &error)) << error;
    // The empty formatting element neither adds nor drops a line.
    ASSERT_EQ(NBFFileLinesNodeGetCount(NBFFileReaderGetLinesNode(reader)), 3u);
    EXPECT_TRUE(
        NBFFileLinesNodeGetFormattingAttributesDictionary(NBFFileReaderGetLinesNode(reader), 1)
            ->empty());
    // The reader is freed before the nodes that were given to the writer. Each of the five handles
    // is freed once.
    NBFFileReaderFree(reader);
    NBFFileWriterFree(writer);
    NBFFileInfoNodeFree(info);
    NBFFileSettingsNodeFree(settings);
    NBFFileLinesNodeFree(lines);
}

TEST_F(DocumentFileTest, OldLayoutsReadPrecisionAndModePerLine) {
    struct Row {
        const char* info;
        const char* line;
        std::optional<uint64_t> decimalPlaces;
        // A line with 0 must report its mode as unset.
        NCTrigonometryMode trigonometryMode;  // of the line itself, 0 for none
        int32_t displayBase;
    } rows[] = {
        // A "formatting" element has no meaning in an old file.
        {"<info><version>0.4</version></info>",
         "<expression>1/3</expression><precision>3</precision><formatting><item><key>"
         "display_base</key><value>16</value></item></formatting>",
         3, 0, 10},
        {"<info><version>0.5</version></info>",
         "<expression>1/3</expression><precision>0</precision><trig_mode>2</trig_mode>", 0, 2, 10},
        {"", "<expression>1/3</expression><precision>7</precision>", 7, 0, 10},
        {"<info><version>0.5</version></info>",
         "<expression>1/3</expression><precision>-1</precision>", std::nullopt, 0, 10},
        // The present layout, for contrast: "precision" means nothing there.
        {"<info><version>0.6</version></info>",
         "<expression>1/3</expression><precision>3</precision><formatting><item><key>"
         "display_base</key><value>16</value></item></formatting>",
         std::nullopt, 0, 16},
    };
    for (const Row& row : rows) {
        // The trace names the info and line fragment of the failing row.
        SCOPED_TRACE(std::string(row.info) + row.line);
        // The file has no settings element, so only the line's own elements can set places or
        // mode.
        auto file = fileWithText(std::string(kHeader) + "<data>" + row.info + "<lines><line>" +
                                 row.line + "</line></lines></data>");
        auto lines = file->lineCollection();
        ASSERT_NE(lines, nullptr);
        ASSERT_EQ(lines->countOfLines(), 1u);
        auto line = lines->lineAtIndex(0);
        EXPECT_EQ(line->expressionString(), u"1/3");
        const auto& options = *line->customFormattingOptions();
        // The 0.5 row with `precision -1` must leave places unset, while `precision 0` sets 0
        // places.
        EXPECT_EQ(options.isDecimalPlacesSet(), row.decimalPlaces.has_value());
        if (row.decimalPlaces) {
            EXPECT_EQ(options.decimalPlaces(), *row.decimalPlaces);
        }
        // Only the 0.5 row with a line `trig_mode` of 2 has a mode of its own.
        EXPECT_EQ(line->isTrigonometryModeSet(), row.trigonometryMode != 0);
        if (row.trigonometryMode) {
            EXPECT_EQ(line->trigonometryMode(), row.trigonometryMode);
        }
        // Base 16 only in the 0.6 row, where the formatting element is read.
        EXPECT_EQ(options.displayBase, row.displayBase);
    }
}

// Lines read with the same options share them; a change to one line's options through the
// line changes that line alone, its answer and its record included.
TEST_F(DocumentFileTest, LinesWithTheSameOptionsShareThemUntilOneChanges) {
    // Builds a line element with its own `decimal_places` value.
    auto line = [](const char* expression, const char* places) {
        return std::string("<line><expression>") + expression +
               "</expression><formatting><item><key>decimal_places</key><value>" + places +
               "</value></item></formatting></line>";
    };
    auto file =
        fileWithText(std::string(kHeader) + "<data><info><version>0.6</version></info><lines>" +
                     line("1/3", "2") + line("2/3", "2") + line("1/7", "4") + "</lines></data>");
    auto lines = file->lineCollection();
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->countOfLines(), 3u);
    auto first = lines->lineAtIndex(0), second = lines->lineAtIndex(1),
         third = lines->lineAtIndex(2);
    // The first two lines were read with equal options (2 places) and must share one object, so
    // pointers compare equal. The third, with 4, has its own.
    EXPECT_EQ(first->customFormattingOptions(), second->customFormattingOptions());
    EXPECT_NE(first->customFormattingOptions(), third->customFormattingOptions());
    // 1/3 and 2/3 at 2 places.
    EXPECT_EQ(utf8(first->formattedResult()), "0.33");
    EXPECT_EQ(utf8(second->formattedResult()), "0.67");

    // `ownCustomFormattingOptions` on a line that shares options gives it options of its own
    // before the change, so the shared object, and with it the second line, keeps 2 places.
    first->ownCustomFormattingOptions()->setDecimalPlaces(5);
    // The first line's answer follows at once: 1/3 at 5 places is 0.33333. The second stays 0.67,
    // and 1/7 at 4 places is 0.1429.
    EXPECT_EQ(utf8(first->formattedResult()), "0.33333");
    EXPECT_EQ(utf8(second->formattedResult()), "0.67");
    EXPECT_EQ(utf8(third->formattedResult()), "0.1429");
    EXPECT_EQ(second->customFormattingOptions()->decimalPlaces(), 2u);
    // A line that holds its own options changes them in place.
    const auto own = first->customFormattingOptions();
    // A line already holding options of its own gets the same object back, so changes go straight
    // into it.
    EXPECT_EQ(first->ownCustomFormattingOptions(), own);

    std::string path = folder.file("shared.numbera");
    // The written file carries each line's own places.
    ASSERT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(path));
    auto again = NCFile::initWithContentsOfFileAtPath(path)->lineCollection();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->countOfLines(), 3u);
    // The read-back places are 5, 2 and 4: the change made to one line reaches the file for that
    // line alone.
    EXPECT_EQ(again->lineAtIndex(0)->customFormattingOptions()->decimalPlaces(), 5u);
    EXPECT_EQ(again->lineAtIndex(1)->customFormattingOptions()->decimalPlaces(), 2u);
    EXPECT_EQ(again->lineAtIndex(2)->customFormattingOptions()->decimalPlaces(), 4u);
}

TEST_F(DocumentFileTest, MissingOrOutOfRangeKeysKeepTheDefaults) {
    // Default-constructed options. The options of every row must read back equal to these.
    const NCResultFormattingOptions defaults;
    struct Row {
        const char* items;
    } rows[] = {
        {""},
        // Every key at its default, as earlier writers wrote each line.
        {"<item><key>display_base</key><value>10</value></item>"
         "<item><key>display_format</key><value>0</value></item>"
         "<item><key>expr_text_align</key><value>0</value></item>"
         "<item><key>sn_exp_granularity</key><value>1</value></item>"
         "<item><key>sn_mode</key><value>2</value></item>"
         "<item><key>sn_style</key><value>1</value></item>"
         "<item><key>thousands_separator</key><value>1</value></item>"
         "<item><key>trailing_zeros</key><value>0</value></item>"},
        {"<item><key>display_base</key><value>99999999999999999999999</value></item>"
         "<item><key>decimal_places</key><value>4000000000</value></item>"
         "<item><key>sn_mode</key><value>-7</value></item>"
         "<item><key>display_format</key><value>x</value></item>"
         "<item><key>sn_exp_granularity</key><value>0</value></item>"
         "<item><key>trailing_zeros</key></item>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.items);
        // One line, 2, with the row's items as its formatting. The file has no settings element.
        auto file = fileWithText(std::string(kHeader) +
                                 "<data><info><version>0.6</version></info><lines><line>"
                                 "<expression>2</expression><formatting>" +
                                 row.items + "</formatting></line></lines></data>");
        auto lines = file->lineCollection();
        ASSERT_NE(lines, nullptr);
        const auto& options = *lines->lineAtIndex(0)->customFormattingOptions();
        // Even the 4000000000 places row leaves places unset.
        EXPECT_FALSE(options.isDecimalPlacesSet());
        EXPECT_EQ(options.thousandsSeparator, defaults.thousandsSeparator);
        EXPECT_EQ(options.trailingZeros, defaults.trailingZeros);
        EXPECT_EQ(options.scientificNotationMode, defaults.scientificNotationMode);
        EXPECT_EQ(options.scientificNotationStyle, defaults.scientificNotationStyle);
        EXPECT_EQ(options.scientificNotationExponentGranularity,
                  defaults.scientificNotationExponentGranularity);
        EXPECT_EQ(options.displayBase, defaults.displayBase);
        EXPECT_EQ(options.displayFormat(), defaults.displayFormat());
        EXPECT_FALSE(lines->lineAtIndex(0)->isTrigonometryModeSet());
        // No "trig_mode" in the settings: degrees.
        EXPECT_EQ(lines->trigonometryMode(), NCTrigonometryModeDegrees);
    }
}

// A file of version 0.7 is read in full. Its setting values keep their spaces, an item with no
// value is not stored, and an unknown element in a line is skipped without losing the line.
TEST_F(DocumentFileTest, NewerVersionsAreReadInFull) {
    auto file = fileWithText(std::string(kHeader) +
                             "<data><info><version>0.7</version></info><settings><misc><item>"
                             "<key>k</key><value> v </value></item><item><key>lost</key></item>"
                             "</misc></settings><lines><line><expression>1</expression></line>"
                             "<line><expression>2</expression><unknown/></line></lines></data>");
    auto lines = file->lineCollection();
    ASSERT_NE(lines, nullptr);
    // Both lines count; the `<unknown/>` child of the second line adds none.
    EXPECT_EQ(lines->countOfLines(), 2u);
    // The value " v " keeps its leading and trailing spaces.
    EXPECT_EQ(file->stringForKey("k"), u" v ");
    // The item with a key but no value is not stored.
    EXPECT_EQ(file->stringForKey("lost"), std::nullopt);
}

// Settings written by hand or by a hostile program come in any order: every key is read, a
// repeated key keeps its last value, and many entries out of order are read in one sort (an
// insertion each was quadratic: a file of a million such entries took minutes).
TEST_F(DocumentFileTest, SettingsInAnyOrderAreReadWithTheirLastValues) {
    // Items run from k199999 down to k0, the reverse of key order. A final k7 repeats an earlier
    // key.
    std::string items;
    const int count = 200000;
    for (int i = count - 1; i >= 0; --i)
        items += "<item><key>k" + std::to_string(i) + "</key><value>" + std::to_string(i) +
                 "</value></item>";
    // The repeat comes last in the file, so its value must win over the earlier "7".
    items += "<item><key>k7</key><value>last</value></item>";
    auto file = fileWithText(std::string(kHeader) + "<data><settings><misc>" + items +
                             "</misc></settings><lines><line><expression>1</expression></line>"
                             "</lines></data>");
    ASSERT_NE(file->lineCollection(), nullptr);
    EXPECT_EQ(file->stringForKey("k0"), u"0");
    // The last value of a repeated key wins.
    EXPECT_EQ(file->stringForKey("k7"), u"last");
    EXPECT_EQ(file->stringForKey("k199999"), u"199999");
    // `fromEntries` keeps key order and the later of two equal keys: b's 3 replaces its 1.
    EXPECT_EQ(NBFFileDictionary::fromEntries({{"b", "1"}, {"a", "2"}, {"b", "3"}}),
              (NBFFileDictionary{{"a", "2"}, {"b", "3"}}));
}

TEST_F(DocumentFileTest, EvaluationTestFilesCarryExpectedAnswers) {
    // Three lines: the first has an expected answer and places, the second only a text, the third
    // an expected answer and an expected unit.
    const std::string lines =
        "<lines><line><expression>1/3</expression><expected_ans>0.333</expected_ans>"
        "<formatting><item><key>decimal_places</key><value>3</value></item></formatting>"
        "</line><line><expression>note</expression></line><line><expression>2 m</expression>"
        "<expected_ans>2</expected_ans><expected_unit>m</expected_unit></line></lines>";
    // `<mode>test</mode>` in the info makes this an evaluation test file.
    auto test = fileWithText(std::string(kHeader) +
                             "<data><info><version>0.6</version><mode>test</mode></info>" + lines +
                             "</data>");
    ASSERT_NE(test->lineCollection(), nullptr);
    EXPECT_TRUE(test->isEvaluationTestFile());
    auto expected = test->expectedResults();
    ASSERT_TRUE(expected.has_value());
    // Only the two lines with `expected_ans` have entries; the note line adds none.
    ASSERT_EQ(expected->size(), 2u);
    // The expected answer is its raw text, "0.333", not a value re-formatted by the line's 3
    // places.
    EXPECT_EQ((*expected)[0]->rawResult(), u"0.333");
    EXPECT_EQ((*expected)[1]->rawResult(), u"2");
    auto units = test->expectedUnitStrings();
    ASSERT_TRUE(units.has_value());
    // Units run parallel to the expected answers. The first has no unit and is `nullopt`; the
    // second has "m".
    EXPECT_EQ(*units, (std::vector<std::optional<std::u16string>>{std::nullopt, u"m"}));

    // The same lines in an ordinary file: the expectations are not kept.
    auto plain = fileWithText(std::string(kHeader) + "<data><info><version>0.6</version></info>" +
                              lines + "</data>");
    ASSERT_NE(plain->lineCollection(), nullptr);
    // Without the mode, both expected answers and expected units are `nullopt`, not empty lists.
    EXPECT_FALSE(plain->isEvaluationTestFile());
    EXPECT_EQ(plain->expectedResults(), std::nullopt);
    EXPECT_EQ(plain->expectedUnitStrings(), std::nullopt);
}

TEST_F(DocumentFileTest, LinesKnowTheirSourceLine) {
    auto file = fileWithText(std::string(kHeader) +
                             "<data>\n<lines>\n<line><expression>1</expression></line>\n\n"
                             "<line><expression>2</expression></line>\n</lines>\n</data>\n");
    auto lines = file->lineCollection();
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->countOfLines(), 2u);
    EXPECT_EQ(file->fileLineNumberForLine(*lines->lineAtIndex(0)), 4);
    EXPECT_EQ(file->fileLineNumberForLine(*lines->lineAtIndex(1)), 6);
    NCLineCollection other;
    // A line from another collection, unknown to the file.
    auto stranger = lineWithText(u"3");
    other.addLine(stranger);
    // A line the file did not read has no source line and reports -1.
    EXPECT_EQ(file->fileLineNumberForLine(*stranger), -1);
}

// A text is all the character data inside its element, wherever the markup puts it; comments
// and instructions add nothing. The source line is that of the line's first child.
TEST_F(DocumentFileTest, TextsGatherAllCharacterDataOfTheirElement) {
    // Each row puts a fragment inside one line element. The low-level reader must gather that
    // element's text and report its source line.
    struct Row {
        const char* line;
        const char* expression;
        uint32_t sourceLine;
    } rows[] = {
        {"<expression>1 + 2</expression>", "1 + 2", 2},
        {"<expression><![CDATA[1 < 2 & 3]]></expression>", "1 < 2 & 3", 2},
        {"<expression>a<![CDATA[b]]>c</expression>", "abc", 2},
        {"<expression>1<!-- note -->2<?skip me?>3</expression>", "123", 2},
        {"<expression>a<b>b<c>c</c></b>d<e/></expression>", "abcd", 2},
        {"<expression>&#65;&#x42;&amp;&lt;&#13;</expression>", "AB&<\r", 2},
        {"<expression>  </expression>", "  ", 2},
        {"<!-- first -->\n<expression>1</expression>", "1", 2},
        {"<![CDATA[x]]>\n\n<expression>1</expression>", "1", 2},
        {"<junk/>\n<expression>1</expression><expression>2</expression>", "2", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        std::string path = folder.file("texts.numbera");
        writeFileBytes(path, std::string(kHeader) +
                                 "<data><info><version>0.6</version></info><lines><line>" +
                                 row.line + "</line></lines></data>\n");
        // One reader per row, freed at the end of each pass.
        NBFFileReaderRef reader = NBFFileReaderCreate(path.c_str());
        int32_t error = 0;
        ASSERT_TRUE(NBFFileReaderReadFile(reader, &error)) << error;
        NBFFileLinesNodeRef lines = NBFFileReaderGetLinesNode(reader);
        ASSERT_EQ(NBFFileLinesNodeGetCount(lines), 1u);
        EXPECT_EQ(*NBFFileLinesNodeGetExpression(lines, 0), row.expression);
        EXPECT_EQ(NBFFileLinesNodeGetFileLineNumber(lines, 0), row.sourceLine);
        NBFFileReaderFree(reader);
    }
}

TEST_F(DocumentFileTest, FilesThatAreNotDocuments) {
    // A well-formed document, used whole for the valid row and halved for the truncated one.
    const std::string valid = std::string(kHeader) +
                              "<data><info><version>0.6</version></info><lines><line>"
                              "<expression>1 + 1</expression></line></lines></data>\n";
    // Each row pairs raw bytes with the format reported for them: plain text, invalid XML or a
    // document.
    struct Row {
        const char* name;
        std::string bytes;
        int32_t format;
    } rows[] = {
        {"plain text", "hello", NCFileFormatPlainText},
        {"empty", "", NCFileFormatPlainText},
        {"leading space", " <?xml version=\"1.0\"?><data/>", NCFileFormatPlainText},
        {"other root", std::string(kHeader) + "<plist><dict/></plist>", NCFileFormatInvalid},
        {"declaration only", kHeader, NCFileFormatInvalid},
        {"truncated", valid.substr(0, valid.size() / 2), NCFileFormatInvalid},
        {"not well formed", std::string(kHeader) + "<data><lines></data>", NCFileFormatInvalid},
        {"invalid UTF-8",
         std::string(kHeader) + "<data><lines><line><expression>\xC3\x28"
                                "</expression></line></lines></data>",
         NCFileFormatInvalid},
        {"valid", valid, NCFileFormatXML},
    };
    // Logging is turned off while files that are meant to fail are read, and turned back on at the
    // end of the test.
    NBFErrorLogSetEnabled(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = fileWithText(row.bytes);
        EXPECT_EQ(file->fileFormat(), row.format);
        // Only a document yields a collection; plain text and invalid files both give null.
        EXPECT_EQ(file->lineCollection() != nullptr, row.format == NCFileFormatXML);
    }
    auto missing = NCFile::initWithContentsOfFileAtPath(folder.file("missing.numbera"));
    EXPECT_EQ(missing->lineCollection(), nullptr);
    // A path that does not exist is reported as not read, a state apart from both plain text and
    // invalid.
    EXPECT_EQ(missing->fileFormat(), NCFileFormatNotRead);
    NBFErrorLogSetEnabled(true);
}

// Gives `depth` opens then `depth` closes. For example, depth 2 gives `<a><a></a></a>`, and depth
// 100000 nests that many elements.
std::string nested(const std::string& open, const std::string& close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Files built to cost huge work, memory or outside access. Each must be refused as invalid with no
// collection.
TEST_F(DocumentFileTest, HostileFilesAreRefused) {
    std::string laughs = std::string(kHeader) + "<!DOCTYPE data [<!ENTITY l0 \"lol\">";
    // Each entity l1 to l9 refers ten times to the one before it. So l9 stands for 10⁹ copies of
    // l0's three letters, about three billion characters.
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    // The line uses `&l9;`, which would need that whole expansion.
    laughs += "]><data><lines><line><expression>&l9;</expression></line></lines></data>";
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"billion laughs", laughs},
        {"external entity", std::string(kHeader) +
                                "<!DOCTYPE data [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<data><lines><line><expression>&x;</expression></line></lines>"
                                "</data>"},
        {"external subset",
         std::string(kHeader) + "<!DOCTYPE data SYSTEM \"http://127.0.0.1:1/d.dtd\"><data/>"},
        {"undeclared entity", std::string(kHeader) + "<data><lines><line><expression>&x;"
                                                     "</expression></line></lines></data>"},
        {"deep nesting", std::string(kHeader) + "<data><lines><line><expression>" +
                             nested("<a>", "</a>", 100000) + "</expression></line></lines></data>"},
        {"enormous attribute", std::string(kHeader) + "<data a=\"" +
                                   std::string(12 * 1024 * 1024, 'x') + "\"><lines/></data>"},
    };
    NBFErrorLogSetEnabled(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = fileWithText(row.bytes);
        EXPECT_EQ(file->fileFormat(), NCFileFormatInvalid);
        EXPECT_EQ(file->lineCollection(), nullptr);
    }
    // Beyond the largest size a document may have, refused before it is read.
    std::string huge = folder.file("huge.numbera");
    // Only the declaration is written; `truncate` then sets the size without writing the rest.
    writeFileBytes(huge, kHeader);
    // One byte over the reader's largest file size.
    ASSERT_EQ(truncate(huge.c_str(), kNBFFileReaderMaximumFileSize + 1), 0);
    auto file = NCFile::initWithContentsOfFileAtPath(huge);
    EXPECT_EQ(file->fileFormat(), NCFileFormatInvalid);
    // Refused for its size, with its own error code, not as a malformed document.
    EXPECT_EQ(file->readError(), NBFFileErrorTooLarge);
    NBFErrorLogSetEnabled(true);
}

// What the reader makes of a file: whether it is a document, and the text of each line. A
// line's element is one line however its text breaks; markup that only looks like a type
// declaration is text.
TEST_F(DocumentFileTest, WellFormedDocumentsAreReadOneLinePerElement) {
    // The UTF-8 byte-order mark, which may come before the declaration.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string info = "<data><info><version>0.6</version></info><lines>";
    const std::string end = "</lines></data>\n";
    // Builds a line element around the given text.
    auto line = [](const std::string& expression) {
        return "<line><expression>" + expression + "</expression></line>";
    };
    struct Row {
        const char* name;
        std::string bytes;
        int32_t format;
        // The texts of the collection's lines, empty when the file is not a document.
        std::vector<std::u16string> lines;
    } rows[] = {
        {"type declaration in character data",
         kHeader + info + line("<![CDATA[<!DOCTYPE x>]]> 1") + end,
         NCFileFormatXML,
         {u"<!DOCTYPE x> 1"}},
        {"type declaration in a comment",
         kHeader + std::string("<!-- <!DOCTYPE data [<!ENTITY x \"y\">]> -->") + info + line("2") +
             end,
         NCFileFormatXML,
         {u"2"}},
        {"type declaration as text",
         kHeader + info + line("&lt;!DOCTYPE") + end,
         NCFileFormatXML,
         {u"<!DOCTYPE"}},
        {"byte-order mark", bom + kHeader + info + line("3") + end, NCFileFormatXML, {u"3"}},
        {"byte-order mark then text", bom + "hello", NCFileFormatPlainText, {}},
        {"byte-order mark then type declaration",
         bom + kHeader + "<!DOCTYPE data>" + info + line("4") + end,
         NCFileFormatInvalid,
         {}},
        {"bare type declaration",
         std::string(kHeader) + "<!DOCTYPE data>" + info + line("5") + end,
         NCFileFormatInvalid,
         {}},
        {"type declaration without a declaration before it",
         "<?xml version=\"1.0\"?><!DOCTYPE data [<!ENTITY e \"6\">]>" + info + line("&e;") + end,
         NCFileFormatInvalid,
         {}},
        {"line feed",
         kHeader + info + line("1&#10;total = 999") + line("2") + end,
         NCFileFormatXML,
         {u"1 total = 999", u"2"}},
        {"carriage return", kHeader + info + line("&#13;999") + end, NCFileFormatXML, {u" 999"}},
        {"break in the file",
         kHeader + info + line("1\r\n+ 2\n") + end,
         NCFileFormatXML,
         {u"1 + 2 "}},
        {"next line and separators",
         kHeader + info +
             line("a\xC2\x85"
                  "b\xE2\x80\xA8"
                  "c\xE2\x80\xA9"
                  "d") +
             end,
         NCFileFormatXML,
         {u"a b c d"}},
        {"tab kept", kHeader + info + line("a&#9;b") + end, NCFileFormatXML, {u"a\tb"}},
    };
    NBFErrorLogSetEnabled(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = fileWithText(row.bytes);
        EXPECT_EQ(file->fileFormat(), row.format);
        std::shared_ptr<NCLineCollection> lines = file->lineCollection();
        // A collection exists exactly when the format is XML.
        ASSERT_EQ(lines != nullptr, row.format == NCFileFormatXML);
        if (!lines) continue;
        ASSERT_EQ(lines->countOfLines(), row.lines.size());
        for (size_t i = 0; i < row.lines.size(); ++i)
            EXPECT_EQ(utf8(lines->lineAtIndex(i)->expressionString()), utf8(row.lines[i])) << i;
    }
    NBFErrorLogSetEnabled(true);
}

// The longest line that is evaluated, and one beyond it: the longer one is text, its answer the
// general error, its text kept whole through a save. A megabyte line is one such line.
TEST_F(DocumentFileTest, LinesTooLongToEvaluateAreTextWithAnErrorAnswer) {
    // The longest text that is still evaluated. The two texts below fall just on either side of
    // it.
    const size_t longest = NCLineEvaluator::maximumEvaluatedLineLength();
    // "2 * 3" is 5 characters, so `longest - 5` spaces make a text exactly `longest` long. It
    // still evaluates to 6.
    const std::u16string evaluated = u"2 * 3" + std::u16string(longest - 5, u' ');
    // One more space makes the text `longest + 1`, too long to evaluate.
    const std::u16string overlong = u"2 * 3" + std::u16string(longest - 4, u' ');
    // Starting at "1" and adding "+1" until it reaches a million characters stops at 1 + 2 ×
    // 500000 = 1000001 characters.
    std::u16string megabyte = u"1";
    while (megabyte.size() < 1000000) megabyte += u"+1";
    auto lines = std::make_shared<NCLineCollection>();
    for (const std::u16string& text : {evaluated, overlong, megabyte})
        lines->addLine(lineWithText(text));
    // Run on the built collection and again on the collection read from the file, so both must
    // behave alike.
    auto check = [&](NCLineCollection& collection) {
        ASSERT_EQ(collection.countOfLines(), 3u);
        EXPECT_EQ(utf8(collection.lineAtIndex(0)->formattedResult()), "6");
        for (uint64_t i : {1, 2}) {
            SCOPED_TRACE(i);
            std::shared_ptr<NCLine> line = collection.lineAtIndex(i);
            // Too long to evaluate, the line counts as plain text...
            EXPECT_EQ(line->lineType(), NCLineExpressionTypePlainText);
            std::shared_ptr<NCResult> answer = line->result();
            // ...yet it has a result, the general error, and no formatted answer.
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer->resultType(), NCResultTypeError);
            EXPECT_EQ(answer->errorType(), NCResultErrorTypeGeneral);
            EXPECT_EQ(line->formattedResult(), std::nullopt);
            // The whole text is kept, not cut at the evaluated length.
            EXPECT_EQ(line->expressionString(), i == 1 ? overlong : megabyte);
        }
    };
    check(*lines);
    std::string path = folder.file("long.numbera");
    ASSERT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(path));
    const std::string bytes = readFileBytes(path);
    // Both long texts are written out whole.
    EXPECT_NE(bytes.find("<expression>" + utf8(overlong) + "</expression>"), std::string::npos);
    EXPECT_NE(bytes.find("<expression>" + utf8(megabyte) + "</expression>"), std::string::npos);
    auto file = NCFile::initWithContentsOfFileAtPath(path);
    std::shared_ptr<NCLineCollection> read = file->lineCollection();
    ASSERT_NE(read, nullptr);
    check(*read);
    // Saved again, its lines unchanged.
    std::string again = folder.file("again.numbera");
    ASSERT_TRUE(NCFile::initWithLineCollection(read)->writeToPath(again));
    const std::string bytesAgain = readFileBytes(again);
    // Only the lines section is compared. Both saves must write every line the same.
    EXPECT_TRUE(bytesAgain.substr(bytesAgain.find("<lines>")) ==
                bytes.substr(bytes.find("<lines>")));
}

// A document of more lines than it may have is refused before its lines are made, so is one
// whose lines hold more text to evaluate than a document may; lines too long to evaluate cost
// only their text and are not counted, so files of them read, however large, up to the file
// size cap.
TEST_F(DocumentFileTest, DocumentsBeyondTheirBoundsAreRefused) {
    // Builds a document of `count` copies of `line`. `after` is placed after the closing
    // `</lines>`, inside `data`.
    auto document = [](size_t count, const std::string& line, const std::string& after = "") {
        std::string bytes = std::string(kHeader) + "<data><lines>\n";
        // Reserved in advance because counts here reach the reader's maximum line count.
        bytes.reserve(bytes.size() + count * line.size() + 32);
        for (size_t i = 0; i < count; ++i) bytes += line;
        return bytes + "</lines>" + after + "</data>\n";
    };
    const size_t longest = NCLineEvaluator::maximumEvaluatedLineLength();
    // Exactly the longest evaluated length, so each such line counts toward the document's
    // evaluated text.
    const std::string shortLine =
        "<line><expression>" + std::string(longest, ' ') + "</expression></line>\n";
    // One character beyond it, so the line is not evaluated and not counted.
    const std::string longLine =
        "<line><expression>" + std::string(longest + 1, '1') + "</expression></line>\n";
    // The most such lines that fit the budget: `shortLines × longest` stays within the budget, and
    // `(shortLines + 1) × longest` exceeds it.
    const size_t shortLines = kNCFileMaximumEvaluatedTextLength / longest;
    const size_t longLines = 1100;  // past the ten megabytes libxml2 treats specially
    // The most lines, read without being evaluated.
    std::string most = folder.file("most.numbera");
    // The maximum number of empty lines, read by the low-level reader only, without making a
    // collection.
    writeFileBytes(most, document(kNBFFileReaderMaximumLineCount, "<line/>"));
    NBFFileReaderRef reader = NBFFileReaderCreate(most.c_str());
    int32_t error = 0;
    EXPECT_TRUE(NBFFileReaderReadFile(reader, &error)) << error;
    EXPECT_EQ(NBFFileLinesNodeGetCount(NBFFileReaderGetLinesNode(reader)),
              kNBFFileReaderMaximumLineCount);
    NBFFileReaderFree(reader);

    struct Row {
        const char* name;
        std::string bytes;
        int32_t error;
        uint64_t lines;
    } rows[] = {
        {"one line more", document(kNBFFileReaderMaximumLineCount + 1, "<line/>"),
         NBFFileErrorTooManyLines, 0},
        // Only the last section is the document's.
        {"lines in a second section",
         document(kNBFFileReaderMaximumLineCount, "<line/>", "<lines><line/></lines>"), 0, 1},
        {"most text", document(shortLines, shortLine), 0, shortLines},
        {"one line of text more", document(shortLines + 1, shortLine), NBFFileErrorTooMuchText, 0},
        {"megabytes of lines too long to evaluate", document(longLines, longLine), 0, longLines},
    };
    NBFErrorLogSetEnabled(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = fileWithText(row.bytes);
        // A row with an error must be invalid; a row without one must be a document.
        EXPECT_EQ(file->fileFormat(), row.error ? NCFileFormatInvalid : NCFileFormatXML);
        EXPECT_EQ(file->readError(), row.error);
        std::shared_ptr<NCLineCollection> lines = file->lineCollection();
        ASSERT_EQ(lines != nullptr, row.error == 0);
        if (lines) {
            // A readable row must produce exactly the line count it names.
            EXPECT_EQ(lines->countOfLines(), row.lines);
        }
    }
    NBFErrorLogSetEnabled(true);
}

// A reader with a budget of its own refuses a document whose lines hold more tokens than it,
// counted as the lines are made, with the count in the reason; up to the budget the document
// reads whole and answers as without one. A line too long to evaluate costs no token.
TEST_F(DocumentFileTest, ATokenLimitRefusesWhatHoldsMore) {
    // Lines of a definition, references, a comment, an over-long text and a relative reference.
    // `tokens` is the sum of their plain token counts.
    const std::vector<std::u16string> texts = {
        u"a = 3", u"(___abs_line(0)) + (___abs_line(0)) * a", u"// a comment",
        std::u16string(NCLineEvaluator::maximumEvaluatedLineLength() + 1, u'1'),
        u"(___rel_line(-1)) + 1"};
    uint64_t tokens = 0;
    std::string bytes = std::string(kHeader) + "<data><lines>";
    for (const std::u16string& text : texts) {
        // The over-long line may have no plain tokens, so it adds 0 to the count, as the budget
        // also counts it.
        auto plain = lineWithText(text)->simpleTokenizedExpression();
        tokens += plain ? plain->countOfTokens() : 0;
        bytes += "<line><expression>" + NBFUTF16ToUTF8(text) + "</expression></line>";
    }
    bytes += "</lines></data>\n";
    // More tokens than lines, so the counts checked are of tokens, not of lines.
    ASSERT_GT(tokens, texts.size());
    const std::string path = folder.file("tokens.numbera");
    writeFileBytes(path, bytes);
    // Read without a limit; the answers below are compared with these.
    auto unlimited = NCFile::initWithContentsOfFileAtPath(path)->lineCollection();
    ASSERT_TRUE(unlimited);
    struct Row {
        std::optional<uint64_t> limit;
        bool read;
    } rows[] = {{std::nullopt, true}, {tokens, true}, {tokens - 1, false}, {0, false}};
    NBFErrorLogSetEnabled(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit ? std::to_string(*row.limit) : "none");
        // A new file for each row, since the limit belongs to one reader.
        auto file = NCFile::initWithContentsOfFileAtPath(path);
        // The limit is set before anything is asked of the file. The questions that follow must
        // honour it, so the read takes place after it is set.
        file->setTokenLimit(row.limit);
        EXPECT_EQ(file->fileFormat(), row.read ? NCFileFormatXML : NCFileFormatInvalid);
        std::shared_ptr<NCLineCollection> lines = file->lineCollection();
        ASSERT_EQ(lines != nullptr, row.read);
        if (!row.read) {
            EXPECT_EQ(file->readError(), NBFFileErrorTooMuchToEvaluate);
            // The reason names the limit, grouped by `NBFFileGroupedCount`.
            EXPECT_EQ(file->refusalReason(), "too much to evaluate (more than " +
                                                 NBFFileGroupedCount(*row.limit) +
                                                 " numbers, names, operators and references)");
            continue;
        }
        EXPECT_EQ(file->readError(), 0);
        // A document that reads has no refusal reason; the reason is empty.
        EXPECT_EQ(file->refusalReason(), "");
        ASSERT_EQ(lines->countOfLines(), texts.size());
        // Under a limit that allows it, each line answers exactly as it does unlimited.
        for (uint64_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(lines->lineAtIndex(i)->result()->stringValue(),
                      unlimited->lineAtIndex(i)->result()->stringValue())
                << i;
    }
    NBFErrorLogSetEnabled(true);
    // `___abs_line(0)` refers to the first line, `a = 3`. So the second line is 3 + 3 × 3 = 12.
    EXPECT_EQ(unlimited->lineAtIndex(1)->result()->stringValue(), u"12");
}

// 2000 elements, each repeating an attribute. The file is not well formed, and the reader's
// message must be kept without growing past its cap.
TEST_F(DocumentFileTest, ParserMessagesAreCappedAndKept) {
    std::string path = folder.file("broken.numbera");
    std::string bytes = std::string(kHeader) + "<data>";
    for (int i = 0; i < 2000; ++i) bytes += "<a x='1' x='2'/>";
    writeFileBytes(path, bytes);
    NBFFileReaderRef reader = NBFFileReaderCreate(path.c_str());
    int32_t error = 0;
    // Reading fails with the invalid-document code.
    EXPECT_FALSE(NBFFileReaderReadFile(reader, &error));
    EXPECT_EQ(error, NBFFileErrorInvalidDocument);
    std::string message = NBFFileReaderGetErrorMessageReference(reader);
    EXPECT_FALSE(message.empty());
    // 1023 characters at most, however many errors the parser met.
    EXPECT_LE(message.size(), 1023u);
    NBFFileReaderFree(reader);
}

std::shared_ptr<NCLineCollection> sampleLines(int count) {
    auto lines = std::make_shared<NCLineCollection>();
    for (int i = 0; i < count; ++i)
        lines->addLine(
            NCLine::lineWithExpressionString(u"line " + NBFUTF8ToUTF16(std::to_string(i))));
    return lines;
}

// A save that fails must leave the existing file byte for byte and remove its temporary file. It
// must also report a reason through `error`.
TEST_F(DocumentFileTest, AFailedWriteLeavesTheOldFileAndSaysWhy) {
    std::string path = folder.file("kept.numbera");
    ASSERT_TRUE(NCFile::initWithLineCollection(sampleLines(2))->writeToPath(path));
    const std::string old = readFileBytes(path);
    auto bigger = NCFile::initWithLineCollection(sampleLines(400));

    // The write itself fails part-way: the file size limit stops it.
    {
        // The current file-size limit is saved and restored once the write returns.
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // 4096 bytes is too small for 400 lines, so the write fails part-way.
        small.rlim_cur = 4096;
        // With SIGXFSZ ignored, writing past the limit fails with an error rather than killing the
        // process, so `writeToPath` can report it.
        auto previous = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string error;
        bool written = bigger->writeToPath(path, &error);
        // The limit and the handler are restored before any assertion runs, so a failure cannot
        // leave them in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(readFileBytes(path), old);
    // Only the original document remains, so the partial temporary file is gone.
    EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file is left behind";

    // The folder cannot be written. Privileged users write anywhere, so the write runs in a
    // child that gives up its privileges first.
    ASSERT_EQ(chmod(folder.path.c_str(), 0555), 0);
    bool failedWithMessage = false;
    // An ordinary user is refused by the folder's mode and can write directly.
    if (geteuid() != 0) {
        std::string error;
        failedWithMessage = !bigger->writeToPath(path, &error) && !error.empty();
    } else {
        // As root, the write runs in a child so the test process keeps its privileges.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is dropped before the user, because once the user is no longer root it can
            // no longer change its group. Exit code 2 marks a failed drop.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            std::string error;
            bool written = bigger->writeToPath(path, &error);
            // Exit 0 only if the write failed and gave a reason.
            _exit(!written && !error.empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must have exited normally with 0; any other status counts as not having failed
        // with a message.
        failedWithMessage = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Made writable again before the checks, so the later steps of the test can write here.
    chmod(folder.path.c_str(), 0700);
    EXPECT_TRUE(failedWithMessage);
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(folder.entryCount(), 1u);

    // The target is a folder: the rename fails and the temporary file goes.
    std::string directory = folder.file("a-folder");
    // A folder at the target path. The write can make its temporary file, but the final rename
    // onto a folder fails.
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    std::string error;
    EXPECT_FALSE(bigger->writeToPath(directory, &error));
    EXPECT_FALSE(error.empty());
    // The folder is untouched and still a folder.
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    // Two entries: the document and this folder. The temporary file was removed after the failed
    // rename.
    EXPECT_EQ(folder.entryCount(), 2u);

    // A missing folder.
    EXPECT_FALSE(bigger->writeToPath(folder.file("no/such/folder.numbera"), &error));

    // And a write that succeeds replaces the file whole.
    ASSERT_TRUE(bigger->writeToPath(path, &error)) << error;
    // ...and the file now holds all 400 lines.
    EXPECT_EQ(NCLineCollection::lineCollectionFromPath(path)->countOfLines(), 400u);
}

// The folder's entries, by name, in order.
std::vector<std::string> entriesOf(const ScratchFolder& folder) {
    // Names are sorted so the result can be compared with a list given in order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save whose process is killed part-way leaves its temporary file behind. The next save of the
// same document removes it, and removes stale ones like it, but leaves a temporary file whose lock
// is still held and every other file.
TEST_F(DocumentFileTest, ASaveKilledHalfWayLeavesAHiddenFileTheNextSaveRemoves) {
    const std::string path = folder.file("doc.numbera");
    ASSERT_TRUE(NCFile::initWithLineCollection(sampleLines(2))->writeToPath(path));
    const std::string old = readFileBytes(path);
    // The save is killed part-way: the file size limit ends the process that writes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Soft and hard limits of 4096 bytes, too small for 400 lines.
        struct rlimit small = {4096, 4096};
        // With the default action, writing past the limit kills the child, as a crash in the
        // middle of a save would.
        signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &small);
        NCFile::initWithLineCollection(sampleLines(400))->writeToPath(path);
        // Reached only if the save was not killed, which the parent's check then reports.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have ended by a signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed";
    EXPECT_EQ(readFileBytes(path), old);
    std::vector<std::string> left = entriesOf(folder);
    // The document and one leftover temporary file.
    ASSERT_EQ(left.size(), 2u);
    // The leftover sorts first, since '.' sorts before 'd'. The prefix ".doc.numbera.saving-" is
    // 20 characters: a dot, the file name and ".saving-".
    EXPECT_EQ(left[0].substr(0, 20), ".doc.numbera.saving-") << left[0];

    // Beside it: a save still running (its lock held), files of the user's, another document's.
    const std::string running = folder.file(".doc.numbera.saving-Run123");
    // Made to look like a temporary file of the same document.
    writeFileBytes(running, "<?xml");
    const int held = ::open(running.c_str(), O_RDONLY);
    // An exclusive lock held on it stands for a save still running.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // In sorted order, as `entriesOf` returns them. Every name here must survive the next save.
    const std::vector<std::string> kept = {
        ".doc.numbera.saving-Run123", ".doc.numbera.saving-long123", ".other.numbera.saving-Ab12Cd",
        "doc.numbera", "doc.numbera.backup"};
    // Only missing names are written, so the locked file made above is left as it is.
    for (const std::string& name : kept)
        if (!std::filesystem::exists(folder.file(name))) writeFileBytes(folder.file(name), "mine");
    // A temporary file of this document with no lock, which the next save must remove.
    writeFileBytes(folder.file(".doc.numbera.saving-Old456"), "<?xml");

    // A save of 3 lines. It removes the killed save's leftover and Old456, and keeps everything in
    // `kept`.
    ASSERT_TRUE(NCFile::initWithLineCollection(sampleLines(3))->writeToPath(path));
    // Exactly `kept`: the two unlocked temporary files of this document are gone.
    EXPECT_EQ(entriesOf(folder), kept);
    EXPECT_EQ(NCLineCollection::lineCollectionFromPath(path)->countOfLines(), 3u);
    // Once the running save is gone, what it left goes too.
    ::close(held);
    // Once the lock is released, removing stale files for the path removes exactly one: the file
    // that was locked.
    EXPECT_EQ(NBFFileRemoveStaleTemporaryFiles(path.c_str()), 1u);
    EXPECT_FALSE(std::filesystem::exists(running));
}

// Paths that are not regular files are refused without being read.
TEST_F(DocumentFileTest, OnlyARegularFileIsRead) {
    const std::string pipe = folder.file("pipe.numbera");
    // A named pipe with no process writing to it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const std::string directory = folder.file("folder.numbera");
    // A folder named like a document.
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    for (const std::string& path : {pipe, directory}) {
        // A pipe without a writer would keep the read waiting for ever.
        auto file = NCFile::initWithContentsOfFileAtPath(path);
        // Both must be invalid, with no collection.
        EXPECT_EQ(file->fileFormat(), NCFileFormatInvalid) << path;
        EXPECT_EQ(file->lineCollection(), nullptr) << path;
    }
}

}  // namespace
