// The places of a word in a window's text, as the find panel gathers them for Replace All:
// shared by the bench that times Replace All and the tests that check what it shows.
#ifndef NUMBERA_BENCH_WORD_PLACES_H
#define NUMBERA_BENCH_WORD_PLACES_H

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>
#include <vector>

// The ranges of every place the word stands, first to last.
inline std::vector<std::pair<int, int>> placesOf(QTextDocument* document, const QString& word) {
    std::vector<std::pair<int, int>> ranges;
    for (QTextCursor found = document->find(word); !found.isNull();
         found = document->find(word, found))
        ranges.emplace_back(found.selectionStart(), found.selectionEnd());
    return ranges;
}

#endif
