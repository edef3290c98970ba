#include "NCTokenRecords.h"

namespace {

// Base-128 digits, least significant first, the high bit telling that more follow: the
// numbers of a line (its places and lengths) mostly take one byte.
void appendNumber(std::vector<uint8_t>& bytes, uint64_t value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(value));
}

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

void appendRange(std::vector<uint8_t>& bytes, NSRange range) {
    appendNumber(bytes, range.location);
    appendNumber(bytes, range.length);
}

NSRange readRange(const uint8_t*& at) {
    const uint64_t location = readNumber(at);
    return {location, readNumber(at)};
}

}  // namespace

void NCTokenRecords::append(const NCExpressionToken& token) {
    appendNumber(m_bytes, folded(token.type()));
    appendNumber(m_bytes, folded(token.subType()));
    appendRange(m_bytes, token.lowLevelRange());
    appendRange(m_bytes, token.range());
    appendRange(m_bytes, token.highLevelRange());
    appendNumber(m_bytes, folded(token.lineReferenceType()));
    appendNumber(m_bytes, folded(token.lineReferenceNumber()));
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
