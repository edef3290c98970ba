// Another program's changes to the document's file: the file as the document last read or
// wrote it is remembered, and a change to it (another program rewriting it, another instance
// saving it) is noticed, so that the window can offer to reload or ask before saving over it.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include "NBDocumentController.h"

namespace {

NBDocumentController::DiskState stateOfFile(const QString& path) {
    NBDocumentController::DiskState state;
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return state;
    state.exists = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modifiedSeconds = info.st_mtim.tv_sec;
    state.modifiedNanoseconds = info.st_mtim.tv_nsec;
    return state;
}

}  // namespace

void NBDocumentController::noteFileOnDisk() {
    m_diskState = stateOfFile(m_fileURL);
    m_toldDiskState = m_diskState;
    watchFile();
}

void NBDocumentController::setFileOnDiskState(const DiskState& state) {
    m_diskState = state;
    m_toldDiskState = state;
    watchFile();
}

bool NBDocumentController::fileChangedOnDisk() const {
    if (m_fileURL.isEmpty() || !m_diskState.exists) return false;
    const DiskState now = stateOfFile(m_fileURL);
    // A file that is gone has no changes to lose; a save makes it again.
    return now.exists && now != m_diskState;
}

void NBDocumentController::watchFile() {
    if (!m_fileWatcher) {
        m_fileWatcher = new QFileSystemWatcher(this);
        // A program that writes a new file and renames it over the old one changes the folder,
        // not the file that was watched: both are watched.
        const auto check = [this] { checkFileOnDisk(); };
        connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this, check);
        connect(m_fileWatcher, &QFileSystemWatcher::directoryChanged, this, check);
    }
    const QStringList watched = m_fileWatcher->files() + m_fileWatcher->directories();
    if (!watched.isEmpty()) m_fileWatcher->removePaths(watched);
    if (m_fileURL.isEmpty() || isExampleDocument()) return;
    m_fileWatcher->addPath(QFileInfo(m_fileURL).absolutePath());
    if (QFileInfo::exists(m_fileURL)) m_fileWatcher->addPath(m_fileURL);
}

void NBDocumentController::checkFileOnDisk() {
    if (m_fileURL.isEmpty()) return;
    // A file replaced by a rename is a new file: the watch moves to it.
    if (m_fileWatcher && !m_fileWatcher->files().contains(m_fileURL) &&
        QFileInfo::exists(m_fileURL))
        m_fileWatcher->addPath(m_fileURL);
    if (!fileChangedOnDisk()) return;
    // Told once for each change.
    const DiskState now = stateOfFile(m_fileURL);
    if (now == m_toldDiskState) return;
    m_toldDiskState = now;
    emit fileChangedByAnotherProgram();
}
