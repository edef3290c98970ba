// The analyser's word passes: special words, the assignment target and word resolution.
#include "NBFContextualAnalyzerInternal.h"
#include "NBFErrorLog.h"

using namespace NBF::analysis;

namespace {

// Turns a word node into an operator in place; every call writes all three fields, so an omitted
// options argument resets any options the node already had to none.
void makeOperator(NBFEPExpressionTreeNodeRef node, NBFTokenSubType subType,
                  const NBFOperatorOptions& options = NBFOperatorOptionsNone) {
    NBFExpressionTreeNodeSetTokenType(node, kNBFTokenTypeOperator);
    NBFExpressionTreeNodeSetTokenSubType(node, subType);
    NBFExpressionTreeNodeSetOperatorOptions(node, options);
}

// Rewrites the group's direct children in place, without adding or removing any: a mutable word
// whose whole text is a key of the analyser's special-word table takes the type that entry maps
// to. Immutable words such as locked assignment targets, words without text and words absent from
// the table all stay words.
void recognizeSpecialWords(NBFContextualAnalyzerRef analyzer, NBFEPExpressionTreeNodeRef group) {
    for (NBFEPExpressionTreeNodeRef child : NBFExpressionTreeNodeGetChildren(group)) {
        if (typeOf(child) != kNBFTokenTypeWord || !NBFExpressionTreeNodeIsMutable(child)) continue;
        NBFStringRef text = NBFExpressionTreeNodeGetStringReference(child);
        if (!text) continue;
        auto found = analyzer->specialWords->find(text->units());
        if (found == analyzer->specialWords->end()) continue;
        switch (found->second) {
            // A statement separator is not an operator, so its subtype is cleared rather than set.
            case kNBFSpecialWordStatementSeparator:
                NBFExpressionTreeNodeSetTokenType(child, kNBFTokenTypeStatementSeparator);
                NBFExpressionTreeNodeSetTokenSubType(child, kNBFTokenSubTypeNone);
                break;
            case kNBFSpecialWordPercent:
                makeOperator(child, kNBFTokenSubTypePercent);
                break;
            case kNBFSpecialWordFactorial:
                makeOperator(child, kNBFTokenSubTypeFactorial);
                break;
            case kNBFSpecialWordUnitConversion:
                makeOperator(child, kNBFTokenSubTypeUnitConversion,
                             kNBFUnitConversionOperatorOptions);
                break;
            case kNBFSpecialWordExponent:
                makeOperator(child, kNBFTokenSubTypeExponent, kNBFExponentOperatorOptions);
                break;
            case kNBFSpecialWordPower:
                makeOperator(child, kNBFTokenSubTypePower, kNBFPowerOperatorOptions);
                break;
            case kNBFSpecialWordModulo:
                makeOperator(child, kNBFTokenSubTypeModulo);
                break;
            // A table value with no case here is logged, and the child is left a word.
            default:
                NBF_LOG_ERROR("Unexpected special type %d", found->second);
                break;
        }
    }
}

// One run of candidates being resolved: words, numbers glued to them, and separators.
struct WordRun {
    // The pending children in line order; separator[i] tells whether entries[i] is whitespace or a
    // marker, and both vectors always have the same length.
    NBFEPExpressionTreeNodeVector entries;
    std::vector<bool> separator;
    void clear() {
        entries.clear();
        separator.clear();
    }
};

// Five words and the separators between them: the catalogue's longest names have four words
// (pound per square inch, metre per second squared), which a run of five entries, three words,
// would cut into a shorter name and stray words.
constexpr size_t kMaximumRunEntries = 9;

// The words of `length` entries from `first`: each maximal run of non-separators is one word.
// A word of one entry is that entry's own text; longer ones are new strings.
size_t wordsOf(const WordRun& run, size_t first, size_t length,
               NBF::Ref<NBF::String> (&words)[kMaximumRunEntries]) {
    // Traced on entries word, space, m, 2 with first 0 and length 4: at i 1 the space closes a
    // one-entry word that reuses its node's text; at i 4 the end closes entries 2 and 3 into a new
    // string m2, so the count is 2. Separator text never enters a word, and two adjacent
    // separators close an empty span, which the i > start test drops.
    size_t count = 0;
    size_t start = first;
    const size_t end = first + length;
    // The loop runs one past the last entry so the final word is closed at i == end, even without
    // a trailing separator.
    for (size_t i = first; i <= end; ++i) {
        if (i < end && !run.separator[i]) continue;
        if (i > start) {
            if (i - start == 1) {
                words[count++] = NBF::Ref<NBF::String>::retainOf(
                    NBFExpressionTreeNodeGetStringReference(run.entries[start]));
            } else {
                std::u16string word;
                for (size_t k = start; k < i; ++k)
                    if (NBFStringRef text = NBFExpressionTreeNodeGetStringReference(run.entries[k]))
                        word += text->units();
                words[count++] = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF16(word));
            }
        }
        start = i + 1;
    }
    return count;
}

