// A document on disk: turns a line collection into the file's records and back, keeps a free
// dictionary of string settings for the layers above, and tells what kind of file it found.
#ifndef NUMBERA_CORE_NC_FILE_H
#define NUMBERA_CORE_NC_FILE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "NBFFile.h"
#include "NCFileLineRecords.h"
#include "NCLineCollection.h"
#include "NCResult.h"
#include "NSKeyedArchive.h"

// Values of fileFormat.
enum : int32_t {
    NCFileFormatInvalid = 0,    // cannot be opened or is not a valid document
    NCFileFormatPlainText = 1,  // exists but is not XML
    NCFileFormatXML = 2,
    NCFileFormatNotRead = 1024,
};

// The most text to evaluate a document may hold (NBFFile.h).
constexpr size_t kNCFileMaximumEvaluatedTextLength = kNBFFileMaximumEvaluatedTextLength;

// A document's records taken at one moment: made where the collection lives, then laid out
// and written on any thread while the collection goes on changing. A document the reader would
// refuse is known as soon as the snapshot is made.
class NCFileSnapshot {
  public:
    NCFileSnapshot();
    ~NCFileSnapshot();
    NCFileSnapshot(const NCFileSnapshot&) = delete;
    NCFileSnapshot& operator=(const NCFileSnapshot&) = delete;
    // Why the document cannot be written ("too many lines (more than 100,000)"); empty when it
    // can.
    const std::string& refusal() const { return m_refusal; }
    // As NCFile's writeToPath; the snapshot is only read, so one may be written more than once.
    bool writeToPath(const std::string& path, std::string* errorMessage = nullptr) const;
    // Answers of lines still pending were left out (NCPendingAnswers::LeftOut).
    bool leftOutAnswers() const { return m_leftOutAnswers; }

  private:
    friend class NCFile;
    NBFFileWriterRef m_writer;
    NBFFileInfoNodeRef m_info;
    NBFFileSettingsNodeRef m_settings;
    NBFFileLinesNodeRef m_lines;
    std::string m_refusal;
    bool m_leftOutAnswers = false;
};

class NCFile {
  public:
    NCFile();
    // Remembers the path; reads on first need.
    static std::shared_ptr<NCFile> initWithContentsOfFileAtPath(const std::string& path);
    static std::shared_ptr<NCFile> initWithLineCollection(
        std::shared_ptr<NCLineCollection> lineCollection);
    // The document file just written at the path from these lines and this info: known as it
    // is without reading it back, which for a long document costs as much as opening it.
    static std::shared_ptr<NCFile> initWithWrittenDocument(
        const std::string& path, std::shared_ptr<NCLineCollection> lineCollection,
        std::map<std::string, NSArchiveValue> info);

    // Reads the file first when none is held; none when missing or unreadable. The lines are
    // read and answered in the document's own decimal point and thousands separator.
    std::shared_ptr<NCLineCollection> lineCollection();
    void setLineCollection(std::shared_ptr<NCLineCollection> lineCollection);
    int32_t fileFormat();
    // Why the last read failed (an NBFFileError value), 0 when it did not fail or none was made.
    int32_t readError() const { return m_readError; }
    // Why the last read failed, for a person ("too many lines (more than 100,000)", "not a
    // valid Numbera document (damaged at line 12)"); empty when it did not fail.
    std::string refusalReason() const;
    bool isEvaluationTestFile();
    // None (with a warning) for a file that is not an evaluation test.
    std::optional<std::vector<std::shared_ptr<NCResult>>> expectedResults();
    std::optional<std::vector<std::optional<std::u16string>>> expectedUnitStrings();
    // The source line of the line's element; -1 for a line of another collection.
    int64_t fileLineNumberForLine(const NCLine& line) const;

    // Misc settings: strings and numbers. Reading them reads the file first.
    void setValue(const NSArchiveValue& value, const std::string& key);
    std::optional<std::u16string> stringForKey(const std::string& key);
    std::optional<double> numberForKey(const std::string& key);
    std::map<std::string, NSArchiveValue> userInfo();

