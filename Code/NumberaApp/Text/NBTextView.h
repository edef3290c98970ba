// The calculation text view: a QTextEdit in which each block is one document line. It hands
// pasteboard traffic and undo to its delegate (the text view controller), turns Shift+Return
// into Return, never scrolls sideways, and refuses a selection that does not lie in the text.
#ifndef NUMBERA_APP_NB_TEXT_VIEW_H
#define NUMBERA_APP_NB_TEXT_VIEW_H

#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "NSRange.h"

class NBTextViewMetrics;
class QKeyEvent;
class QLabel;
class QMenu;
class QTimer;

struct NBTextViewDelegate {
    virtual ~NBTextViewDelegate() = default;
    virtual QStringList supportedPasteboardTypes() const = 0;
    // Fills the data with the selection in every type it writes.
    virtual void writeSelectionToPasteboard(QMimeData& data) = 0;
    // The first supported type the data holds; false leaves the data to the view.
    virtual bool readSelectionFromPasteboard(const QMimeData& data) = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // Keys the delegate takes over (typing aids, keystroke replacements, Return on a token,
    // smart Backspace); false lets the view handle the key.
    virtual bool textViewKeyPress(QKeyEvent&) { return false; }
    // The name of the undo step the edits from now on make ("Typing", "Paste"); empty ends it.
    virtual void setPendingUndoActionName(const QString& /*name*/) {}
    // Typed text the view inserted itself, once it is in.
    virtual void insertTextFinished(const std::u16string& /*typed*/) {}
    // A key the open completion list takes (Return chooses): the view leaves it alone.
    virtual bool textViewLeavesKeyToCompletion(const QKeyEvent&) const { return false; }
    // A key combination the delegate wants before any shortcut of a menu.
    virtual bool textViewClaimsShortcut(const QKeyEvent&) { return false; }
    // The character under the mouse, -1 for none; a press on it (true: taken). A single press
    // taken on a character leaves it selected alone: the view still lets it be dragged away.
    virtual void textViewMouseMoved(int /*position*/) {}
    virtual bool textViewMousePress(int /*position*/, int /*clicks*/) { return false; }
    // What the token at the position shows, as assistive technology reads it.
    virtual QString textViewTokenTitle(int /*position*/) const { return {}; }
    // Items put in front of the view's own context menu for the clicked character.
    virtual void textViewContextMenu(QMenu&, int /*position*/) {}
    // Text dragged inside the view is about to be taken away from between the positions; then
    // it lands, starting at the position (textViewMovedTextLanded), before the drop ends.
    virtual void textViewMoveBegins(int /*from*/, int /*to*/) {}
    virtual void textViewMovedTextLanded(int /*position*/) {}
    // A drop into the view ended: its edit has been reported.
    virtual void textViewDropEnded() {}
    // Whether the text between the positions may be replaced by the text; false when the
    // edit may not be made (the view has been told why, refuseEdit).
    virtual bool textViewMayReplace(int /*from*/, int /*to*/, std::u16string_view /*text*/) {
        return true;
    }
    // The edit just reported goes on as part of the same step to undo (the text dragged inside
    // the view was taken away and is put in next, joined to the step): what follows from it is
    // done now, in the step.
    virtual void textViewEditContinues() {}
    // A key press was handled: every edit it made has been reported.
    virtual void textViewKeyTaken() {}
    // A place in the whole text is about to be looked for past the end of the view's text:
    // a long document's text may still be going in, and is put in whole now.
    virtual void textViewNeedsWholeText() {}
};

// Clipboard data of the text whose costlier forms (rich text) are made only when a reader
// asks for them: Qt makes the primary selection's data on every change of the selection.
class NBTextMimeData : public QMimeData {
  public:
    using Maker = std::function<QByteArray()>;
    // What a maker reads: the view as it stands when the maker runs, or only what it captured
    // (or what makers of the first kind captured) when the data was made.
    enum class Reads { TheView, WhatItKept };
    // The format is listed at once; its bytes are made on the first read, then kept. A maker
    // that answers no bytes (a null array) leaves the format's data as it was set, if it was.
    void setDataMaker(const QString& format, Maker maker, Reads reads = Reads::TheView);
    // Every format that reads the view made now: the data no longer depends on what its makers
    // would read later. The others (rich text of thousands of lines takes seconds) still wait
    // for a reader.
    void makeAll() const;
    // Whether the format's bytes are made (or were set without a maker).
    bool isMade(const QString& format) const;
    QStringList formats() const override;
    bool hasFormat(const QString& format) const override;

  protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override;

  private:
    struct PendingMaker {
        Maker make;
        Reads reads = Reads::TheView;
    };
    mutable std::map<QString, PendingMaker> m_makers;
};

