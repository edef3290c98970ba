// The application's own files (exports, PDF pages, mail attachments, the window state) go
// through the one file writer (FileWriter), as every file of the system does: whole or not at
// all, the file that was there left as it was on any failure.
#ifndef NUMBERA_APP_NB_FILE_WRITING_H
#define NUMBERA_APP_NB_FILE_WRITING_H

#include <QByteArray>
#include <QString>

#include "FileWriter.h"

// False when the file could not be written, with the reason for a person ("the disk is full")
// in the slot (may be null).
bool NBWriteFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr,
                 const FileWriter::Options& options = {});

// The application's cache folder, "$XDG_CACHE_HOME/Numbera" ("~/.cache" by default): what is
// kept there may go without anything of the user's being lost.
QString NBCacheFolder();

// Where each file being written records its temporary file while it exists (FileWriter), so
// that a later launch finds what a killed write left: in the cache folder.
QString NBWritesInProgressFolder();

// A write failure as an alert tells it, naming the file and the reason: "“/home/me/Budget.html”
// could not be written: the disk is full."
QString NBWriteFailureText(const QString& path, const QString& reason);

#endif