    // Atomic: on failure the file at the path is unchanged and the message (slot may be null)
    // says why. A document the reader would refuse (too many lines, too much text to evaluate,
    // too large) is not written: whatever is written reads back.
    bool writeToPath(const std::string& path, std::string* errorMessage = nullptr);
    // The document's records as they are now, for a write that may run later on another
    // thread (the collection is only read here, on its own thread). With records kept from an
    // earlier snapshot of the same collection, only the lines changed since are laid out.
    std::shared_ptr<NCFileSnapshot> snapshot(NCPendingAnswers pending = NCPendingAnswers::Awaited,
                                             NCFileLineRecords* keptRecords = nullptr);
    // Lays out the lines of the collection the records have as changed, until the clock passes
    // the deadline (a run of lines at least): answers whether every line is laid out, so that
    // the next snapshot with these records lays out none. A long document's first write is
    // so made in slices that keep the window answering.
    bool layOutLines(NCFileLineRecords& records, const Clock& clock, NSTimeInterval deadline);
    // Nothing happens when no file exists at the path.
    void readFromPath(const std::string& path);
    // Reads only the document's first lines, this many at most, for a reader that shows no
    // more (set before the file is read). The rest of the file is then neither read nor
    // checked.
    void setLineLimit(uint32_t limit) { m_lineLimit = limit; }
    // Reads no line after those whose texts hold this many characters together (as stored,
    // counted in UTF-16 units), for a reader whose page cannot show a line that starts below
    // so much text; a read that stops there has stoppedAtLineLimit. None, the default, counts
    // no characters.
    void setCharacterLimit(std::optional<uint64_t> limit) { m_characterLimit = limit; }
    // The lines a later read makes are evaluated within this budget (NCLineCollection.h): the
    // read answers once the lines are read, parsed and linked, with the rest of their answers
    // due from the budget's queue, a slice at a time. None, the default, answers every line
    // before the read returns, as a reader that only shows the document needs; so is a
    // document of no more lines than `linesEvaluatedWhole`.
    void setEvaluationBudget(std::optional<NCEvaluationBudget> budget,
                             uint32_t linesEvaluatedWhole = 0) {
        m_evaluationBudget = std::move(budget);
        m_linesEvaluatedWhole = linesEvaluatedWhole;
    }
    // With a budget that has a queue, a later read of a document longer than
    // `linesEvaluatedWhole` answers once its lines are read and their variables known: the
    // lines are parsed and linked from the queue too, before their answers come
    // (NCLineCollection::endBatchUpdateInStages), so that a window shows them at once.
    // `linesPerSlice` (0: no such bound) caps each slice of that loading besides its time.
    void setLoadsInStages(bool inStages, size_t linesPerSlice = 0) {
        m_loadsInStages = inStages;
        m_loadingLinesPerSlice = linesPerSlice;
    }
    // Whether the last read left lines of the document unread, stopping at the limit.
    bool stoppedAtLineLimit() const { return m_stoppedAtLineLimit; }
    // A later read refuses (NBFFileErrorTooMuchToEvaluate) a document whose lines hold more
    // tokens to evaluate than this, counted as each line is made and before any is evaluated:
    // what evaluating, linking and showing a line costs grows with its tokens (references,
    // brackets, operators), so the count bounds a reader's memory and time where the file's
    // size and lines do not. None, the default, evaluates whatever the other limits let in.
    void setTokenLimit(std::optional<uint64_t> limit) { m_tokenLimit = limit; }
    // The lines a later read makes keep a compact record of their tokens after their pass
    // (NCLineCollection::setKeepsShownTokens), for a reader that shows each line's colours.
    void setKeepsShownTokens(bool keeps) { m_keepsShownTokens = keeps; }
    // Instead of refusing a document past the token limit, a later read keeps all its text: the
    // line whose tokens take the count past the limit, and every line after it, is made plain
    // text, never evaluated until its text changes (as a line edited is), and the read tells
    // which line that is.
    void setTextBeyondTokenLimit(bool keep) { m_textBeyondTokenLimit = keep; }
    // The index of the first line the last read made plain text for the token limit; none when
    // it made none.
    std::optional<uint32_t> firstLineBeyondTokenLimit() const {
        return m_firstLineBeyondTokenLimit;
    }

    // Places equal to the document's own (its "dp") are not written for the line.
    void writeLineFormattingAttributesFromLine(NCLine& line, NBFFileLinesNodeRef linesNode,
                                               uint32_t index,
                                               std::optional<uint64_t> documentPlaces = {}) const;
    // Keys that are missing, or hold a value out of range, keep the options' defaults; places
    // missing are the document's own when it has them. The line shares the pool's object of
    // the same options.
    static void readLineFormattingAttributesIntoLine(NCLine& line, NBFFileLinesNodeRef linesNode,
                                                     uint32_t index,
                                                     NCResultFormattingOptionsPool& pool,
                                                     std::optional<uint64_t> documentPlaces = {});
    std::optional<NBFFileDictionary> nbfMisclaneousDictionary() const;
    void readNBFMisclaneousDictionary(const NBFFileDictionary* dictionary);

  private:
    static void initializeClass();
    // Lays out the lines the records have as changed (every line when the document's
    // characters, mode or places changed); answers the document's places.
    std::optional<uint64_t> layOutChangedLines(NCFileLineRecords& records,
                                               const NCSimpleLocale& locale,
                                               NCTrigonometryMode mode,
                                               const Clock* clock = nullptr,
                                               NSTimeInterval deadline = 0) const;
    // The line's text, formatting and answer into the lines node's first record.
    void recordLine(NCLine& line, NBFFileLinesNodeRef record, const NCSimpleLocale& locale,
                    std::optional<uint64_t> documentPlaces, NCFileLineRecords::Entry& entry) const;

    std::shared_ptr<NCLineCollection> m_lineCollection;
    std::string m_filePath;
    std::vector<std::shared_ptr<NCResult>> m_evalTestExpectedResults;
    bool m_isEvaluationTestFile = false;
    std::map<std::string, NSArchiveValue> m_misclaneousDictionary;
    int32_t m_fileFormat = NCFileFormatNotRead;
    int32_t m_readError = 0;
    uint32_t m_damagedLine = 0;
    std::vector<std::optional<std::u16string>> m_evalTestExpectedUnitStrings;
    std::vector<uint32_t> m_fileLineNumbers;
    uint32_t m_lineLimit = UINT32_MAX;
    std::optional<uint64_t> m_characterLimit;
    bool m_stoppedAtLineLimit = false;
    std::optional<uint64_t> m_tokenLimit;
    bool m_keepsShownTokens = false;
    bool m_textBeyondTokenLimit = false;
    std::optional<uint32_t> m_firstLineBeyondTokenLimit;
    std::optional<NCEvaluationBudget> m_evaluationBudget;
    uint32_t m_linesEvaluatedWhole = 0;
    bool m_loadsInStages = false;
    size_t m_loadingLinesPerSlice = 0;
};

#endif
