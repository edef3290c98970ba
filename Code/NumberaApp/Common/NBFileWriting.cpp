/*
 * Adapts the shared file writer for Qt callers: the path goes through the local file-name
 * encoding, the bytes pass as a view, and a failure's reason comes back as a QString. It also
 * names the cache folders and words write failures for alerts.
 */
#include "NBFileWriting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool NBWriteFile(const QString& path, const QByteArray& bytes, QString* reason,
                 const FileWriter::Options& options) {
    FileWriter::Error error;
    if (FileWriter::write(QFile::encodeName(path).toStdString(),
                          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                          &error, options))
        return true;
    // The reason is filled only on failure; a null slot drops it.
    if (reason) *reason = QString::fromStdString(error.reason);
    return false;
}

QString NBCacheFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG base directories must be absolute, so a relative value falls back to ~/.cache, as an
    // unset one does.
    if (cache.isEmpty() || QDir::isRelativePath(cache)) cache = QDir::homePath() + "/.cache";
    return cache + QStringLiteral("/Numbera");
}

QString NBWritesInProgressFolder() {
    return NBCacheFolder() + QStringLiteral("/Writes in Progress");
}

QString NBWriteFailureText(const QString& path, const QString& reason) {
    return QCoreApplication::translate("NBFileWriting", "“%1” could not be written: %2.")
        .arg(QFileInfo(path).absoluteFilePath(), reason);
}
