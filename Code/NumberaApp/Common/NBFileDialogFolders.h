// Where the file dialogs start: the folder of the document they are about, else the folder
// the user chose a file in last, else the user's Documents folder (XDG), else home — never the
// folder the program happened to be started from.
#ifndef NUMBERA_APP_NB_FILE_DIALOG_FOLDERS_H
#define NUMBERA_APP_NB_FILE_DIALOG_FOLDERS_H

#include <QString>

// `documentPath` may be empty (an untitled document, or none).
QString NBFileDialogStartFolder(const QString& documentPath);
// Remembers the folder of a file chosen in a dialog (opened, saved or exported), for the next
// dialog of the session.
void NBNoteFileDialogChoice(const QString& chosenPath);

#endif