// Gives a resolved node its namespace meaning in place. Both subtypes are cleared first so nothing
// from an earlier classification survives, and then the token type and the matching resolved
// object from found are set. A namespace type with no case leaves the node's token type as it was,
// with both subtypes cleared.
void retype(NBFEPExpressionTreeNodeRef node, NBFNamespaceType type,
            const NBFNamespaceResolvedType& found, bool functionInstead) {
    NBFExpressionTreeNodeSetTokenSubType(node, kNBFTokenSubTypeNone);
    NBFExpressionTreeNodeSetRepresentedTokenSubType(node, kNBFTokenSubTypeNone);
    // When the caller saw a group after the name and the lookup also returned a function, the
    // function reading wins over the unit reading.
    if (type == kNBFNamespaceTypeUnit && functionInstead) type = kNBFNamespaceTypeFunction;
    switch (type) {
        case kNBFNamespaceTypeFunction:
            NBFExpressionTreeNodeSetTokenType(node, kNBFTokenTypeFunction);
            NBFExpressionTreeNodeSetFunction(node, found.function);
            break;
        case kNBFNamespaceTypeVariable:
            NBFExpressionTreeNodeSetTokenType(node, kNBFTokenTypeVariable);
            NBFExpressionTreeNodeSetScopedVariable(node, found.scopedVariable);
            break;
        case kNBFNamespaceTypeWordOperator:
            NBFExpressionTreeNodeSetTokenType(node, kNBFTokenTypeOperator);
            NBFExpressionTreeNodeSetTokenSubType(node, kNBFTokenSubTypeWordOperator);
            NBFExpressionTreeNodeSetRepresentedTokenSubType(
                node, NBFWordOperatorGetRepresentedTokenSubType(found.wordOperator));
            NBFExpressionTreeNodeSetWordOperator(node, found.wordOperator);
            break;
        case kNBFNamespaceTypeUnit:
            NBFExpressionTreeNodeSetTokenType(node, kNBFTokenTypeUnit);
            NBFExpressionTreeNodeSetUnitFraction(node, found.unitFraction);
            NBFExpressionTreeNodeSetUnitContainer(node, found.unitContainer);
            NBFExpressionTreeNodeSetAmbiguousUnit(node, found.ambiguousUnit);
            NBFExpressionTreeNodeSetUnitFormatType(node, found.unitFormatType);
            break;
        default:
            break;
    }
}

// Resolves runs of mutable words, together with glued numbers and the whitespace between them, to
// the longest names the namespace knows, and rebuilds each group's child list. Its vectors are
// reused between calls, so one instance must never resolve two groups at once.
class WordResolver {
  public:
    WordResolver() = default;
    WordResolver(NBFNamespaceRef ns, uint32_t lineIndex, bool acceptsWordOperators) {
        set(ns, lineIndex, acceptsWordOperators);
    }
    void set(NBFNamespaceRef ns, uint32_t lineIndex, bool acceptsWordOperators) {
        m_ns = ns;
        m_lineIndex = lineIndex;
        m_acceptsWordOperators = acceptsWordOperators;
    }

