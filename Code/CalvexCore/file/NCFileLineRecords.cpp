/*
 * Keeps each document line's laid-out element and its own decimal places in runs of up to
 * kChunkLines lines, each run held by a shared pointer. Every change first goes through writable,
 * which copies a run that an Elements taken by elements() still holds, so a writer on another
 * thread keeps the runs as they were. Each run counts its null entries, its unknown places and its
 * element bytes. The object sums these, together with evaluated length, left-out answers and a
 * histogram of places, so changedCount, mostCommonPlaces and elements answer without a walk over
 * the lines. lineCame, lineChanged and lineLeft mark lines to lay out, and setEntry and notePlaces
 * fill them back in.
 */
#include "NCFileLineRecords.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// The runs as a write took them: shared, never changed again.
class NCFileLineRecords::Elements : public NBFFileLineElements {
  public:
    // The byte total is summed by elements() from the runs' counts, so byteCount answers without
    // walking the entries.
    Elements(std::vector<std::shared_ptr<const Chunk>> chunks, size_t bytes)
        : m_chunks(std::move(chunks)), m_bytes(bytes) {}
    size_t byteCount() const override { return m_bytes; }
    // Null entries are passed over, so a line still to be laid out gives no element.
    void forEach(const std::function<void(std::string_view)>& each) const override {
        for (const std::shared_ptr<const Chunk>& chunk : m_chunks)
            for (const std::shared_ptr<const Entry>& entry : chunk->entries)
                if (entry) each(entry->element);
    }

  private:
    std::vector<std::shared_ptr<const Chunk>> m_chunks;
    size_t m_bytes;
};

// Runs are filled to kChunkLines and the last takes the rest: 2500 lines make runs of 1024, 1024
// and 452. Every entry starts null and every place unknown, so all counts start equal to lines.
NCFileLineRecords::NCFileLineRecords(uint64_t lines) {
    for (uint64_t made = 0; made < lines; made += kChunkLines) {
        auto chunk = std::make_shared<Chunk>();
        const size_t size = std::min<uint64_t>(kChunkLines, lines - made);
        chunk->entries.resize(size);
        chunk->places.assign(size, kUnknownPlaces);
        chunk->changed = chunk->unknown = size;
        m_chunks.push_back(std::move(chunk));
    }
    m_count = lines;
    m_changedCount = m_unknownPlaces = lines;
}

// Walks the runs, subtracting their sizes: index 1030 over runs of 1024 and 1024 gives run 1, slot
// 6. An index equal to the count answers the end of the last run, which lineCame uses to append.
std::pair<size_t, size_t> NCFileLineRecords::locate(uint64_t index) const {
    for (size_t chunk = 0; chunk < m_chunks.size(); ++chunk) {
        const size_t size = m_chunks[chunk]->entries.size();
        if (index < size) return {chunk, index};
        index -= size;
    }
    // Just past the last line: the end of the last run.
    return {m_chunks.size() - 1, m_chunks.back()->entries.size()};
}

// A use count above one means an Elements still holds the run; copying it before the change leaves
// that holder's view untouched.
NCFileLineRecords::Chunk& NCFileLineRecords::writable(size_t chunk) {
    if (m_chunks[chunk].use_count() > 1)
        m_chunks[chunk] = std::make_shared<Chunk>(*m_chunks[chunk]);
    return *m_chunks[chunk];
}

// Undoes what setEntry added to the totals and marks the slot as changed. A slot that is already
// null returns early, so its counts are never taken off twice.
void NCFileLineRecords::dropEntry(Chunk& chunk, size_t at) {
    std::shared_ptr<const Entry>& entry = chunk.entries[at];
    if (!entry) return;
    m_evaluatedLength -= entry->evaluatedLength;
    if (entry->answerLeftOut) --m_answersLeftOut;
    chunk.bytes -= entry->element.size();
    entry.reset();
    ++chunk.changed;
    ++m_changedCount;
}

// Takes the slot out of the without-places count or the histogram. A histogram key is erased at
// zero so that mostCommonPlaces sees only places some line still has.
void NCFileLineRecords::forgetPlaces(Chunk& chunk, size_t at) {
    int64_t& places = chunk.places[at];
    if (places == kUnknownPlaces) return;
    if (places == kNoPlaces) {
        --m_withoutPlaces;
    } else if (--m_places[static_cast<uint64_t>(places)] == 0) {
        m_places.erase(static_cast<uint64_t>(places));
    }
    places = kUnknownPlaces;
    ++chunk.unknown;
    ++m_unknownPlaces;
}

