/*
 * Gives NCLineCollection its file and text views: reading and writing through NCFile, an
 * order-sensitive hash, comparison of answers, and strings joined from line texts and answers. A
 * write takes a snapshot of the records on the caller's thread and writes it from there. The other
 * methods walk the lines by index and treat a null line as one without text.
 */
#include <cstdio>
#include <functional>

#include "Diagnostics.h"
#include "NCFile.h"
#include "NCLineCollection.h"

namespace {

// Order-sensitive: each line's part is mixed with everything before it, so neither swapping
// two lines nor repeating one cancels out (as an exclusive-or would).
size_t mixed(size_t seed, size_t value) {
    // The seed, shifted both ways, is added to the value before the exclusive-or, so each step
    // depends on the running seed.
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 12) + (seed >> 4));
}

std::u16string textOrEmpty(const std::optional<std::u16string>& text) {
    return text ? *text : std::u16string();
}

}  // namespace

std::shared_ptr<NCLineCollection> NCLineCollection::lineCollectionFromPath(
    const std::string& path) {
    // initWithContentsOfFileAtPath only remembers the path; asking for the collection is what
    // reads the file.
    return NCFile::initWithContentsOfFileAtPath(path)->lineCollection();
}

bool NCLineCollection::archiveToPath(const std::string& path,
                                     const std::map<std::string, NSArchiveValue>& info,
                                     std::string* errorMessage, NCPendingAnswers pending,
                                     bool* leftOutAnswers) {
    const std::shared_ptr<NCFileSnapshot> snapshot = archiveSnapshot(info, pending);
    // The flag is read from the snapshot before the write, and it is set whether or not the write
    // succeeds.
    if (leftOutAnswers) *leftOutAnswers = snapshot->leftOutAnswers();
    return snapshot->writeToPath(path, errorMessage);
}

std::shared_ptr<NCFileSnapshot> NCLineCollection::archiveSnapshot(
    const std::map<std::string, NSArchiveValue>& info, NCPendingAnswers pending) {
    // The file holds the collection while the records are taken only; the snapshot holds
    // none of it.
    std::shared_ptr<NCLineCollection> unowned(this, [](NCLineCollection*) {});
    auto file = NCFile::initWithLineCollection(unowned);
    // The info entries become the file's settings before the snapshot is taken, so they are
    // written along with the lines.
    for (const auto& [key, value] : info) file->setValue(value, key);
    return file->snapshot(pending);
}

// A null line, a line without an expression, or one whose original text is missing or empty all
// count as empty, so a collection without lines is empty too.
bool NCLineCollection::isEmpty() const {
    uint64_t count = countOfLines();
    for (uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<NCLine> line = lineAtIndex(i);
        if (!line || !line->expression()) continue;
        const std::optional<std::u16string>& text = line->expression()->originalString();
        if (text && !text->empty()) return false;
    }
    return true;
}

// Each line mixes in both its text and its complete answer string, so a new answer to unchanged
// text changes the hash. A missing text or answer hashes as an empty string.
size_t NCLineCollection::hash() const {
    std::hash<std::u16string> hashText;
    uint64_t count = countOfLines();
    size_t value = 0;
    for (uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<NCLine> line = lineAtIndex(i);
        if (!line) continue;
        std::shared_ptr<NCResult> result = line->result();
        value = mixed(value, hashText(textOrEmpty(line->expressionString())));
        value = mixed(value,
                      hashText(textOrEmpty(result ? result->completeStringValue() : std::nullopt)));
    }
    return value;
}

std::vector<std::shared_ptr<NCResult>> NCLineCollection::results() const {
    std::vector<std::shared_ptr<NCResult>> answers;
    uint64_t count = countOfLines();
    // A line with neither an answer nor one pending is left out, so positions in the result need
    // not match line indexes.
    for (uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<NCLine> line = lineAtIndex(i);
        // A pending line's answer is made now (with every pending line before it).
        if (line && (line->hasResult() || line->isEvaluationPending()))
            answers.push_back(line->result());
    }
    return answers;
}

bool NCLineCollection::resultsDifferFromResults(
    const std::vector<std::shared_ptr<NCResult>>& other) const {
    std::vector<std::shared_ptr<NCResult>> mine = results();
    if (mine.size() != other.size()) return true;
    for (size_t i = 0; i < mine.size(); ++i) {
        // Pointers that are equal, two nulls included, match without calling isEqual.
        if (mine[i] == other[i]) continue;
        if (!mine[i] || !other[i] || !mine[i]->isEqual(other[i].get())) return true;
    }
    return false;
}