    // Walks the children once. Candidates go into the buffer; every other child is appended to
    // m_kept after the buffer is flushed, so the kept list stays in line order. The group's
    // children are replaced only at the end, which is why the loop can keep reading children by
    // reference.
    void resolve(NBFEPExpressionTreeNodeRef group) {
        const NBFEPExpressionTreeNodeVector& children = NBFExpressionTreeNodeGetChildren(group);
        m_kept.clear();
        m_created.clear();
        m_run.clear();
        m_kept.reserve(children.size());
        m_run.entries.reserve(kMaximumRunEntries);
        m_run.separator.reserve(kMaximumRunEntries);
        for (size_t i = 0; i < children.size(); ++i) {
            NBFEPExpressionTreeNodeRef child = children[i];
            bool candidate = false, separator = false;
            if (typeOf(child) == kNBFTokenTypeWord && NBFExpressionTreeNodeIsMutable(child)) {
                candidate = true;
            } else if (m_run.entries.empty()) {
                // Numbers, whitespace and markers cannot start a run: only a mutable word can.
                candidate = false;
            } else if (typeOf(child) == kNBFTokenTypeNumber) {
                // Glued to the word before it: m2 is looked up as one word.
                candidate = !m_run.separator.back();
            } else if (isWhitespaceOrMarker(child)) {
                // Whitespace and markers join the run as separators so a name can span several
                // words; a number after a separator is not a candidate, so it ends the run.
                candidate = separator = true;
            }
            if (!candidate) {
                flush(children, i);
                m_kept.push_back(child);
                continue;
            }
            m_run.entries.push_back(child);
            m_run.separator.push_back(separator);
            // A full buffer is trimmed by one name rather than flushed, and the run continues with
            // the entries left after it.
            if (m_run.entries.size() == kMaximumRunEntries) settleFirstName(children, i + 1);
        }
        flush(children, children.size());
        replaceChildren(group, m_kept, m_created);
    }

  private:
    // Resolves the run, longest prefix first, then what is left of it. `next` is the position
    // of the first child after the run.
    void flush(const NBFEPExpressionTreeNodeVector& children, size_t next) {
        // An empty run, e.g. after two non-candidates in a row, has nothing to resolve.
        if (m_run.entries.empty()) return;
        while (next < children.size() && isWhitespaceOrMarker(children[next])) ++next;
        // Whitespace after the run is skipped, so a group still counts as following when spaces
        // come between them.
        const bool groupFollows = next < children.size() && isGroup(children[next]);
        size_t first = 0;
        while (first < m_run.entries.size()) {
            // A separator cannot begin a name.
            if (m_run.separator[first]) {
                m_kept.push_back(m_run.entries[first++]);
                continue;
            }
            // resolvePrefix always returns at least one, so this loop always advances and ends.
            first += resolvePrefix(first, groupFollows);
        }
        m_run.clear();
    }

    // A full buffer settles only its first name and keeps the entries after it: a name may
    // run past the buffer's end ("per hundred kilometres"), and cutting the buffer there would
    // split it into a stray word and a shorter name.
    void settleFirstName(const NBFEPExpressionTreeNodeVector& children, size_t next) {
        while (next < children.size() && isWhitespaceOrMarker(children[next])) ++next;
        const bool groupFollows = next < children.size() && isGroup(children[next]);
        size_t used = 0;
        // Leading separators go straight to the kept list, because a name cannot begin with one.
        while (used < m_run.entries.size() && m_run.separator[used])
            m_kept.push_back(m_run.entries[used++]);
        // Exactly one prefix is resolved, and used counts it together with the separators before
        // it: if the buffer starts with a space and a name covers entries 1 to 3, used is 4 and
        // five entries stay buffered.
        if (used < m_run.entries.size()) used += resolvePrefix(used, groupFollows);
        m_run.entries.erase(m_run.entries.begin(), m_run.entries.begin() + static_cast<long>(used));
        m_run.separator.erase(m_run.separator.begin(),
                              m_run.separator.begin() + static_cast<long>(used));
    }

    // Resolves the longest name starting at first; returns how many entries it used (one
    // when nothing is named, the entry then staying as it was).
    size_t resolvePrefix(size_t first, bool groupFollows) {
        // Tries every length from what is left down to one, so a longer name always beats a
        // shorter one inside it. Lengths that end on a separator are skipped, since trailing
        // whitespace is no part of a name: for word, space, word, length 3 looks up two words,
        // length 2 is skipped and length 1 looks up the first word.
        const size_t available = m_run.entries.size() - first;
        for (size_t length = available; length >= 1; --length) {
            if (m_run.separator[first + length - 1]) continue;
            NBF::Ref<NBF::String> words[kMaximumRunEntries];
            NBFStringRef wordRefs[kMaximumRunEntries];
            const size_t count = wordsOf(m_run, first, length, words);
            for (size_t i = 0; i < count; ++i) wordRefs[i] = words[i].get();
            NBFNamespaceType type = kNBFNamespaceTypeNone;
            NBFNamespaceResolvedType found{};
            if (!NBFNamespaceGetTypeForWords(m_ns, wordRefs, static_cast<int32_t>(count),
                                             m_lineIndex, &type, nullptr, &found))
                continue;
            // A word operator the caller does not accept counts as a miss, so shorter prefixes are
            // still tried; its resolved data is released first.
            if (type == kNBFNamespaceTypeWordOperator && !m_acceptsWordOperators) {
                NBFNamespaceResolvedTypeRelease(&found);
                continue;
            }
            accept(first, length, type, found, groupFollows && found.function);
            // Released here because the node setters that retype calls retain what they keep.
            NBFNamespaceResolvedTypeRelease(&found);
            return length;
        }
        // No length matched: the first entry goes to the kept list unchanged, and the caller moves
        // on by one.
        m_kept.push_back(m_run.entries[first]);
        return 1;
    }

