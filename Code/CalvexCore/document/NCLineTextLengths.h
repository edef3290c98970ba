// The lengths of a document's line texts, in line order, with the sum of each run of them:
// where a line starts in the whole text (the lines joined by line breaks), and which line holds
// a place in it, are found by adding up the runs before it and the lengths within its own run,
// never every length before it. A line inserted or removed moves one length across the border
// of each later run, and each later sum is mended by that length alone.
#ifndef NUMBERA_CORE_NC_LINE_TEXT_LENGTHS_H
#define NUMBERA_CORE_NC_LINE_TEXT_LENGTHS_H

#include <cstddef>
#include <cstdint>
#include <vector>

class NCLineTextLengths {
  public:
    size_t size() const { return m_lengths.size(); }
    uint32_t operator[](size_t index) const { return m_lengths[index]; }
    void insert(size_t index, uint32_t length);
    void erase(size_t index);
    void set(size_t index, uint32_t length);
    void clear();
    // Where the line at the index starts: the lengths before it, each with its line break (the
    // whole text's length and one for the index past the last line).
    uint64_t locationOf(size_t index) const;
    // The last line starting at or before the location: the line whose text, or the line break
    // after it, holds it. The last line for a location past the end; 0 without lines.
    size_t lineAt(uint64_t location) const;

  private:
    static constexpr size_t kRun = 256;
    std::vector<uint32_t> m_lengths;
    // The sum of the lengths of each run of kRun lines, the last run perhaps shorter.
    std::vector<uint64_t> m_sums;
};

#endif
