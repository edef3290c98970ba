/*
 * Builds draft paths in the "Drafts" subfolder of the data folder and lists the drafts there. A
 * new path gets a random UUID, so it does not collide with earlier drafts. An empty data folder
 * gives no path and no drafts.
 */
#include "NBDocumentDrafts.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace NBDocumentDrafts {

QString folder(const QString& dataFolder) { return dataFolder + QStringLiteral("/Drafts"); }

QString newDraftPath(const QString& dataFolder) {
    if (dataFolder.isEmpty() || !QDir().mkpath(folder(dataFolder))) return {};
    return folder(dataFolder) + QStringLiteral("/draft-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".numbera");
}

QStringList drafts(const QString& dataFolder) {
    if (dataFolder.isEmpty()) return {};
    QStringList paths;
    // QDir::Time sorts newest first, and QDir::Reversed turns that into oldest first.
    const QFileInfoList files = QDir(folder(dataFolder))
                                    .entryInfoList({QStringLiteral("draft-*.numbera")}, QDir::Files,
                                                   QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : files) paths << file.absoluteFilePath();
    return paths;
}

}  // namespace NBDocumentDrafts