// forgetPlaces first brings the slot to unknown, so the decrement of the unknown counts that
// follows always matches an earlier increment.
void NCFileLineRecords::setPlaces(Chunk& chunk, size_t at, int64_t places) {
    forgetPlaces(chunk, at);
    chunk.places[at] = places;
    --chunk.unknown;
    --m_unknownPlaces;
    if (places == kNoPlaces)
        ++m_withoutPlaces;
    else
        ++m_places[static_cast<uint64_t>(places)];
}

// An index past the end is clamped, so the line is appended. Empty records get an empty run so
// that locate has one to point into. The new slot is null and unknown, so it is laid out at the
// next write and its places are read then.
void NCFileLineRecords::lineCame(uint64_t index) {
    if (index > m_count) index = m_count;
    if (m_chunks.empty()) m_chunks.push_back(std::make_shared<Chunk>());
    const auto [at, within] = locate(index);
    Chunk& chunk = writable(at);
    chunk.entries.insert(chunk.entries.begin() + static_cast<std::ptrdiff_t>(within), nullptr);
    chunk.places.insert(chunk.places.begin() + static_cast<std::ptrdiff_t>(within), kUnknownPlaces);
    ++chunk.changed;
    ++chunk.unknown;
    ++m_changedCount;
    ++m_unknownPlaces;
    ++m_count;
    splitIfLong(at);
}

// A run splits only above twice kChunkLines: the 2049th line makes runs of 1024 and 1025, and the
// next insertion does not split again. The second half's counts are recounted from its own slots
// and subtracted from the first, which keeps both runs exact without walking the first half.
void NCFileLineRecords::splitIfLong(size_t at) {
    Chunk& chunk = *m_chunks[at];
    if (chunk.entries.size() <= 2 * kChunkLines) return;
    // Two halves, the counts of the second taken from the first.
    auto second = std::make_shared<Chunk>();
    second->entries.assign(chunk.entries.begin() + kChunkLines, chunk.entries.end());
    second->places.assign(chunk.places.begin() + kChunkLines, chunk.places.end());
    chunk.entries.resize(kChunkLines);
    chunk.places.resize(kChunkLines);
    for (size_t i = 0; i < second->entries.size(); ++i) {
        if (const std::shared_ptr<const Entry>& entry = second->entries[i])
            second->bytes += entry->element.size();
        else
            ++second->changed;
        if (second->places[i] == kUnknownPlaces) ++second->unknown;
    }
    chunk.changed -= second->changed;
    chunk.unknown -= second->unknown;
    chunk.bytes -= second->bytes;
    m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(second));
}

// A slot that is already null with unknown places returns before writable, which spares a copy of
// a run a write still shares.
void NCFileLineRecords::lineChanged(uint64_t index) {
    if (index >= m_count) return;
    const auto [at, within] = locate(index);
    const Chunk& current = *m_chunks[at];
    if (!current.entries[within] && current.places[within] == kUnknownPlaces) return;
    Chunk& chunk = writable(at);
    dropEntry(chunk, within);
    forgetPlaces(chunk, within);
}

// dropEntry and forgetPlaces first bring the slot to null and unknown, so the decrements that
// follow hold whatever state the slot was in. A run left empty is removed so that locate never
// meets one.
void NCFileLineRecords::lineLeft(uint64_t index) {
    if (index >= m_count) return;
    const auto [at, within] = locate(index);
    Chunk& chunk = writable(at);
    dropEntry(chunk, within);
    forgetPlaces(chunk, within);
    chunk.entries.erase(chunk.entries.begin() + static_cast<std::ptrdiff_t>(within));
    chunk.places.erase(chunk.places.begin() + static_cast<std::ptrdiff_t>(within));
    --chunk.changed;
    --chunk.unknown;
    --m_changedCount;
    --m_unknownPlaces;
    --m_count;
    if (chunk.entries.empty()) m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(at));
}

// Assigning fresh records clears the runs, every counter and the basis at once.
void NCFileLineRecords::allLinesLeft() { *this = NCFileLineRecords(); }

// A run whose lines are all null is skipped without being copied. Places stay as they are.
void NCFileLineRecords::allLinesChanged() {
    for (size_t at = 0; at < m_chunks.size(); ++at) {
        if (m_chunks[at]->changed == m_chunks[at]->entries.size()) continue;
        Chunk& chunk = writable(at);
        for (size_t within = 0; within < chunk.entries.size(); ++within) dropEntry(chunk, within);
    }
}

