#include "NCFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

#include "Diagnostics.h"
#include "NBFErrorLog.h"
#include "NCLineEvaluator.h"
#include "NCUnitCollection.h"
#include "NCUnitStringParser.h"

namespace {

// A line whose text is plain text however it reads, until its text changes: nothing of it is
// tokenised, parsed or evaluated.
std::shared_ptr<NCLine> plainTextLine(std::shared_ptr<NCExpression> expression) {
    auto lineExpression = std::make_shared<NCPlainTextLineExpression>(expression, nullptr);
    return std::make_shared<NCLine>(std::move(expression), std::move(lineExpression));
}

// Decimal places beyond this would only make a hostile file expensive to show.
constexpr int64_t kMaximumDecimalPlaces = 1000;

std::string numberText(const NSArchiveValue& value) {
    char digits[40];
    std::to_chars_result written{digits, std::errc()};
    if (const auto* integer = std::get_if<int64_t>(&value))
        written = std::to_chars(digits, digits + sizeof digits, *integer);
    else if (const auto* real = std::get_if<double>(&value))
        written = std::to_chars(digits, digits + sizeof digits, *real);
    else if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? "1" : "0";
    return written.ec == std::errc() ? std::string(digits, written.ptr) : "0";
}

// Characters XML 1.0 cannot carry, NUL among them; tab, line feed and carriage return stay.
// The rest of the text around them is kept (a lone half of a surrogate pair is written as
// U+FFFD).
bool isForbiddenInFile(char16_t unit) {
    return unit <= 0x08 || unit == 0x0B || unit == 0x0C || (unit >= 0x0E && unit <= 0x1F) ||
           unit == 0xFFFE || unit == 0xFFFF;
}

std::string fileText(const std::u16string& text) {
    // Most texts are ASCII without a forbidden character: one pass, no intermediate copy.
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t unit : text) {
        if (unit >= 0x80 || isForbiddenInFile(unit)) {
            std::u16string kept;
            kept.reserve(text.size());
            for (char16_t each : text)
                if (!isForbiddenInFile(each)) kept += each;
            return NBFUTF16ToUTF8(kept);
        }
        ascii += static_cast<char>(unit);
    }
    return ascii;
}

// Most texts are ASCII: widened directly, without the general conversion's checking copy.
std::u16string textOfFile(const std::string& text) {
    for (char byte : text)
        if (static_cast<unsigned char>(byte) >= 0x80) return NBFUTF8ToUTF16(text);
    return std::u16string(text.begin(), text.end());
}

// The length in UTF-16 units of the reader's valid UTF-8: one unit per sequence, two for a
// sequence of four bytes.
size_t utf16LengthOf(const std::string& text) {
    size_t length = 0;
    for (char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if ((value & 0xC0) != 0x80) ++length;
        if (value >= 0xF0) ++length;
    }
    return length;
}

// The text of the lines that would be evaluated.
size_t evaluatedTextLength(NBFFileLinesNodeRef lines) {
    size_t total = 0;
    for (uint32_t i = 0, count = NBFFileLinesNodeGetCount(lines); i < count; ++i) {
        const std::optional<std::string>* text = NBFFileLinesNodeGetExpression(lines, i);
        if (!text || !*text) continue;
        const size_t length = utf16LengthOf(**text);
        if (length <= NCLineEvaluator::maximumEvaluatedLineLength()) total += length;
    }
    return total;
}

std::optional<int64_t> integerOf(const std::string& text) {
    int64_t value = 0;
    const char* begin = text.data();
    if (begin != text.data() + text.size() && *begin == '+') ++begin;
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

// The decimal places the line has of its own. Those most lines have are the document's; none
// when a line has none: read back, it would take the document's instead of following the
// reader's default.
std::optional<uint64_t> ownPlaces(const NCLine* line) {
    if (!line) return std::nullopt;
    const std::shared_ptr<NCResultFormattingOptions>& options = line->customFormattingOptions();
    if (!options || !options->isDecimalPlacesSet()) return std::nullopt;
    return options->decimalPlaces();
}

std::optional<int64_t> integerAttribute(NBFFileLinesNodeRef lines, uint32_t index,
                                        const char* key) {
    const std::string* text = NBFFileLinesNodeGetFormattingAttribute(lines, index, key);
    return text ? integerOf(*text) : std::nullopt;
}

// Keys in the dictionary's own order, so that each insertion lands at the end.
void putAttribute(NBFFileDictionary& attributes, const char* key, int64_t value) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    attributes.emplace_hint(attributes.end(), key, std::string(digits, end));
}

