// The application's own window restoration: the documents open at quit, with their window
// geometry and what their windows showed, and the application's other windows that were open
// (the Numbers window), in "WindowState.json" of the data folder; reopened at the next launch.
// Unsaved documents come back from their drafts (NBDocumentDrafts). An unreadable state file
// restores nothing.
#ifndef NUMBERA_APP_NB_WINDOW_RESTORATION_H
#define NUMBERA_APP_NB_WINDOW_RESTORATION_H

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "NSKeyedArchive.h"

namespace NBWindowRestoration {

struct Entry {
    QString filePath;
    QByteArray geometry;  // QWidget::saveGeometry()
    // The draft of its unsaved work, when it has one; an untitled document has only that.
    QString draftPath = {};
    // One archive per line (NBLineState), in line order; what the first layout of the file
    // holds (the reader gives today's layout as runs, below).
    std::vector<NSKeyedArchive> lineStates = {};
    // Stored as "answerPaletteVisible"; absent reads as hidden.
    bool answerPaletteVisible = false;
    // The line states also (after lineStates), as a document hands them over when the application
    // quits and as the file keeps them: runs of lines that share one state (the state, how many
    // lines), in line order; a long document has a few.
    std::vector<std::pair<NSKeyedArchive, qsizetype>> lineStateRuns = {};
    // What the window showed that its file need not hold (the scrolling, the selection), with
    // the areas shown, the statistic and the answer column's width: the document's view keys.
    NSKeyedArchive viewInfo = {};
};

// A window of the application that belongs to no document: which one ("numbers", the Numbers
// window) and its geometry (QWidget::saveGeometry()).
struct OtherWindow {
    QString name;
    QByteArray geometry;
    bool operator==(const OtherWindow&) const = default;
};
inline constexpr const char* kNumbersWindow = "numbers";

// The most the reader takes: a larger file restores nothing. What is written never exceeds it.
inline constexpr qint64 kMaximumStateSize = 16 << 20;
// No document holds more lines (the document file's limit): more states are not read.
inline constexpr qsizetype kMaximumLineStates = 100000;

QString stateFilePath(const QString& dataFolder);
// Every line state of the entry as runs of lines sharing one, in line order.
std::vector<std::pair<NSKeyedArchive, qsizetype>> lineStateRuns(const Entry& entry);
// The file's text: each document's line states as the few states its lines share and the runs
// of lines that share each. Never larger than kMaximumStateSize: when the states of all the
// documents do not fit, those of the documents with the most lines are left out.
QByteArray stateFileText(const std::vector<Entry>& entries,
                         const std::vector<OtherWindow>& otherWindows = {});
// Written whole or not at all; false, with a log line and the failure as the user reads it
// (may be null), when it cannot be.
bool save(const QString& dataFolder, const std::vector<Entry>& entries, QString* failure = nullptr,
          const std::vector<OtherWindow>& otherWindows = {});
// Entries whose files or drafts still exist, in their order; the other windows, when asked for.
std::vector<Entry> read(const QString& dataFolder,
                        std::vector<OtherWindow>* otherWindows = nullptr);

}  // namespace NBWindowRestoration

#endif
