// Unsaved work kept in the data folder: each edited document writes a draft (the document file
// format) into "Drafts", naming the file it belongs to, if any. A save or a decision not to
// save removes it; whatever drafts are left at the next launch (after a crash, or a quit that
// closed documents without asking) are opened again, still unsaved.
#ifndef NUMBERA_APP_NB_DOCUMENT_DRAFTS_H
#define NUMBERA_APP_NB_DOCUMENT_DRAFTS_H

#include <QString>
#include <QStringList>

namespace NBDocumentDrafts {

// Keys of the draft's own settings.
inline constexpr const char* kFilePathKey = "NBDraftFilePath";
inline constexpr const char* kDisplayNameKey = "NBDraftDisplayName";
// The file it belongs to as the document last read or wrote it ("device:inode:size:seconds:
// nanoseconds" of its status), so that a change another program made meanwhile is still
// noticed after a restart.
inline constexpr const char* kFileStateKey = "NBDraftFileState";
// The draft is written once the changes pause this long...
inline constexpr int kDraftDelayMilliseconds = 1000;
// ...unless they go on without a pause: then at the latest this long after the first change
// (the file is written on the writing thread; only taking the lines' records waits here).
inline constexpr int kDraftLatestMilliseconds = 2000;
// The lines' records are kept from one draft to the next, and only those of the lines changed
// meanwhile are made again. They are made in the main queue's slices (SliceScheduler.h), within
// the budget of the turns they share with the other background work, the window answering
// between them, and the draft is taken once the last is made.

QString folder(const QString& dataFolder);
// A new, unused draft path in the folder (created when missing); empty when it cannot be made.
QString newDraftPath(const QString& dataFolder);
// The drafts in the folder, oldest first.
QStringList drafts(const QString& dataFolder);

}  // namespace NBDocumentDrafts

#endif