namespace {

// Past the largest signed value, places are all alike: far beyond any a document keeps.
int64_t keptPlaces(std::optional<uint64_t> places) {
    // None becomes -1, the same value as kNoPlaces. Larger values are clamped so they never turn
    // negative and collide with kUnknownPlaces or kNoPlaces.
    if (!places) return -1;
    return static_cast<int64_t>(std::min<uint64_t>(*places, INT64_MAX));
}

// The slots of the runs that pass the test, ascending, at most `limit`; runs whose count says
// they hold none are passed over.
template <typename Chunks, typename Count, typename Wanted>
std::vector<uint64_t> slotsWhere(const Chunks& chunks, size_t limit, Count count, Wanted wanted) {
    std::vector<uint64_t> indexes;
    uint64_t start = 0;
    // start is the index of a run's first line; it still advances past a run that is skipped.
    for (const auto& chunk : chunks) {
        if (indexes.size() >= limit) break;
        if (count(*chunk) > 0)
            for (size_t at = 0; at < chunk->entries.size() && indexes.size() < limit; ++at)
                if (wanted(*chunk, at)) indexes.push_back(start + at);
        start += chunk->entries.size();
    }
    return indexes;
}

}  // namespace

std::vector<uint64_t> NCFileLineRecords::changedIndexes(size_t limit) const {
    return slotsWhere(
        m_chunks, limit, [](const Chunk& chunk) { return chunk.changed; },
        [](const Chunk& chunk, size_t at) { return !chunk.entries[at]; });
}

std::vector<uint64_t> NCFileLineRecords::indexesOfUnknownPlaces(size_t limit) const {
    return slotsWhere(
        m_chunks, limit, [](const Chunk& chunk) { return chunk.unknown; },
        [](const Chunk& chunk, size_t at) { return chunk.places[at] == kUnknownPlaces; });
}

// Returns before writable when the places are already known as the same, so notes made at every
// write copy nothing shared.
void NCFileLineRecords::notePlaces(uint64_t index, std::optional<uint64_t> places) {
    if (index >= m_count) return;
    const auto [at, within] = locate(index);
    const int64_t kept = keptPlaces(places);
    if (m_chunks[at]->places[within] == kept) return;
    setPlaces(writable(at), within, kept);
}

// The old entry is dropped first, making the slot null, so the decrement of changed at the end
// balances it. The entry's places also become the line's own.
void NCFileLineRecords::setEntry(uint64_t index, std::shared_ptr<const Entry> entry) {
    if (index >= m_count || !entry) return;
    const auto [at, within] = locate(index);
    Chunk& chunk = writable(at);
    dropEntry(chunk, within);
    const int64_t places = keptPlaces(entry->places);
    if (chunk.places[within] != places) setPlaces(chunk, within, places);
    m_evaluatedLength += entry->evaluatedLength;
    if (entry->answerLeftOut) ++m_answersLeftOut;
    chunk.bytes += entry->element.size();
    chunk.entries[within] = std::move(entry);
    --chunk.changed;
    --m_changedCount;
}

// Returns at once when no answer was left out. Otherwise each such entry is dropped, so its line
// is laid out again with the answer now due.
void NCFileLineRecords::answersLeftOutChanged() {
    if (m_answersLeftOut == 0) return;
    for (size_t at = 0; at < m_chunks.size(); ++at) {
        const std::shared_ptr<Chunk>& chunk = m_chunks[at];
        for (size_t within = 0; within < chunk->entries.size(); ++within)
            if (chunk->entries[within] && chunk->entries[within]->answerLeftOut)
                dropEntry(writable(at), within);
    }
}

// Setting the first basis lays out nothing anew, since no line was laid out against another; a
// later, different basis marks every line.
void NCFileLineRecords::setBasis(const Basis& basis) {
    if (m_basis == basis) return;
    if (m_basis) allLinesChanged();
    m_basis = basis;
}

// Answers none while any line has no places or unknown ones. The map is walked in ascending order
// and only a greater count replaces the current pick, so ties go to the smallest places: 2 on five
// lines and 4 on five lines give 2.
std::optional<uint64_t> NCFileLineRecords::mostCommonPlaces() const {
    if (m_withoutPlaces > 0 || m_unknownPlaces > 0) return std::nullopt;
    std::optional<uint64_t> most;
    uint64_t mostCount = 0;
    for (const auto& [places, lines] : m_places)
        if (lines > mostCount) {
            most = places;
            mostCount = lines;
        }
    return most;
}

// Only the run pointers are copied. The runs are now shared, so the next change to any of them
// copies it first.
std::shared_ptr<const NBFFileLineElements> NCFileLineRecords::elements() const {
    std::vector<std::shared_ptr<const Chunk>> chunks(m_chunks.begin(), m_chunks.end());
    size_t bytes = 0;
    for (const std::shared_ptr<Chunk>& chunk : m_chunks) bytes += chunk->bytes;
    return std::make_shared<Elements>(std::move(chunks), bytes);
}