class NBTextView : public QTextEdit {
    Q_OBJECT

  public:
    explicit NBTextView(QWidget* parent = nullptr);
    ~NBTextView() override;

    // Attributes, margins and the metrics; sent by the controller when it takes the view.
    void setup();
    const std::shared_ptr<NBTextViewMetrics>& metricsInfo() const { return m_metrics; }
    NBTextViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(NBTextViewDelegate* delegate) { m_delegate = delegate; }
    bool textIsBeingEdited() const { return m_textIsBeingEdited; }
    // True while a drop is put in. Qt holds the drop (and, for a move inside the view, the
    // removal of the dragged text) in one edit that it reports only when the drop ends: until
    // then the text must not be marked for layout, which would drop that report.
    bool isDropping() const { return m_dropping; }
    void setTextIsBeingEdited(bool edited) { m_textIsBeingEdited = edited; }
    // False, with a log line, for a range outside the text; the selection then stays.
    bool setSelectedRange(NSRange range);
    // The same, leaving the view where it is, as the design's text view does: Qt scrolls to the
    // caret it is given, and again when the view first shows.
    bool setSelectedRangeKeepingView(NSRange range);
    NSRange selectedRange() const;
    // Plain text of the clipboard, with line ends and thin spaces normalised; false when the
    // delegate refused it (nothing went in).
    bool insertPlainText(const QString& text);
    // An edit the user asked for is not made: a beep, and the reason shown in the view until
    // the user goes on (it takes no key). A drop of another window's text whose insertion was
    // refused is refused as a whole, so that the text stays where it came from.
    void refuseEdit(const QString& why);
    // The message shown along the bottom of the view, without taking the keys; it goes by
    // itself after a while or when clicked.
    void showNotice(const QString& text);
    // Text put in from elsewhere (a column, a menu, a drop) leaves the keys with the text and
    // the caret right after what went in, so that typing goes on from there; the window a drop
    // came into from another becomes the active one.
    void takeKeysAfterInsertion();

    QStringList supportedPasteboardTypes() const;

    // The character drawn at a point of the viewport; -1 when the point is on none.
    int characterIndexAtPoint(const QPoint& point) const;

    // Qt finds each block's direction from its first letter, and on every edit looks again
    // through each later block. A text with no letter written right to left reads left to
    // right throughout: the view then says so once, and Qt looks through nothing. Given the
    // whole text after a load; given each text put in by an edit afterwards, one holding such a
    // letter brings back Qt's own search for good. Not while Qt reports an edit.
    void setTextDirectionForText(std::u16string_view text);
    void textWasInserted(std::u16string_view text);
    // Whether a text holds a letter written right to left, as Qt reads a block's direction.
    static bool holdsRightToLeftLetter(std::u16string_view text);

  private:
    // Whether the key takes a line break away without a selection: Backspace at a line's start,
    // Delete at its end.
    bool joinsLines(const QKeyEvent& event) const;

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Text dragged inside the view: taken away, then put in where it was dropped, as two edits
    // of the document in one step to undo, so that the lines go as a cut and come as a paste.
    void moveDraggedSelection(QDropEvent* event);
    // Every item of the context menu acts on what was clicked: a right click off the selection
    // puts the caret at the point of the viewport first.
    void placeCaretForMenuAt(const QPoint& point);
    void setLeftToRightForText(bool leftToRight);
    void placeNotice();
    // The window the view is in tells the text's layout of each paint it is about to make.
    void watchWindowPaints();

    std::shared_ptr<NBTextViewMetrics> m_metrics;
    NBTextViewDelegate* m_delegate = nullptr;
    bool m_textIsBeingEdited = false;
    bool m_dropping = false;
    // A selection given before the view first showed, whose place the first show keeps.
    bool m_keepsViewOnFirstShow = false;
    // A single press the delegate took (a token selected by it): where it was, while the
    // pointer has not gone past the drag distance; -1 for none.
    int m_pressTaken = -1;
    QPoint m_pressTakenAt;
    // The press or double click the delegate took whole: its release is the delegate's too.
    bool m_releaseTaken = false;
    // Whether the view set the text's direction left to right itself.
    bool m_leftToRightForText = false;
    // An edit was refused since the flag was last cleared.
    bool m_editRefused = false;
    // The window whose paints the view watches.
    QPointer<QWidget> m_paintingWindow;
    QLabel* m_notice = nullptr;
    QTimer* m_noticeTimer = nullptr;
};

// "\r\n" and "\r" become "\n", thin spaces ordinary spaces, and Shift+Return's line separator
// a line break: each document line is one block.
QString NBNormalizedTextViewString(QString text);

#endif
