#include "NBDisplayedText.h"

#include <QTextCursor>
#include <algorithm>
#include <utility>

void NBDisplayedText::appendStoredText(const std::u16string& stored) {
    NBEnumerateShownPieces(
        stored, [this](std::u16string_view run) { text += run; },
        [this](const NBTextAttachment& attachment) {
            tokens.push_back({text.size(), attachment});
            text += NBAttachmentCharacter;
        });
}

void NBDisplayedText::insertAtCursor(QTextCursor& cursor) const {
    insertAtCursor(cursor, 0, text.size());
}

void NBDisplayedText::insertAtCursor(QTextCursor& cursor, size_t begin, size_t end) const {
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
    size_t from = begin;
    auto first =
        std::lower_bound(tokens.begin(), tokens.end(), begin,
                         [](const Token& token, size_t at) { return token.position < at; });
    for (auto placed = first; placed != tokens.end() && placed->position < end; ++placed) {
        if (placed->position > from)
            cursor.insertText(QString::fromUtf16(text.data() + from,
                                                 static_cast<qsizetype>(placed->position - from)),
                              NBPlainTextFormat());
        cursor.insertText(QString(QChar(NBAttachmentCharacter)), formatOf(placed->attachment));
        from = placed->position + 1;
    }
    if (from < end)
        cursor.insertText(
            QString::fromUtf16(text.data() + from, static_cast<qsizetype>(end - from)),
            NBPlainTextFormat());
}
