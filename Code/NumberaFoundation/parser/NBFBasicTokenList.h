// The basic tokens an expression token or an analysis node holds. Almost every one holds a
// single basic token: that one is kept in place, and only two or more take a block of their
// own. The list neither retains nor releases; its owner does.
#ifndef NUMBERA_FOUNDATION_NBF_BASIC_TOKEN_LIST_H
#define NUMBERA_FOUNDATION_NBF_BASIC_TOKEN_LIST_H

#include <cstddef>
#include <span>

#include "NBFBasicToken.h"

namespace NBF {

class BasicTokenList {
  public:
    using value_type = BasicToken*;
    using const_iterator = BasicToken* const*;

    BasicTokenList() = default;
    BasicTokenList(const BasicTokenList&) = delete;
    BasicTokenList& operator=(const BasicTokenList&) = delete;

    BasicToken* const* data() const { return m_more.empty() ? &m_one : m_more.data(); }
    std::size_t size() const { return m_more.empty() ? (m_single ? 1 : 0) : m_more.size(); }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    BasicToken* operator[](std::size_t index) const { return data()[index]; }
    BasicToken* front() const { return data()[0]; }
    BasicToken* back() const { return data()[size() - 1]; }
    std::span<BasicToken* const> span() const { return {data(), size()}; }
    operator std::span<BasicToken* const>() const { return span(); }

    void push_back(BasicToken* token) {
        if (m_more.empty() && !m_single) {
            m_one = token;
            m_single = true;
            return;
        }
        if (m_more.empty()) {
            m_more.reserve(4);
            m_more.push_back(m_one);
            m_one = nullptr;
            m_single = false;
        }
        m_more.push_back(token);
    }
    // Replaces the tokens with the given ones (which may not be this list's own).
    void assign(std::span<BasicToken* const> tokens) {
        clear();
        if (tokens.size() > 1) m_more.reserve(tokens.size());
        for (BasicToken* token : tokens) push_back(token);
    }
    void clear() {
        m_one = nullptr;
        m_single = false;
        m_more.clear();
    }

  private:
    BasicToken* m_one = nullptr;  // the only token, while m_single
    bool m_single = false;
    NBFBasicTokenVector m_more;  // all of them, when there are two or more
};

}  // namespace NBF

#endif
