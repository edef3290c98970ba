// A line's tokens kept compact after the token objects are let go: every field of each token
// (its kind, its places in the three texts, the line it refers to) in a few bytes, for a reader
// that walks a line's tokens once after its pass, as a page showing each line's colours does.
#ifndef NUMBERA_CORE_NC_TOKEN_RECORDS_H
#define NUMBERA_CORE_NC_TOKEN_RECORDS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "NCExpressionToken.h"

class NCExpression;

class NCTokenRecords {
  public:
    void append(const NCExpressionToken& token);
    // Gives back the room kept for more tokens.
    void shrink() { m_bytes.shrink_to_fit(); }
    bool empty() const { return m_bytes.empty(); }
    size_t byteCount() const { return m_bytes.size(); }
    // Each token as it was appended, in order, reading its text from the expression when asked
    // (the expression is not retained).
    void forEach(const std::weak_ptr<NCExpression>& expression,
                 const std::function<void(const NCExpressionToken&)>& visit) const;

  private:
    std::vector<uint8_t> m_bytes;
};

#endif
