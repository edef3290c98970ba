#include "NCTokenRecords.h"

namespace {

// One token's record, written on the stack and added to the records at once: a page keeps
// the records of every token of every line, and a check of the vector's room per byte cost as
// much as the rest of the writing.
class RecordWriter {
  public:
    // Base-128 digits, least significant first, the high bit telling that more follow: the
    // numbers of a line (its places and lengths) mostly take one byte.
    void number(uint64_t value) {
        while (value >= 0x80) {
            m_bytes[m_count++] = static_cast<uint8_t>(value | 0x80);
            value >>= 7;
        }
        m_bytes[m_count++] = static_cast<uint8_t>(value);
    }
    void range(NSRange range) {
        number(range.location);
        number(range.length);
    }
    void addTo(std::vector<uint8_t>& bytes) const {
        bytes.insert(bytes.end(), m_bytes, m_bytes + m_count);
    }

  private:
    // The fields of a token: ten numbers of at most ten bytes each.
    static constexpr size_t kFields = 10;
    uint8_t m_bytes[kFields * 10];
    size_t m_count = 0;
};

uint64_t readNumber(const uint8_t*& at) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *at++;
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return value;
    }
}

// Signed values folded so that small magnitudes of either sign stay small.
uint64_t folded(int64_t value) {
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

int64_t unfolded(uint64_t value) {
    return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

NSRange readRange(const uint8_t*& at) {
    const uint64_t location = readNumber(at);
    return {location, readNumber(at)};
}

}  // namespace

void NCTokenRecords::append(const NCExpressionToken& token) {
    RecordWriter record;
    record.number(folded(token.type()));
    record.number(folded(token.subType()));
    record.range(token.lowLevelRange());
    record.range(token.range());
    record.range(token.highLevelRange());
    record.number(folded(token.lineReferenceType()));
    record.number(folded(token.lineReferenceNumber()));
    record.addTo(m_bytes);
}

void NCTokenRecords::forEach(const std::weak_ptr<NCExpression>& expression,
                             const std::function<void(const NCExpressionToken&)>& visit) const {
    const uint8_t* at = m_bytes.data();
    const uint8_t* end = at + m_bytes.size();
    while (at < end) {
        const auto type = static_cast<NCExpressionTokenType>(unfolded(readNumber(at)));
        const auto subType = static_cast<NCExpressionTokenSubType>(unfolded(readNumber(at)));
        const NSRange low = readRange(at);
        const NSRange range = readRange(at);
        const NSRange high = readRange(at);
        const auto referenceType = static_cast<NCLineReferenceType>(unfolded(readNumber(at)));
        const int64_t referenceNumber = unfolded(readNumber(at));
        NCExpressionToken token(low, range, high, type, subType, referenceType, referenceNumber);
        token._setExpressionUnread(expression);
        visit(token);
    }
}