std::vector<std::shared_ptr<NCLine>> NCLineCollection::linesWithIndexes(
    const NSIndexSet& indexes) const {
    std::vector<std::shared_ptr<NCLine>> lines;
    for (uint64_t index : indexes.indexes()) {
        std::shared_ptr<NCLine> line = lineAtIndex(index);
        // An index out of range is logged and skipped, so the result may be shorter than the index
        // set.
        if (!line) {
            Diagnostics::error("Asking for an out of range line");
            continue;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Empty texts are dropped before joining, so "1+1", "" and "2" give "1+1, 2". The joined text is
// then cut to 100 UTF-16 units.
std::u16string NCLineCollection::fullPreview() const {
    std::vector<std::u16string> texts;
    uint64_t count = countOfLines();
    for (uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<NCLine> line = lineAtIndex(i);
        std::u16string text = line ? textOrEmpty(line->expressionString()) : std::u16string();
        if (!text.empty()) texts.push_back(std::move(text));
    }
    std::u16string preview;
    for (size_t i = 0; i < texts.size(); ++i) {
        preview += texts[i];
        if (i + 1 < texts.size()) preview += u", ";
    }
    if (preview.size() > 100) preview.resize(100);
    return preview;
}

std::u16string NCLineCollection::stringOfAllExpressionsSeperatedByDivider(
    const std::u16string& divider) const {
    std::u16string joined;
    uint64_t count = countOfLines();
    for (uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<NCLine> line = lineAtIndex(i);
        if (line) joined += textOrEmpty(line->expressionString());
        // A divider follows every line but the last, even a null or empty one, so three lines
        // always give two dividers.
        if (i + 1 < count) joined += divider;
    }
    return joined;
}

std::u16string NCLineCollection::jumpedAnswerStyleStringWithDivider(
    const std::u16string& divider) const {
    std::u16string joined;
    uint64_t count = countOfLines();
    for (uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<NCLine> line = lineAtIndex(i);
        std::optional<std::u16string> text = line ? line->expressionString() : std::nullopt;
        // A line without text adds only its newline, so the line count stays visible. Text "2+2"
        // with divider "=" gives "2+2 = " followed by the formatted answer.
        if (text && !text->empty())
            joined += *text + u" " + divider + u" " + textOrEmpty(line->formattedResult());
        if (i + 1 < count) joined += u"\n";
    }
    return joined;
}

std::u16string NCLineCollection::expressionAndResultOnLineIndex(
    uint64_t index, const std::u16string& divider) const {
    std::shared_ptr<NCLine> line = lineAtIndex(index);
    // A missing line gives the divider alone.
    if (!line) return divider;
    return textOrEmpty(line->expressionString()) + divider + textOrEmpty(line->formattedResult());
}

std::vector<std::optional<std::u16string>> NCLineCollection::arrayOfExpressions() const {
    std::vector<std::optional<std::u16string>> texts;
    uint64_t count = countOfLines();
    texts.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<NCLine> line = lineAtIndex(i);
        texts.push_back(line ? line->expressionString() : std::nullopt);
    }
    return texts;
}

bool NCLineCollection::lineIndexIsValid(int64_t index) const {
    // A negative index is refused before the cast, so it never wraps to a large unsigned value.
    return index >= 0 && static_cast<uint64_t>(index) < countOfLines();
}

std::u16string NCLineCollection::description() const {
    char address[32];
    // The object's address and a newline come first, then every line in the form "text = answer".
    std::snprintf(address, sizeof address, "%p \n", static_cast<const void*>(this));
    return NBFUTF8ToUTF16(address) + jumpedAnswerStyleStringWithDivider(u"=");
}

std::shared_ptr<NCLineCollection> NCLineCollection::lineCollectionWithDefaultContent() {
    static const char16_t* const kBlock[] = {u"1 + 1", u"2 + 2", u"3 + 3", u"4 + 4", u"5 + 5"};
    // Whole blocks, or the short block that leaves out the first line.
    static const bool kShort[] = {false, false, false, false, true,  false,
                                  false, false, true,  false, false, false};
    auto collection = std::make_shared<NCLineCollection>();
    // Twelve blocks, two of them short: ten blocks of five lines and two of four make 58 lines.
    for (bool isShort : kShort)
        for (size_t i = isShort ? 1 : 0; i < std::size(kBlock); ++i)
            collection->addLine(NCLine::lineWithExpressionString(std::u16string(kBlock[i])));
    return collection;
}