// The per-line formatting keys a reader understands, in one table so that a record's
// dictionary is walked once rather than searched once per key.
enum FormattingKey : size_t {
    kDecimalPlaces,
    kTrigonometryMode,
    kThousandsSeparator,
    kTrailingZeros,
    kScientificNotationMode,
    kScientificNotationStyle,
    kExponentGranularity,
    kDisplayBase,
    kDisplayFormat,
    kTextAlignment,
    kFormattingKeyCount,
};

constexpr std::string_view kFormattingKeys[kFormattingKeyCount] = {
    "decimal_places", "trig_mode",       "thousands_separator", "trailing_zeros",
    "sn_mode",        "sn_style",        "sn_exp_granularity",  "display_base",
    "display_format", "expr_text_align",
};

}  // namespace

void NCFile::initializeClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        NBFFileLinesNodeSetBackwardsCompatibilityFormattingAttributesDecimalPlacesKey(
            "decimal_places");
        NBFFileLinesNodeSetBackwardsCompatibilityFormattingAttributesTrigonometryModeKey(
            "trig_mode");
        NBFFileReaderInit();
    });
}

NCFile::NCFile() { initializeClass(); }

std::shared_ptr<NCFile> NCFile::initWithContentsOfFileAtPath(const std::string& path) {
    auto file = std::make_shared<NCFile>();
    file->m_filePath = path;
    return file;
}

std::shared_ptr<NCFile> NCFile::initWithLineCollection(
    std::shared_ptr<NCLineCollection> lineCollection) {
    auto file = std::make_shared<NCFile>();
    file->m_lineCollection = std::move(lineCollection);
    return file;
}

std::shared_ptr<NCFile> NCFile::initWithWrittenDocument(
    const std::string& path, std::shared_ptr<NCLineCollection> lineCollection,
    std::map<std::string, NSArchiveValue> info) {
    auto file = std::make_shared<NCFile>();
    file->m_filePath = path;
    file->m_lineCollection = std::move(lineCollection);
    file->m_misclaneousDictionary = std::move(info);
    file->m_fileFormat = NCFileFormatXML;
    return file;
}

std::shared_ptr<NCLineCollection> NCFile::lineCollection() {
    if (!m_lineCollection && !m_filePath.empty()) readFromPath(m_filePath);
    return m_lineCollection;
}

void NCFile::setLineCollection(std::shared_ptr<NCLineCollection> lineCollection) {
    m_lineCollection = std::move(lineCollection);
}

int32_t NCFile::fileFormat() {
    if (m_fileFormat == NCFileFormatNotRead && !m_filePath.empty()) readFromPath(m_filePath);
    return m_fileFormat;
}

bool NCFile::isEvaluationTestFile() {
    if (!m_lineCollection) lineCollection();
    return m_isEvaluationTestFile;
}

std::optional<std::vector<std::shared_ptr<NCResult>>> NCFile::expectedResults() {
    if (!isEvaluationTestFile()) {
        Diagnostics::errorf(
            "Warning: should not be requesting expected results from a "
            "non-test file");
        return std::nullopt;
    }
    return m_evalTestExpectedResults;
}

std::optional<std::vector<std::optional<std::u16string>>> NCFile::expectedUnitStrings() {
    if (!isEvaluationTestFile()) {
        Diagnostics::errorf(
            "Warning: should not be requesting expected unit strings from a "
            "non-test file");
        return std::nullopt;
    }
    return m_evalTestExpectedUnitStrings;
}

int64_t NCFile::fileLineNumberForLine(const NCLine& line) const {
    if (!m_lineCollection || line.lineCollection() != m_lineCollection.get()) return -1;
    if (line.index() >= m_fileLineNumbers.size()) return -1;
    return m_fileLineNumbers[line.index()];
}

void NCFile::setValue(const NSArchiveValue& value, const std::string& key) {
    m_misclaneousDictionary[key] = value;
}

std::map<std::string, NSArchiveValue> NCFile::userInfo() {
    fileFormat();
    return m_misclaneousDictionary;
}

