// The lines of a document laid out as its file holds them, kept between writes: a collection
// written again and again (its drafts while the user types, its saves) lays out again only the
// lines that changed since the last write, and hands the writer the rest as they were.
//
// The collection tells the records of every line that comes, leaves or changes (its text, its
// answer, its formatting, its mode); a line told of is laid out anew at the next write. The
// records are kept in runs (chunks) shared with the writes taken of them: a write holds the
// runs as they were, and a run changed meanwhile is copied first, so a write on another thread
// never sees a change and taking one costs a pointer per run.
#ifndef NUMBERA_CORE_NC_FILE_LINE_RECORDS_H
#define NUMBERA_CORE_NC_FILE_LINE_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NBFFile.h"
#include "NCTrigonometryMode.h"

class NCFileLineRecords {
  public:
    // One line as the file holds it.
    struct Entry {
        std::string element;  // its "line" element
        // The length of its text the reader counts towards the most text a document may hold.
        uint32_t evaluatedLength = 0;
        std::optional<uint64_t> places;  // the line's own decimal places
        bool answerLeftOut = false;      // its answer was still pending
    };
    // What every line's element is laid out against: the document's number characters, mode
    // and places. A write against other values lays out every line anew.
    struct Basis {
        char16_t decimalPoint = 0;
        char16_t grouping = 0;
        NCTrigonometryMode mode = 0;
        std::optional<uint64_t> documentPlaces;
        bool operator==(const Basis&) const = default;
    };

    // Lines in a run at most (a longer run is split in two).
    static constexpr size_t kChunkLines = 1024;

    // `lines` lines, each still to be laid out.
    explicit NCFileLineRecords(uint64_t lines = 0);

    // From the collection, after the change: a line came at the index (inserted, or moved
    // there), the line at the index changed (or is about to: its options are being changed);
    // before it goes: the line at the index leaves.
    void lineCame(uint64_t index);
    void lineChanged(uint64_t index);
    void lineLeft(uint64_t index);
    void allLinesLeft();
    // Every line to be laid out anew (the document's own values changed); their places stay.
    void allLinesChanged();

    uint64_t count() const { return m_count; }
    // The lines to lay out anew, ascending, at most `limit` of them.
    std::vector<uint64_t> changedIndexes(size_t limit = SIZE_MAX) const;
    size_t changedCount() const { return m_changedCount; }
    // Lays out the line at the index (one of changedIndexes).
    void setEntry(uint64_t index, std::shared_ptr<const Entry> entry);
    // The lines whose answers were left out are laid out anew: their answers are due now.
    void answersLeftOutChanged();

    // The lines whose own places are not known since they came or changed, ascending, at most
    // `limit` of them; a line's places, once read, count for the document's until it changes.
    std::vector<uint64_t> indexesOfUnknownPlaces(size_t limit = SIZE_MAX) const;
    size_t unknownPlacesCount() const { return m_unknownPlaces; }
    void notePlaces(uint64_t index, std::optional<uint64_t> places);
    // The places most lines have of their own (of places as many lines have, the fewest);
    // none when a line has none, and while one's are not known.
    std::optional<uint64_t> mostCommonPlaces() const;

    const std::optional<Basis>& basis() const { return m_basis; }
    // Lays out every line anew unless the basis is the one they were laid out against.
    void setBasis(const Basis& basis);

    // Of the lines laid out: their evaluated text together, and whether any left its answer
    // out.
    uint64_t evaluatedLength() const { return m_evaluatedLength; }
    bool anyAnswerLeftOut() const { return m_answersLeftOut > 0; }

    // Every line's element as laid out now (none may be changed), for a writer on any thread.
    std::shared_ptr<const NBFFileLineElements> elements() const;

  private:
    // A line's own places: not known, none, or the places.
    static constexpr int64_t kUnknownPlaces = -2;
    static constexpr int64_t kNoPlaces = -1;
    struct Chunk {
        std::vector<std::shared_ptr<const Entry>> entries;  // null: to be laid out
        std::vector<int64_t> places;
        size_t changed = 0;
        size_t unknown = 0;
        size_t bytes = 0;
    };
    class Elements;

    // The chunk holding the index, and the index within it; a chunk shared with a write is
    // copied first.
    std::pair<size_t, size_t> locate(uint64_t index) const;
    Chunk& writable(size_t chunk);
    void dropEntry(Chunk& chunk, size_t at);
    void forgetPlaces(Chunk& chunk, size_t at);
    void setPlaces(Chunk& chunk, size_t at, int64_t places);
    void splitIfLong(size_t chunk);

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    uint64_t m_count = 0;
    size_t m_changedCount = 0;
    size_t m_unknownPlaces = 0;
    std::optional<Basis> m_basis;
    uint64_t m_evaluatedLength = 0;
    uint64_t m_answersLeftOut = 0;
    uint64_t m_withoutPlaces = 0;
    std::map<uint64_t, uint64_t> m_places;  // places -> lines
};

#endif
