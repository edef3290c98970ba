/*
 * Sends a page by mail through `xdg-email`. `mailWebArchive` first makes sure the command exists,
 * then writes the page into a newly made, uniquely named subfolder of the attachments folder. It
 * then starts the mail program as a process that no window owns. A failure before the process
 * starts comes back through `error`, and a failure after it starts comes back through the
 * `laterFailure` callback. Attachments are kept until `pruneAttachments` deletes the whole folder.
 */
#include "ATMailHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBFileWriting.h"
#include "NSLocalizedString.h"

namespace {

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

// xdg-email's exit status when it found no way to open a mail: no mail program is set up.
constexpr int kNoMailProgram = 3;

// What went wrong, and where the page is, so that the user can attach it by hand.
QString failureOfMailProgram(int exitCode, const QString& attachment) {
    // Any exit code other than `kNoMailProgram` gets the general message, and so does -1, which is
    // passed when the process crashed.
    const QString what = exitCode == kNoMailProgram
                             ? localized(u"No mail program is set up on this computer.")
                             : localized(u"The mail program reported an error.");
    return what + ' ' +
           localized(u"The page to send was written to “%1”.")
               .arg(QDir::toNativeSeparators(attachment));
}

}  // namespace

QString ATMailHelper::attachmentsFolder() { return NBCacheFolder() + QStringLiteral("/Mail"); }

void ATMailHelper::pruneAttachments() {
    QDir folder(attachmentsFolder());
    if (!folder.exists()) return;
    // A folder that cannot be removed is only logged, and the folder is left as it is.
    if (!folder.removeRecursively())
        Diagnostics::error("Could not remove the old mail attachments in " +
                           folder.path().toStdString());
}

// For example, "../a/b" becomes "..\_a\_b". The leading dots are then stripped, which gives
// "\_a\_b.html". A title made only of spaces ends up empty and becomes the localized "Untitled".
// The 120-character limit does not count the ".html" suffix.
QString ATMailHelper::fileNameForTitle(const QString& title) {
    QString name;
    for (QChar c : title)
        name += (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) ? u'_' : c;
    while (name.startsWith(u'.') || name.startsWith(u' ')) name.remove(0, 1);
    name = name.trimmed().left(120);
    if (name.isEmpty()) name = localized(u"Untitled");
    return name + QStringLiteral(".html");
}

bool ATMailHelper::mailWebArchive(const QByteArray& page, const QString& title, QString* error,
                                  std::function<void(const QString&)> laterFailure) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        if (error)
            *error = localized(u"No mail program was found (the command “xdg-email” is missing).");
        return false;
    }
    // A folder of its own for every mail: two mails with one title never share a file.
    if (!QDir().mkpath(attachmentsFolder())) {
        if (error) *error = localized(u"The mail could not be prepared.");
        return false;
    }
    // QTemporaryDir replaces the XXXXXX with unique characters.
    QTemporaryDir folder(attachmentsFolder() + QStringLiteral("/mail-XXXXXX"));
    // The folder has to outlive this function so that the mail program can read it, and it is
    // removed later by `pruneAttachments`.
    folder.setAutoRemove(false);
    const QString path = folder.isValid() ? folder.filePath(fileNameForTitle(title)) : QString();
    QString reason;
    if (path.isEmpty() || !NBWriteFile(path, page, &reason)) {
        if (error)
            *error = localized(u"The mail could not be prepared.") +
                     (path.isEmpty() ? QString() : ' ' + NBWriteFailureText(path, reason));
        return false;
    }
    const QStringList arguments = {QStringLiteral("--subject"), title, QStringLiteral("--attach"),
                                   path};
    // The process belongs to nobody: a window that closes must not end the mail program.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The process itself is the context object, so the connection ends when the process is
    // deleted.
    QObject::connect(process, &QProcess::finished, process,
                     [process, laterFailure, path](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (exitCode == 0 && status == QProcess::NormalExit) return;
                         Diagnostics::errorf("xdg-email failed with exit code %d", exitCode);
                         if (laterFailure)
                             laterFailure(failureOfMailProgram(
                                 status == QProcess::NormalExit ? exitCode : -1, path));
                     });
    process->start(program, arguments);
    // This blocks until the process has started or failed to start, and a failed process is
    // deleted here because it will never emit `finished`.
    if (!process->waitForStarted()) {
        if (error) *error = localized(u"The mail program could not be started.");
        process->deleteLater();
        return false;
    }
    return true;
}
