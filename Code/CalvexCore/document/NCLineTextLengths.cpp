/*
 * Keeps every run's sum in step with its lengths through each insertion, erasure and change, and
 * answers locations and lines from those sums. m_sums holds one entry per run of kRun lengths, the
 * last run perhaps shorter, and has no entries when there are no lines.
 */
#include "NCLineTextLengths.h"

#include <algorithm>
#include <cstddef>

void NCLineTextLengths::insert(size_t index, uint32_t length) {
    // An index past the end appends.
    index = std::min(index, m_lengths.size());
    m_lengths.insert(m_lengths.begin() + static_cast<std::ptrdiff_t>(index), length);
    // A new run begins when the lengths outgrow the runs: the 257th line adds a second sum.
    if (m_sums.size() * kRun < m_lengths.size()) m_sums.push_back(0);
    m_sums[index / kRun] += length;
    // The last length of each run from this one on is pushed into the next run.
    for (size_t border = (index / kRun + 1) * kRun; border < m_lengths.size(); border += kRun) {
        m_sums[border / kRun - 1] -= m_lengths[border];
        m_sums[border / kRun] += m_lengths[border];
    }
}

void NCLineTextLengths::erase(size_t index) {
    if (index >= m_lengths.size()) return;
    m_sums[index / kRun] -= m_lengths[index];
    m_lengths.erase(m_lengths.begin() + static_cast<std::ptrdiff_t>(index));
    // The first length of each later run is drawn into the run before it.
    for (size_t border = (index / kRun + 1) * kRun; border <= m_lengths.size(); border += kRun) {
        m_sums[border / kRun - 1] += m_lengths[border - 1];
        m_sums[border / kRun] -= m_lengths[border - 1];
    }
    // A last run left empty loses its sum, so erasing the only line leaves no sums.
    if ((m_sums.size() - 1) * kRun >= m_lengths.size()) m_sums.pop_back();
}

void NCLineTextLengths::set(size_t index, uint32_t length) {
    if (index >= m_lengths.size()) return;
    // Adding before subtracting keeps the unsigned sum from dropping below zero on the way.
    m_sums[index / kRun] += length;
    m_sums[index / kRun] -= m_lengths[index];
    m_lengths[index] = length;
}

void NCLineTextLengths::clear() {
    m_lengths.clear();
    m_sums.clear();
}

uint64_t NCLineTextLengths::locationOf(size_t index) const {
    index = std::min(index, m_lengths.size());
    const size_t run = index / kRun;
    uint64_t location = index;  // the line breaks
    for (size_t r = 0; r < run; ++r) location += m_sums[r];
    for (size_t i = run * kRun; i < index; ++i) location += m_lengths[i];
    return location;
}

size_t NCLineTextLengths::lineAt(uint64_t location) const {
    if (m_lengths.empty()) return 0;
    // The whole runs before the location, then the lines of its run.
    size_t line = 0;
    uint64_t start = 0;
    for (size_t r = 0; r < m_sums.size(); ++r) {
        const size_t lines = std::min(kRun, m_lengths.size() - line);
        if (start + m_sums[r] + lines > location) break;
        start += m_sums[r] + lines;
        line += lines;
    }
    // A location past every run, such as 10 for lengths {3, 5}, is answered with the last line.
    if (line == m_lengths.size()) return line - 1;
    for (; line + 1 < m_lengths.size(); ++line) {
        const uint64_t next = start + m_lengths[line] + 1;
        if (next > location) break;
        start = next;
    }
    return line;
}