std::optional<std::u16string> NCFile::stringForKey(const std::string& key) {
    fileFormat();
    auto found = m_misclaneousDictionary.find(key);
    if (found == m_misclaneousDictionary.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::u16string>(&found->second)) return *text;
    return NBFUTF8ToUTF16(numberText(found->second));
}

std::optional<double> NCFile::numberForKey(const std::string& key) {
    fileFormat();
    auto found = m_misclaneousDictionary.find(key);
    if (found == m_misclaneousDictionary.end()) return std::nullopt;
    const NSArchiveValue& value = found->second;
    if (const auto* integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1.0 : 0.0;
    // A text reads as its leading number, 0 without one.
    std::string text = NBFUTF16ToUTF8(std::get<std::u16string>(value));
    size_t begin = text.find_first_not_of(" \t\n");
    if (begin == std::string::npos) return 0.0;
    if (text[begin] == '+') ++begin;
    double number = 0;
    auto [end, error] = std::from_chars(text.data() + begin, text.data() + text.size(), number);
    return error == std::errc() ? number : 0.0;
}

std::optional<NBFFileDictionary> NCFile::nbfMisclaneousDictionary() const {
    NBFFileDictionary dictionary;
    for (const auto& [key, value] : m_misclaneousDictionary) {
        if (const auto* text = std::get_if<std::u16string>(&value))
            dictionary[key] = fileText(*text);
        else
            dictionary[key] = numberText(value);
    }
    if (dictionary.empty()) return std::nullopt;
    return dictionary;
}

void NCFile::readNBFMisclaneousDictionary(const NBFFileDictionary* dictionary) {
    if (!dictionary) return;
    for (const auto& [key, value] : *dictionary)
        m_misclaneousDictionary[key] = NBFUTF8ToUTF16(value);
}

void NCFile::writeLineFormattingAttributesFromLine(NCLine& line, NBFFileLinesNodeRef lines,
                                                   uint32_t index,
                                                   std::optional<uint64_t> documentPlaces) const {
    // Made once: the snapshot of a long document asks for them once a line.
    static const NCResultFormattingOptions defaults;
    static const int64_t defaultAlignment = NCExpressionFormattingOptions().textAlignment();
    const std::shared_ptr<NCResultFormattingOptions>& custom = line.customFormattingOptions();
    const NCResultFormattingOptions& options = custom ? *custom : defaults;
    NCTrigonometryMode collectionMode = m_lineCollection ? m_lineCollection->trigonometryMode() : 0;
    // Most lines keep no formatting of their own: their dictionary stays without storage.
    NBFFileDictionary attributes;
    // A key the reader does not find leaves the default it would be set to, so only what
    // differs is kept: the formatting of a line left as it was takes no room in the file.
    auto putIfNotDefault = [&attributes](const char* key, int64_t value, int64_t standard) {
        if (value != standard) putAttribute(attributes, key, value);
    };
    if (options.isDecimalPlacesSet() && options.decimalPlaces() != documentPlaces)
        putAttribute(attributes, "decimal_places", static_cast<int64_t>(options.decimalPlaces()));
    putIfNotDefault("display_base", options.displayBase, defaults.displayBase);
    putIfNotDefault("display_format", options.displayFormat(), defaults.displayFormat());
    putIfNotDefault("expr_text_align", line.textAlignment(), defaultAlignment);
    putIfNotDefault("sn_exp_granularity",
                    static_cast<int64_t>(options.scientificNotationExponentGranularity),
                    static_cast<int64_t>(defaults.scientificNotationExponentGranularity));
    putIfNotDefault("sn_mode", options.scientificNotationMode, defaults.scientificNotationMode);
    putIfNotDefault("sn_style", options.scientificNotationStyle, defaults.scientificNotationStyle);
    putIfNotDefault("thousands_separator", options.thousandsSeparator, defaults.thousandsSeparator);
    putIfNotDefault("trailing_zeros", options.trailingZeros, defaults.trailingZeros);
    if (line.isTrigonometryModeSet() && line.trigonometryMode() != collectionMode)
        putAttribute(attributes, "trig_mode", static_cast<uint32_t>(line.trigonometryMode()));
    const NBFFileDictionary* existing =
        NBFFileLinesNodeGetFormattingAttributesDictionary(lines, index);
    if (!existing || existing->empty()) {
        if (!attributes.empty())
            NBFFileLinesNodeSetFormattingAttributesDictionary(lines, index, std::move(attributes));
        return;
    }
    for (const auto& [key, value] : attributes)
        NBFFileLinesNodeSetFormattingAttribute(lines, index, value.c_str(), key.c_str());
}

void NCFile::readLineFormattingAttributesIntoLine(NCLine& line, NBFFileLinesNodeRef lines,
                                                  uint32_t index,
                                                  NCResultFormattingOptionsPool& pool,
                                                  std::optional<uint64_t> documentPlaces) {
    std::optional<int64_t> values[kFormattingKeyCount];
    if (const NBFFileDictionary* attributes =
            NBFFileLinesNodeGetFormattingAttributesDictionary(lines, index)) {
        for (const auto& [key, text] : *attributes) {
            for (size_t slot = 0; slot < kFormattingKeyCount; ++slot) {
                if (key != kFormattingKeys[slot]) continue;
                values[slot] = integerOf(text);
                break;
            }
        }
    }
    auto in = [&](FormattingKey key, int64_t low, int64_t high) -> std::optional<int64_t> {
        const std::optional<int64_t>& value = values[key];
        if (!value || *value < low || *value > high) return std::nullopt;
        return value;
    };
    // The options are made aside and then found in the pool.
    NCResultFormattingOptions aside;
    NCResultFormattingOptions* options = &aside;
    // The record carries no number characters: answers show those the text is read in.
    if (const std::shared_ptr<NCExpression>& expression = line.expression()) {
        options->decimalPlaceCharacter = expression->locale().decimalPointChar;
        options->thousandsSeparatorCharacter = expression->locale().groupingChar;
    }
    if (auto places = in(kDecimalPlaces, 0, kMaximumDecimalPlaces))
        options->setDecimalPlaces(static_cast<uint64_t>(*places));
    else if (documentPlaces)
        options->setDecimalPlaces(*documentPlaces);
    if (auto mode = in(kTrigonometryMode, 1, 2))
        line.setTrigonometryMode(static_cast<int32_t>(*mode));
    if (auto flag = in(kThousandsSeparator, 0, 1)) options->thousandsSeparator = *flag != 0;
    if (auto flag = in(kTrailingZeros, 0, 1)) options->trailingZeros = *flag != 0;
    if (auto mode = in(kScientificNotationMode, 0, 2))
        options->scientificNotationMode = static_cast<int32_t>(*mode);
    if (auto style = in(kScientificNotationStyle, INT32_MIN, INT32_MAX))
        options->scientificNotationStyle = static_cast<int32_t>(*style);
    if (auto granularity = in(kExponentGranularity, 1, 1000))
        options->scientificNotationExponentGranularity = static_cast<uint64_t>(*granularity);
    if (auto base = in(kDisplayBase, 2, 36)) options->displayBase = static_cast<int32_t>(*base);
    if (auto format = in(kDisplayFormat, NCDisplayFormatNormal, NCDisplayFormatSpacedGroupsOfFour))
        options->setDisplayFormat(static_cast<NCDisplayFormat>(*format));
    line.shareCustomFormattingOptions(pool.optionsEqualTo(aside));
    if (auto alignment = in(kTextAlignment, INT32_MIN, INT32_MAX)) {
        // The line's own options at the same alignment, watched by no one, are what new
        // options would be.
        if (!line.expressionFormattingOptionsMade() &&
            line.textAlignment() == static_cast<int32_t>(*alignment))
            return;
        const std::shared_ptr<NCExpressionFormattingOptions>& own =
            line.expressionFormattingOptions();
        if (own && own.use_count() == 1 && !own->isObserved() &&
            own->textAlignment() == static_cast<int32_t>(*alignment))
            return;
        auto expressionOptions = std::make_shared<NCExpressionFormattingOptions>();
        expressionOptions->setTextAlignment(static_cast<int32_t>(*alignment));
        line.setExpressionFormattingOptions(expressionOptions);
    }
}

NCFileSnapshot::NCFileSnapshot()
    : m_writer(NBFFileWriterCreate()),
      m_info(NBFFileInfoNodeCreate()),
      m_settings(NBFFileSettingsNodeCreate()),
      m_lines(NBFFileLinesNodeCreate()) {
    NBFFileWriterSetInfoNode(m_writer, m_info);
    NBFFileWriterSetSettingsNode(m_writer, m_settings);
    NBFFileWriterSetLinesNode(m_writer, m_lines);
}

NCFileSnapshot::~NCFileSnapshot() {
    NBFFileWriterFree(m_writer);
    NBFFileInfoNodeFree(m_info);
    NBFFileSettingsNodeFree(m_settings);
    NBFFileLinesNodeFree(m_lines);
}

bool NCFileSnapshot::writeToPath(const std::string& path, std::string* errorMessage) const {
    if (!m_refusal.empty()) {
        if (errorMessage) *errorMessage = m_refusal;
        return false;
    }
    return NBFFileWriterWriteFile(m_writer, path.c_str(), nullptr, errorMessage);
}

bool NCFile::writeToPath(const std::string& path, std::string* errorMessage) {
    return snapshot()->writeToPath(path, errorMessage);
}

std::shared_ptr<NCFileSnapshot> NCFile::snapshot(NCPendingAnswers pending,
                                                 NCFileLineRecords* keptRecords) {
    auto taken = std::make_shared<NCFileSnapshot>();
    // What the reader would refuse is not written. Too many lines are known at once, too much
    // text once the texts are made: both before anything is evaluated.
    auto refuse = [&taken](int32_t error) {
        taken->m_refusal = NBFFileRefusalReason(error);
        return taken;
    };
    if (m_lineCollection && m_lineCollection->countOfLines() > kNBFFileReaderMaximumLineCount)
        return refuse(NBFFileErrorTooManyLines);
    NBFFileInfoNodeSetVersion(taken->m_info, NBFFileWriterGetWriterVersion());
    NBFFileSettingsNodeSetMisclaneousDictionary(taken->m_settings, nbfMisclaneousDictionary());
    if (!m_lineCollection) return taken;
    // The texts are written in the characters the file names, which a reader accepts.
    const NCSimpleLocale locale = NCSimpleLocale::soundOrDefault(
        m_lineCollection->decimalPlaceCharacter(), m_lineCollection->thousandsSeparatorCharacter());
    NBFFileSettingsNodeSetDecimalPointChar(taken->m_settings, locale.decimalPointChar);
    NBFFileSettingsNodeSetThousandsSeparatorChar(taken->m_settings, locale.groupingChar);
    NCTrigonometryMode mode = m_lineCollection->trigonometryMode();
    if (mode != 0)
        NBFFileSettingsNodeSetTrigonometryMode(taken->m_settings, static_cast<uint32_t>(mode));
    // Without records kept from an earlier write, every line is laid out now.
    NCFileLineRecords fresh(keptRecords ? 0 : m_lineCollection->countOfLines());
    NCFileLineRecords& records = keptRecords ? *keptRecords : fresh;
    const std::optional<uint64_t> documentPlaces = layOutChangedLines(records, locale, mode);
    if (documentPlaces)
        NBFFileSettingsNodeSetDecimalPlaces(taken->m_settings,
                                            static_cast<uint32_t>(*documentPlaces));
    if (records.evaluatedLength() > kNBFFileMaximumEvaluatedTextLength)
        return refuse(NBFFileErrorTooMuchText);
    // The file keeps every answer as it follows from the texts: those still pending are
    // evaluated now, or left for a later snapshot.
    if (pending == NCPendingAnswers::Awaited && records.anyAnswerLeftOut()) {
        m_lineCollection->finishPendingEvaluation();
        records.answersLeftOutChanged();
        layOutChangedLines(records, locale, mode);
    }
    taken->m_leftOutAnswers = records.anyAnswerLeftOut();
    NBFFileWriterSetLineElements(taken->m_writer, records.elements());
    return taken;
}

bool NCFile::layOutLines(NCFileLineRecords& records, const Clock& clock, NSTimeInterval deadline) {
    if (!m_lineCollection) return true;
    const NCSimpleLocale locale = NCSimpleLocale::soundOrDefault(
        m_lineCollection->decimalPlaceCharacter(), m_lineCollection->thousandsSeparatorCharacter());
    layOutChangedLines(records, locale, m_lineCollection->trigonometryMode(), &clock, deadline);
    return records.changedCount() == 0;
}

std::optional<uint64_t> NCFile::layOutChangedLines(NCFileLineRecords& records,
                                                   const NCSimpleLocale& locale,
                                                   NCTrigonometryMode mode, const Clock* clock,
                                                   NSTimeInterval deadline) const {
    // Read, not retained: only this pass runs over them, and it adds or removes none.
    const std::vector<NCLine*> lines = m_lineCollection->unretainedLines();
    auto lineAt = [&lines](uint64_t index) {
        return index < lines.size() ? lines[index] : nullptr;
    };
    // Lines are taken a run at a time, the clock read after each.
    constexpr size_t kRun = 64;
    auto timeIsUp = [clock, deadline] { return clock && clock->now() >= deadline; };
    // The document's places are its default's, else those most of its lines have: a line
    // with them keeps them without writing them. A line's own are read once after it came or
    // changed, before any line is laid out against the document's.
    std::optional<uint64_t> documentPlaces;
    if (const auto& defaults = m_lineCollection->defaultResultFormattingOptions();
        defaults && defaults->isDecimalPlacesSet()) {
        documentPlaces = defaults->decimalPlaces();
    } else {
        while (records.unknownPlacesCount() > 0) {
            for (uint64_t index : records.indexesOfUnknownPlaces(16 * kRun))
                records.notePlaces(index, ownPlaces(lineAt(index)));
            if (records.unknownPlacesCount() > 0 && timeIsUp()) return std::nullopt;
        }
        documentPlaces = records.mostCommonPlaces();
    }
    if (documentPlaces && *documentPlaces > static_cast<uint64_t>(kMaximumDecimalPlaces))
        documentPlaces.reset();
    // Laid out against other values, every line is laid out anew.
    records.setBasis({locale.decimalPointChar, locale.groupingChar, mode, documentPlaces});
    // One record, filled and laid out for each line in turn.
    NBFFileLinesNode scratch;
    while (records.changedCount() > 0 && !timeIsUp()) {
        const size_t before = records.changedCount();
        for (uint64_t index : records.changedIndexes(kRun)) {
            NCLine* line = lineAt(index);
            if (!line) continue;
            scratch.lines.assign(1, LineRecord());
            auto entry = std::make_shared<NCFileLineRecords::Entry>();
            recordLine(*line, &scratch, locale, documentPlaces, *entry);
            NBFFileAppendLineElement(entry->element, scratch.lines[0]);
            records.setEntry(index, std::move(entry));
        }
        // Records out of step with the lines would otherwise be taken again and again.
        if (records.changedCount() == before) break;
    }
    return documentPlaces;
}

void NCFile::recordLine(NCLine& line, NBFFileLinesNodeRef record, const NCSimpleLocale& locale,
                        std::optional<uint64_t> documentPlaces,
                        NCFileLineRecords::Entry& entry) const {
    const std::optional<std::u16string>* text =
        line.expression() ? &line.expression()->originalString() : nullptr;
    if (text && *text) {
        size_t newline = (*text)->find(u'\n');
        if (newline != std::u16string::npos) {
            Diagnostics::errorf("Warning: Expression has a new line character: %s",
                                NBFUTF16ToUTF8(**text).c_str());
            Diagnostics::errorf("location is %i", static_cast<int>(newline));
        }
    }
    // A text already in the file's characters is written from where it is kept.
    if (text && *text && line.expression()->locale() == locale) {
        NBFFileLinesNodeSetExpressionUTF8(record, 0, fileText(**text));
    } else {
        std::optional<std::u16string> expression =
            line.expression() ? line.expression()->stringInLocale(locale) : std::nullopt;
        if (expression) NBFFileLinesNodeSetExpressionUTF8(record, 0, fileText(*expression));
    }
    writeLineFormattingAttributesFromLine(line, record, 0, documentPlaces);
    entry.evaluatedLength = static_cast<uint32_t>(evaluatedTextLength(record));
    entry.places = ownPlaces(&line);
    // An answer still being worked out is left for a later write.
    if (line.isEvaluationPending() && !line.isEvaluated()) {
        entry.answerLeftOut = true;
        return;
    }
    if (!line.hasResult()) return;
    std::optional<std::u16string> answer = line.result()->completeStringValue();
    if (answer) NBFFileLinesNodeSetAnswerUTF8(record, 0, fileText(*answer));
}

std::string NCFile::refusalReason() const {
    if (m_readError == NBFFileErrorTooMuchToEvaluate && m_tokenLimit)
        return "too much to evaluate (more than " + NBFFileGroupedCount(*m_tokenLimit) +
               " numbers, names, operators and references)";
    return m_readError ? NBFFileRefusalReason(m_readError, m_damagedLine) : std::string();
}

void NCFile::readFromPath(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return;
    NBFFileReaderRef reader = NBFFileReaderCreate(path.c_str());
    reader->lineLimit = m_lineLimit;
    int32_t error = 0;
    bool read = NBFFileReaderReadFile(reader, &error);
    if (read && evaluatedTextLength(NBFFileReaderGetLinesNode(reader)) >
                    kNCFileMaximumEvaluatedTextLength) {
        read = false;
        error = NBFFileErrorTooMuchText;
    }
    m_readError = read ? 0 : error;
    m_damagedLine = read ? 0 : reader->damagedLine;
    m_stoppedAtLineLimit = read && reader->stoppedAtLineLimit;
    if (!read) {
        if (error == NBFFileErrorNotXML) {
            m_fileFormat = NCFileFormatPlainText;
        } else {
            m_fileFormat = NCFileFormatInvalid;
            if (NBFErrorLogEnabled)
                OX_logErr_bigHeader(false, "Error!", "-[NCFile readFromPath:]",
                                    "Code/CalvexCore/file/NCFile", 380,
                                    "Error (%d) reading file: '%s'", error,
                                    NBFFileReaderGetErrorMessageReference(reader));
        }
        NBFFileReaderFree(reader);
        return;
    }
    m_fileFormat = NCFileFormatXML;
    NBFFileInfoNodeRef info = NBFFileReaderGetInfoNode(reader);
    double version = NBFFileInfoNodeGetVersion(info);
    if (version > NBFFileReaderGetReaderVersion())
        Diagnostics::errorf("This file appears to have been created with a newer version (%.2f)",
                            version);
    m_isEvaluationTestFile = NBFFileInfoNodeIsEvaluationTest(info);
    NBFFileSettingsNodeRef settings = NBFFileReaderGetSettingsNode(reader);
    readNBFMisclaneousDictionary(NBFFileSettingsNodeGetMisclaneousDictionary(settings));

    auto collection = std::make_shared<NCLineCollection>();
    collection->setKeepsShownTokens(m_keepsShownTokens);
    // The texts are written in the document's own number characters. The collection has them
    // before its first line and each line's text is made in them, so every line is read once
    // and answered in them, with or without an environment of the collection's own.
    const NCSimpleLocale locale =
        NCSimpleLocale::soundOrDefault(NBFFileSettingsNodeGetDecimalPointChar(settings),
                                       NBFFileSettingsNodeGetThousandsSeparatorChar(settings));
    collection->setLocaleWithDecimalPoint(locale.decimalPointChar, locale.groupingChar);
    uint32_t mode = settings ? NBFFileSettingsNodeGetTrigonometryMode(settings) : 0;
    collection->setTrigonometryMode(mode == NCTrigonometryModeRadians ? NCTrigonometryModeRadians
                                                                      : NCTrigonometryModeDegrees);
    // The document's own places, for the lines that have none written.
    std::optional<uint64_t> documentPlaces;
    if (const uint32_t places = settings ? NBFFileSettingsNodeGetDecimalPlaces(settings) : 65535;
        places <= static_cast<uint32_t>(kMaximumDecimalPlaces))
        documentPlaces = places;
    NBFFileLinesNodeRef lines = NBFFileReaderGetLinesNode(reader);
    uint32_t count = NBFFileLinesNodeGetCount(lines);
    m_fileLineNumbers.clear();
    m_fileLineNumbers.reserve(count);
    m_evalTestExpectedResults.clear();
    m_evalTestExpectedUnitStrings.clear();
    std::unique_ptr<NCUnitStringParser> unitParser;
    // The lines of a document mostly hold the same options: they share them.
    NCResultFormattingOptionsPool formattingOptions;
    // One change pass for the whole document, not one per line. It is what gives the lines
    // their variables, references and answers (the file's answer texts are not read back), so
    // a reader that only shows the document, as the preview does, needs nothing more.
    collection->beginBatchUpdate();
    uint64_t tokens = 0;
    uint64_t characters = 0;
    // Without a budget the pass that ends the batch parses every line at once.
    const bool parsesEveryLine = !m_evaluationBudget;
    m_firstLineBeyondTokenLimit.reset();
    bool tooMuchToEvaluate = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (m_characterLimit && characters >= *m_characterLimit) {
            m_stoppedAtLineLimit = true;
            break;
        }
        // Each record is dropped once its line is made: the document is not held twice.
        struct Release {
            NBFFileLinesNodeRef lines;
            uint32_t index;
            ~Release() { NBFFileLinesNodeReleaseRecord(lines, index); }
        } release{lines, i};
        const std::optional<std::string>* text = NBFFileLinesNodeGetExpression(lines, i);
        std::optional<std::u16string> expressionText;
        if (text && *text) {
            expressionText = textOfFile(**text);
            // A break inside one line's element is part of that line.
            NCReplaceLineBreaksWithSpaces(*expressionText);
            characters += expressionText->size();
        }
        std::shared_ptr<NCLine> line;
        if (m_firstLineBeyondTokenLimit) {
            // Past the limit the text is kept as it stands, not even tokenised.
            line = plainTextLine(NCExpression::create(expressionText, locale));
        } else {
            // Given its expression at birth, the line classifies the text once.
            line = std::make_shared<NCLine>(NCExpression::create(expressionText, locale));
        }
        if (m_tokenLimit && !m_firstLineBeyondTokenLimit) {
            // Refused before any line is evaluated: what the lines made so far hold is all the
            // refusal costs.
            tokens +=
                parsesEveryLine ? line->countOfPlainTokensForParsing() : line->countOfPlainTokens();
            if (tokens > *m_tokenLimit) {
                if (!m_textBeyondTokenLimit) {
                    tooMuchToEvaluate = true;
                    break;
                }
                m_firstLineBeyondTokenLimit = i;
                line = plainTextLine(line->expression());
            }
        }
        readLineFormattingAttributesIntoLine(*line, lines, i, formattingOptions, documentPlaces);
        collection->addLine(line);
        m_fileLineNumbers.push_back(NBFFileLinesNodeGetFileLineNumber(lines, i));

        if (!m_isEvaluationTestFile) continue;
        const std::optional<std::string>* expected = NBFFileLinesNodeGetExpectedAnswer(lines, i);
        if (!expected || !*expected) continue;
        auto result = NCResult::resultWithRawResultString(NBFUTF8ToUTF16(**expected));
        std::optional<int64_t> places = integerAttribute(lines, i, "decimal_places");
        if (!places && documentPlaces) places = static_cast<int64_t>(*documentPlaces);
        result->setRawResultPrecision(places && *places >= 0 ? *places : 50);
        const std::optional<std::string>* unit = NBFFileLinesNodeGetExpectedUnit(lines, i);
        if (unit && *unit) {
            std::u16string unitText = NBFUTF8ToUTF16(**unit);
            // Without a current catalogue the unit stays unknown; its text is still kept.
            std::shared_ptr<NCUnitCollection> units = NCUnitCollection::sharedManager();
            if (!unitParser && units) unitParser = std::make_unique<NCUnitStringParser>(units);
            if (unitParser) result->setUnit(unitParser->unitFromString(unitText));
            m_evalTestExpectedUnitStrings.emplace_back(unitText);
        } else {
            m_evalTestExpectedUnitStrings.emplace_back(std::nullopt);
        }
        m_evalTestExpectedResults.push_back(result);
    }
    // The file's records are all read: freed before the pass, which is when a document's
    // memory peaks.
    NBFFileReaderFree(reader);
    if (tooMuchToEvaluate) {
        m_readError = NBFFileErrorTooMuchToEvaluate;
        m_fileFormat = NCFileFormatInvalid;
        m_stoppedAtLineLimit = false;
        m_fileLineNumbers.clear();
        m_evalTestExpectedResults.clear();
        m_evalTestExpectedUnitStrings.clear();
        return;
    }
    // Under a budget the pass that ends the batch leaves the answers it has no time for
    // pending; the collection's later edits are evaluated whole again, the pending lines first.
    if (m_evaluationBudget && count > m_linesEvaluatedWhole && m_loadsInStages) {
        collection->endBatchUpdateInStages(*m_evaluationBudget, m_loadingLinesPerSlice);
        m_lineCollection = collection;
        return;
    }
    if (m_evaluationBudget && count > m_linesEvaluatedWhole)
        collection->setEvaluationBudget(m_evaluationBudget);
    collection->endBatchUpdate();
    collection->setEvaluationBudget(std::nullopt);
    m_lineCollection = collection;
}
