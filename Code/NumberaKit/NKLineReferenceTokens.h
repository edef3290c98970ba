// The line-reference tokens of a line's stored text, read afresh from its current text so
// that a text rewritten during an edit is never answered from stale tokens.
#ifndef NUMBERA_KIT_NK_LINE_REFERENCE_TOKENS_H
#define NUMBERA_KIT_NK_LINE_REFERENCE_TOKENS_H

#include <optional>
#include <string>
#include <string_view>

#include "NCExpressionToken.h"
#include "NCLine.h"
#include "NCLineReferenceType.h"
#include "NCParsedExpressionHelpers.h"

// Whether the text may hold references of the kinds in the mask, read from its characters
// alone: false only where the parse would find none (a text that is all comment, label or
// plain words is shown without being parsed).
bool NKMayHoldLineReferencesOfType(NCLineReferenceType mask, std::u16string_view text);

// The first place at or after `from` where three underscores begin, the start of every
// reserved name of a reference; npos when there is none. As std::u16string_view::find, in a
// third of the reads: every line shown, and each line's whole markup on a page, is searched.
size_t NKFindReservedNameMark(std::u16string_view text, size_t from = 0);

// The tokens of the kinds in the mask, in text order; empty for a line without text.
NCExpressionTokenArray NKLineReferenceTokensOfType(NCLineReferenceType mask, const NCLine& line);
NCExpressionTokenArray NKLineReferenceTokensOfTypeInString(NCLineReferenceType mask,
                                                           const std::u16string& text);
// The same for kinds a text holds in their stored form alone (relative, absolute, fixed
// relative, removed): read from the characters, without parsing the text, where every reserved
// name in it stands in a whole stored form "(name(number))" as written by the application;
// parsed otherwise.
NCExpressionTokenArray NKStoredLineReferenceTokensInString(NCLineReferenceType mask,
                                                           const std::u16string& text);

// A reference by line number written for another line number: the text as the user typed it
// ("Line2", "LINE02") with only its number replaced, so the word keeps the user's spelling.
std::u16string NKLineReferenceByLineNumberWithNumber(const std::u16string& tokenText,
                                                     int64_t lineNumber);

#endif
