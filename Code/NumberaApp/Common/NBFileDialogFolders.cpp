/*
 * Picks the folder a file dialog opens in. It tries, in turn, the document's folder, the folder
 * noted last this session, the folder of the file saved last as the user's settings keep it, the
 * Documents location and then home, and only an existing folder counts.
 */
#include "NBFileDialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "NBAppResources.h"
#include "NBUserDefaultsController.h"

namespace {

// A function-local static, so it lasts for the process but is not kept across launches; it stays
// empty until a choice is noted.
QString& lastChosenFolder() {
    static QString folder;
    return folder;
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

QString NBFileDialogStartFolder(const QString& documentPath) {
    if (!documentPath.isEmpty()) {
        const QString folder = QFileInfo(documentPath).absolutePath();
        if (isFolder(folder)) return folder;
    }
    if (isFolder(lastChosenFolder())) return lastChosenFolder();
    // Across launches, the folder of the document saved last.
    if (auto saved = NBUserDefaultsController::stringForKey("NBLastSavedFilePath")) {
        const QString folder = QFileInfo(NBAppResources::toQString(*saved)).absolutePath();
        // An empty saved path is refused, whatever folder its absolutePath would name.
        if (!saved->empty() && isFolder(folder)) return folder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents)) return documents;
    return QDir::homePath();
}

void NBNoteFileDialogChoice(const QString& chosenPath) {
    // An empty path leaves the remembered folder as it was.
    if (chosenPath.isEmpty()) return;
    lastChosenFolder() = QFileInfo(chosenPath).absolutePath();
}
