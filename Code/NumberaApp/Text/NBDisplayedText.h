// A document's display text as it loads into the editor: every line's stored text with each
// of its tokens one U+FFFC, and the tokens with their places in it.
#ifndef NUMBERA_APP_NB_DISPLAYED_TEXT_H
#define NUMBERA_APP_NB_DISPLAYED_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

#include "NBTextAttachment.h"

struct NBDisplayedText {
    struct Token {
        size_t position;
        NBTextAttachment attachment;
    };
    std::u16string text;
    std::vector<Token> tokens;  // in text order
    // The stored text's runs and tokens as NBEnumerateShownPieces gives them.
    void appendStoredText(const std::u16string& stored);
    // Inserted at the cursor, each run between two tokens in the plain format, as
    // NBTokenizedString::insertAtCursor inserts the same runs and tokens.
    void insertAtCursor(QTextCursor& cursor) const;
    // The same for the text from `from` to `to` only (a document put in by parts).
    void insertAtCursor(QTextCursor& cursor, size_t from, size_t to) const;
};

#endif
