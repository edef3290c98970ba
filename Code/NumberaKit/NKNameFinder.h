// Whether a line's text may hold one of a set of names: those of changed variables, units or
// stocks. Taken broadly, so that no line that could read a name is missed: a name is found
// inside longer words too, in any case unless it matches only in exact case, and a name of
// several words by its longest word alone, which a text holding the name holds whatever
// spaces part its words. One pass over a text finds any of many names.
#ifndef NUMBERA_KIT_NK_NAME_FINDER_H
#define NUMBERA_KIT_NK_NAME_FINDER_H

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NCUnit;

class NKNameFinder {
  public:
    struct Name {
        std::u16string text;
        bool exactCase = false;
    };
    // Every text the unit is read by: its names, its aliases and its identifier, those that
    // match only in exact case as such.
    static std::vector<Name> namesOfUnit(const NCUnit& unit);

    // An empty name is never found.
    void addName(std::u16string_view name, bool exactCase = false);
    bool empty() const { return m_anyCase.empty() && m_exactCase.empty(); }
    bool isFoundIn(std::u16string_view text) const;

  private:
    // Names of one code unit, and longer ones by their first two, with the first units of all
    // for a quick pass over the text's other characters.
    struct Table {
        std::bitset<65536> singles;
        std::unordered_map<uint32_t, std::vector<std::u16string>> byStart;
        std::bitset<65536> starts;
        size_t count = 0;
        bool empty() const { return count == 0; }
        void add(std::u16string name);
        bool isFoundIn(std::u16string_view text) const;
    };

    Table m_anyCase;    // in lower case
    Table m_exactCase;  // as written
};

#endif
