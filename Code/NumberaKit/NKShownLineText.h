// A line's stored text as the document window shows it, for every output that shows a line:
// the window's tokens, its copies, the exported pages and texts, the previewers and the
// thumbnail. A reference the text holds in its stored form ("(___rel_line(-1))") shows as a
// token, wherever it stands; so does a line number typed as a word ("line3") where the engine
// reads it as a reference, since the window makes it one when it loads the line. Everything
// else reads as it is stored: a line number typed in a comment, a heading or quoted text stays
// the words it is.
#ifndef NUMBERA_KIT_NK_SHOWN_LINE_TEXT_H
#define NUMBERA_KIT_NK_SHOWN_LINE_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "NKLineReferenceDescriber.h"
#include "NSRange.h"

class NCLine;
class NCLineCollection;

// The kinds of reference a text holds in a stored form of its own: relative, absolute, fixed
// relative and removed. A reference typed by line number is the words the user typed.
constexpr NCLineReferenceType NKStoredLineReferenceKinds =
    NCLineReferenceTypeRelative | NCLineReferenceTypeAbsolute | NCLineReferenceTypeFixedRelative |
    NCLineReferenceTypeNull;

// One run of a stored text: plain text, or one stored reference and the token it shows as.
struct NKShownPiece {
    NSRange stored;  // the run's place in the stored text
    std::optional<NKLineReferenceToken> token;
};

// The stored text in runs, in text order, together covering all of it.
std::vector<NKShownPiece> NKShownPiecesOfStoredText(const std::u16string& stored);

// The stored text with each line number the user typed ("line3") that the engine reads as a
// reference made a reference relative to the line at that index; "line0" and other text stay as
// they are.
std::u16string NKStoredTextWithTypedReferencesTokenized(const std::u16string& stored,
                                                        int64_t lineIndex);
// The line's stored text as the window loads it: its typed references made tokens when it holds
// any, and a stored reference whose number reaches past the bound written with the bound, as its
// token stores it.
std::u16string NKStoredTextAsLoaded(NCLine& line);

// How a token's answer is written: as the token shows it (an exponent raised in superscript
// characters after "×10", at least one decimal place but for money, which keeps its currency's,
// the last answer while the line's evaluation is pending), or as a copy of the text writes it
// (an exponent after "×10^", as it is typed).
enum class NKTokenAnswerStyle { Shown, Written };

// The referenced line's answer in the style; none when it has no value.
std::optional<std::u16string> NKTokenAnswerText(NCLine& referenced, NKTokenAnswerStyle style);

// The answers of referenced lines written in one pass over lines that do not change meanwhile,
// by line and style: a line many tokens reference is formatted once. Made for the pass and
// dropped after it, before a line may change.
class NKTokenAnswerCache {
  public:
    // As NKTokenAnswerText.
    const std::optional<std::u16string>& answerText(NCLine& referenced, NKTokenAnswerStyle style);

  private:
    std::unordered_map<const NCLine*, std::optional<std::u16string>> m_answers[2];
};

// The text of a token on the line: its answer, "∞" on its own line, "⚠" for a removed target,
// else the line it names. `showsAnswer`, when given, tells whether it is the answer.
std::u16string NKShownTokenText(const NKLineReferenceToken& token, int64_t lineIndex,
                                NCLineCollection* lineCollection, NKTokenAnswerStyle style,
                                bool* showsAnswer = nullptr, NKTokenAnswerCache* cache = nullptr);

// The whole stored text, as loaded, with each token written as its text.
std::u16string NKShownTextOfStoredText(const std::u16string& stored, int64_t lineIndex,
                                       NCLineCollection* lineCollection, NKTokenAnswerStyle style);
// The same for a line of the collection; the answers of the lines it references taken from
// the cache when one is given (borrowed).
std::u16string NKShownTextOfLine(NCLine& line, NCLineCollection* lineCollection,
                                 NKTokenAnswerStyle style, NKTokenAnswerCache* cache = nullptr);

#endif