    void accept(size_t first, size_t length, NBFNamespaceType type,
                const NBFNamespaceResolvedType& found, bool functionInstead) {
        // A one-entry name retypes that entry itself. A longer name gets a new word node built
        // over its non-separator entries, so the whitespace inside the name leaves the child list,
        // and the new node is recorded in m_created for replaceChildren.
        NBFEPExpressionTreeNodeRef node = m_run.entries[first];
        if (length > 1) {
            NBFEPExpressionTreeNodeVector parts;
            for (size_t i = first; i < first + length; ++i)
                if (!m_run.separator[i]) parts.push_back(m_run.entries[i]);
            node = createNodeOver(parts, kNBFTokenTypeWord, kNBFTokenSubTypeNone);
            m_created.push_back(node);
        }
        // An immutable node keeps its type but still takes its place in the kept list.
        if (NBFExpressionTreeNodeIsMutable(node)) retype(node, type, found, functionInstead);
        m_kept.push_back(node);
    }

    NBFNamespaceRef m_ns = nullptr;
    uint32_t m_lineIndex = 0;
    bool m_acceptsWordOperators = false;
    // m_kept is the group's new child list in line order; m_created holds the nodes that accept
    // made for it.
    NBFEPExpressionTreeNodeVector m_kept, m_created;
    WordRun m_run;
};

}  // namespace

void pre_pass_5a_recognize_important_word_types_crawler(NBFContextualAnalyzerRef analyzer,
                                                        NBFEPExpressionTreeNodeRef node) {
    // A null analyzer does nothing; otherwise every group under node gets the special-word pass.
    if (!analyzer) return;
    forEachGroup(node, [analyzer](NBFEPExpressionTreeNodeRef group) {
        recognizeSpecialWords(analyzer, group);
    });
}

void assignment_target_locker(NBFEPExpressionTreeNodeRef node) {
    const NBFEPExpressionTreeNodeVector& children = NBFExpressionTreeNodeGetChildren(node);
    // Only the node's direct children are searched, so an equals sign inside a nested group locks
    // nothing.
    size_t equals = 0;
    while (equals < children.size() && typeOf(children[equals]) != kNBFTokenTypeEquals) ++equals;
    if (equals == children.size()) return;
    // Words before the first equals sign become immutable, and both the special-word pass and the
    // word resolver skip them: in a line like x = 5, x stays a word even if it names a unit. Words
    // after the sign are left as they are.
    for (size_t i = 0; i < equals; ++i)
        if (typeOf(children[i]) == kNBFTokenTypeWord)
            NBFExpressionTreeNodeSetIsMutable(children[i], false);
}

void word_resolver(NBFNamespaceRef ns, NBFEPExpressionTreeNodeRef node, uint32_t lineIndex,
                   bool acceptsWordOperators) {
    // The thread's resolver keeps its lists' room from line to line: each line resolves its
    // words twice. A resolution inside another (not expected) makes its own.
    thread_local WordResolver shared;
    thread_local bool sharedInUse = false;
    // resolve clears m_kept and m_run when it starts, so a nested call on this thread gets a fresh
    // resolver instead of wiping buffers the outer call is still reading.
    if (sharedInUse) {
        WordResolver own(ns, lineIndex, acceptsWordOperators);
        forEachGroup(node, [&own](NBFEPExpressionTreeNodeRef group) { own.resolve(group); });
        return;
    }
    sharedInUse = true;
    shared.set(ns, lineIndex, acceptsWordOperators);
    forEachGroup(node, [](NBFEPExpressionTreeNodeRef group) { shared.resolve(group); });
    // Reset after the walk so the next line on this thread can reuse the shared resolver.
    sharedInUse = false;
}
