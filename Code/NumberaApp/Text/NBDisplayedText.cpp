#include "NBDisplayedText.h"

#include <QTextCursor>
#include <algorithm>
#include <utility>

#include "NKShownLineText.h"

void NBDisplayedText::appendStoredText(const std::u16string& stored) {
    size_t start = 0;
    while (true) {
        const size_t end = std::min(stored.find(u'\n', start), stored.size());
        const std::u16string line = stored.substr(start, end - start);
        for (const NKShownPiece& piece : NKShownPiecesOfStoredText(line)) {
            if (piece.token) {
                tokens.push_back({text.size(), *piece.token});
                text += NBAttachmentCharacter;
            } else {
                text.append(line, piece.stored.location, piece.stored.length);
            }
        }
        if (end == stored.size()) break;
        text += u'\n';
        start = end + 1;
    }
}

void NBDisplayedText::insertAtCursor(QTextCursor& cursor) const {
    // A document's tokens mostly refer alike (the line above, the rates at the top): their
    // formats are made once.
    std::vector<std::pair<NBTextAttachment, QTextCharFormat>> formats;
    const auto formatOf = [&formats](const NBTextAttachment& attachment) {
        auto made = std::find_if(formats.begin(), formats.end(), [&](const auto& format) {
            return format.first.type == attachment.type &&
                   format.first.referenceIndex == attachment.referenceIndex;
        });
        if (made != formats.end()) return made->second;
        if (formats.size() >= 16) formats.erase(formats.begin());
        formats.emplace_back(attachment, NBTextAttachmentFormat(attachment));
        return formats.back().second;
    };
    // A run at a time: the whole text at once with the tokens given their formats after it
    // cost Qt as much, each token splitting its run again.
    size_t from = 0;
    for (const Token& placed : tokens) {
        if (placed.position > from)
            cursor.insertText(QString::fromUtf16(text.data() + from,
                                                 static_cast<qsizetype>(placed.position - from)),
                              NBPlainTextFormat());
        cursor.insertText(QString(QChar(NBAttachmentCharacter)), formatOf(placed.attachment));
        from = placed.position + 1;
    }
    if (from < text.size())
        cursor.insertText(
            QString::fromUtf16(text.data() + from, static_cast<qsizetype>(text.size() - from)),
            NBPlainTextFormat());
}
