#include "NKNameFinder.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <iterator>

#include "NBFString.h"
#include "NBFUnitContainer.h"
#include "NCUnit.h"

namespace {

// In lower case as the unit catalogue compares words: the root locale's full mapping. A final
// sigma reads as any other, since a word's own end need not be where the text's word ends.
std::u16string lowercased(std::u16string_view text) {
    std::u16string lower = NBFLowercaseUTF16(text);
    for (char16_t& unit : lower)
        if (unit == u'\u03C2') unit = u'\u03C3';
    return lower;
}

// The longest run of the name between white space.
std::u16string_view longestWord(std::u16string_view name) {
    std::u16string_view longest;
    size_t start = 0;
    const int32_t length = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(name.data(), i, length, c);
        if (!u_isUWhiteSpace(c)) continue;
        if (static_cast<size_t>(at) - start > longest.size())
            longest = name.substr(start, static_cast<size_t>(at) - start);
        start = static_cast<size_t>(i);
    }
    if (name.size() - start > longest.size()) longest = name.substr(start);
    return longest;
}

uint32_t startKey(char16_t first, char16_t second) {
    return (static_cast<uint32_t>(first) << 16) | second;
}

}  // namespace

void NKNameFinder::Table::add(std::u16string name) {
    if (name.empty()) return;
    starts.set(name[0]);
    ++count;
    if (name.size() == 1) {
        singles.set(name[0]);
        return;
    }
    std::vector<std::u16string>& names = byStart[startKey(name[0], name[1])];
    for (const std::u16string& held : names)
        if (held == name) return;
    names.push_back(std::move(name));
}

bool NKNameFinder::Table::isFoundIn(std::u16string_view text) const {
    const size_t length = text.size();
    for (size_t i = 0; i < length; ++i) {
        if (!starts.test(text[i])) continue;
        if (singles.test(text[i])) return true;
        if (i + 1 == length) break;
        const auto found = byStart.find(startKey(text[i], text[i + 1]));
        if (found == byStart.end()) continue;
        const std::u16string_view rest = text.substr(i);
        for (const std::u16string& name : found->second)
            if (rest.substr(0, name.size()) == name) return true;
    }
    return false;
}

void NKNameFinder::addName(std::u16string_view name, bool exactCase) {
    const std::u16string_view word = longestWord(name);
    if (word.empty()) return;
    if (exactCase)
        m_exactCase.add(std::u16string(word));
    else
        m_anyCase.add(lowercased(word));
}

std::vector<NKNameFinder::Name> NKNameFinder::namesOfUnit(const NCUnit& unit) {
    std::vector<Name> names;
    if (unit.identifier()) names.push_back({*unit.identifier(), false});
    NBFUnitContainerRef container = unit.nbfUnitContainer();
    if (!container) return names;
    const auto add = [&](const std::string& name) {
        if (!name.empty())
            names.push_back(
                {NBFUTF8ToUTF16(name), NBFUnitContainerIsNameCaseSensitive(container, name)});
    };
    for (const auto& [type, name] : NBFUnitContainerGetNames(container))
        if (name) add(NBFStringGetCppString(name));
    for (const auto& [type, alias] : NBFUnitContainerGetAliases(container))
        if (alias) add(NBFStringGetCppString(alias));
    add(NBFUnitContainerGetIdentifier_cpp(container));
    return names;
}

bool NKNameFinder::isFoundIn(std::u16string_view text) const {
    if (!m_exactCase.empty() && m_exactCase.isFoundIn(text)) return true;
    if (m_anyCase.empty()) return false;
    // Most lines are short and plain ASCII, where the root locale's mapping is A-Z to a-z.
    char16_t lower[256];
    if (text.size() <= std::size(lower) &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        for (size_t i = 0; i < text.size(); ++i)
            lower[i] =
                text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
        return m_anyCase.isFoundIn(std::u16string_view(lower, text.size()));
    }
    return m_anyCase.isFoundIn(lowercased(text));
}
