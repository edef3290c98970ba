// One open document: its line collection (owned by the kit's line collection controller), the
// controllers of its window, reading and writing its file, its edited state, and the road of
// every edit from the text view controller to the line collection and back to the answer
// column. When the incremental road cannot be trusted it rebuilds the lines from the text.
#ifndef NUMBERA_APP_NB_DOCUMENT_CONTROLLER_H
#define NUMBERA_APP_NB_DOCUMENT_CONTROLLER_H

#include <sys/types.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NBAnswerColumnController.h"
#include "NBEnvironmentController.h"
#include "NBLineState.h"
#include "NBTextViewController.h"
#include "NKLineCollectionController.h"
#include "NSIndexSet.h"
#include "NSKeyedArchive.h"
#include "SliceScheduler.h"

class NCFile;
class NCVariable;
class NBBigAnswerViewer;
class QAction;
class QFileSystemWatcher;
class QTimer;
class QTextToSpeech;
class NBExportHelper;
class NBExportWindowController;
class NBHTMLPrinter;
struct NBHTMLPrinterDelegate;
class NBPrintInfo;
class NBPrintOperation;
class NBTextView;
class NBViewController;
class NBTextViewMetrics;

// The kinds of updateChangeCount.
enum NBDocumentChangeType { NBChangeDone = 0, NBChangeUndone = 1, NBChangeCleared = 2 };

class NBDocumentController : public QObject,
                             public NKLineCollectionControllerDelegate,
                             public NBTextViewControllerDelegate,
                             public NBAnswerColumnControllerDelegate {
    Q_OBJECT

  public:
    static constexpr const char* kDocumentType = "com.orvantix.numbera.document";

    // Waits for the shared environment first: no document is built before it has loaded.
    explicit NBDocumentController(QObject* parent = nullptr);
    ~NBDocumentController() override;

    static bool isNativeType(const QString& type) { return type == QLatin1String(kDocumentType); }

    // Reading and writing. False with a message for the user on failure; a failed write
    // leaves the file that was there untouched. Writing happens on the GUI thread only.
    bool readFromURL(const QString& path, QString* error);
    // The most tokens (numbers, names, operators, references) a document's lines are evaluated
    // with when it opens, as many as the previewers show: what evaluating, linking and showing
    // lines costs grows with their tokens, a few microseconds and several hundred bytes each.
    // A document with more opens with all its text, the lines past the bound as plain text
    // until edited (firstLineLeftAsText), and its window says why.
    static constexpr uint64_t kDocumentTokenLimit = 1200000;
    // For a smaller bound (tests); set before reading.
    void setTokenLimit(uint64_t limit) { m_tokenLimit = limit; }
    uint64_t tokenLimit() const { return m_tokenLimit; }
    // The first line the last read left as text for the token bound; none when it left none.
    std::optional<uint32_t> firstLineLeftAsText() const { return m_firstLineLeftAsText; }
    // Whether the last read left lines as text that no window has told of yet: every read
    // (opening, a draft, reloading, reverting) is told of once, by the window that shows it.
    bool takeLinesLeftAsTextToTell() { return std::exchange(m_linesLeftAsTextToTell, false); }
    // Answers still pending are left out (`leftOutAnswers`, may be null, says so), for a write
    // once they are in: no write waits for them.
    bool writeToURL(const QString& path, QString* error, bool* leftOutAnswers = nullptr);
    // Writes, then the document is clean, has the file and remembers "NBLastSavedFilePath".
    bool saveToURL(const QString& path, QString* error);
    // Once every answer is in: the draft and the saved file that left some out are written
    // again with them.
    void writeAnswersLeftOut();
    // Reads the file again in place of the edited lines; on failure nothing changes.
    bool revertToContentsOfURL(const QString& path, QString* error);
    const QString& fileURL() const { return m_fileURL; }
    const std::shared_ptr<NCFile>& representedFile() const { return m_representedFile; }
    // The file whose stored view state (bars, statistic, selection) the window takes: the one
    // read, which for a draft is the draft, not the original it belongs to.
    const std::shared_ptr<NCFile>& viewStateFile() const { return m_viewStateFile; }

    // The document's file as the document last read or wrote it: another program's change to
    // it is noticed (NBDocumentController+FileWatching.cpp).
    struct DiskState {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        bool operator==(const DiskState&) const = default;
    };
    // Whether the file on disk is no longer the one the document read or wrote last (a file
    // that is gone is not changed: a save makes it again).
    bool fileChangedOnDisk() const;
    const DiskState& fileOnDiskState() const { return m_diskState; }
    // The file the document read or wrote last is the one on disk now.
    void noteFileOnDisk();
    void setFileOnDiskState(const DiskState& state);

    // The example document ships in the resources folder; it never shows as edited.
    bool isExampleDocument() const;
    bool hasBeenUserSaved() const;
    bool isDocumentEdited() const;
    void updateChangeCount(NBDocumentChangeType change);
    void makeDocumentDirty();
    // What the document's file keeps of the window; the window state keeps all of it, where the
    // text was scrolled to included.
    std::map<std::string, NSArchiveValue> documentInfoDictionary(bool forWindowState = false) const;
    // Takes back what the file or the window state kept of the window as it showed: the
    // selection, the areas, the statistic, the answer column's width, the scrolling.
    void restoreViewInfo(const std::function<std::optional<double>(const char* key)>& value);
    static std::vector<std::string> documentInfoBoolKeys();
    static std::vector<std::string> documentInfoNumberKeys();
    static std::vector<std::string> documentInfoStringKeys() { return {}; }

    // The window's views exist: binds them, reads back the stored view state, synchronises.
    void windowControllerDidLoadNib(NBTextView* textView, NBAnswerColumnView* answerColumn);
    bool viewIsSetup() const { return m_viewIsSetup; }
    void updateControllersLineCollections();
    void checkAllIsWell() const;

    NKLineCollectionController& lineCollectionController() { return m_lineCollectionController; }
    const std::shared_ptr<NCLineCollection>& lineCollection() const {
        return m_lineCollectionController.lineCollection();
    }
    NBTextViewController& textViewController() { return *m_textViewController; }
    NBAnswerColumnController& answerColumnController() { return *m_answerColumnController; }
    bool answerPaletteIsVisible() const;
    // Shows the palette on the key line unless it shows already.
    void restoreAnswerPalette();
    int64_t keyLineNumber() const { return m_keyLineNumber; }
    const NSIndexSet& keyLineNumbers() const { return m_keyLineNumbers; }
    void setKeyLineNumber(int64_t line);
    void setKeyLineNumbers(const NSIndexSet& lines);

    // Synchronisation. Right after the text was loaded from the lines (opening, reverting), whose
    // caller then sets the edited state itself, lines the load formatted are not formatted again.
    void forceSynchronize(bool afterLoading = false);
    // A pass of so many seconds, the lines it leaves evaluated a slice at a time from the
    // event loop.
    static NCEvaluationBudget evaluationBudget(double passSeconds);
    // A document of no more lines is answered whole by every pass: its answers take no time to
    // speak of, and never keep a key or the window waiting.
    static constexpr uint64_t kLinesEvaluatedWhole = 500;
    // The answers and the text show what an edit changed.
    void updateKettraViewFromEdit(const NKEditChanges& changes);
    // The lines' text rewritten from the expressions the lines' bookkeeping changed, as one
    // edit; with the flag, as part of the step to undo of the edit before.
    void updateTextViewForChangedExpressions(const NSIndexSet& lines,
                                             bool joinPreviousEdit = false);
    // The lines whose expressions the lines' bookkeeping rewrote after an edit, rewritten in the
    // text now (none are left to do afterwards).
    void rewriteChangedExpressions(bool joinPreviousEdit);
    // The rewrite of the edit that queued one, now: as part of that edit's step when no other
    // edit came between.
    void rewriteQueuedExpressions();
    void forgetQueuedExpressions();
    void makeLineAtIndexHaveExpression(uint64_t index, const std::u16string& expression);
    // Global variables or stocks changed: the lines using them are evaluated again; the
    // document is edited when an answer changed. With the names the variables have and had,
    // only the lines holding one of them (and the lines depending on those) are; without,
    // every line is.
    void updateDocumentForChangedGlobalVariables(
        const std::vector<std::shared_ptr<NCVariable>>& variables,
        const NBChangedVariableNames& changed);
    // Rates or prices changed: the lines that may read them by one of the names (and the lines
    // depending on those) are evaluated again, and a visible answer palette shows the new
    // rates; the document is edited when an answer changed.
    void updateDocumentForChangedValues(const NBChangedVariableNames& changed);
    // The number signs or the currencies changed: the lines take the user's number signs (the
    // text shows them) and every line is evaluated again.
    void refreshForEnvironmentChange();
    double paragraphHeightForLineIndex(uint64_t index);
    void relayoutTableCellsForTextViewBoundsChange();
    void setLinesNeedRedraw(const NSIndexSet& lines) override;

    // NKLineCollectionControllerDelegate
    NKLocale defaultLocale() override;
    NCTrigonometryMode defaultTrigonometryMode() override;
    int32_t defaultTextAlignment() override;
    std::shared_ptr<NCResultFormattingOptions> defaultFormattingOptions() override;
    bool respondsToDidLoadLineCollection() const override { return true; }
    void lineCollectionControllerDidLoadLineCollection(NKLineCollectionController*,
                                                       NCLineCollection*) override;
    bool respondsToDidReevaluateLines() const override { return true; }
    void lineCollectionControllerLineCollectionDidReevaluateLines(NKLineCollectionController*,
                                                                  NCLineCollection*,
                                                                  const NSIndexSet&) override;
    bool respondsToDidFinishPendingEvaluation() const override { return true; }
    void lineCollectionControllerDidFinishPendingEvaluation(NKLineCollectionController*,
                                                            NCLineCollection*) override;
    // NBTextViewControllerDelegate
    void tvcLineNumberDidChange(NBTextViewController*, int64_t previous, int64_t current) override;
    void tvcSelectedLinesDidChange(NBTextViewController*, const NSIndexSet&,
                                   const NSIndexSet&) override;
    void tvcTextDidChange(NBTextViewController*, const NKEditChanges& changes) override;
    void tvcFormattingDidChange(NBTextViewController*) override;
    void tvcTextEditContinues(NBTextViewController*) override;
    void tvcKeyWasTaken(NBTextViewController*) override;

    // NBAnswerColumnControllerDelegate
    double answerColumnControllerHeightForRowAtIndex(NBAnswerColumnController*,
                                                     uint64_t index) override;
    void answerColumnControllerSelectionDidChange(NBAnswerColumnController*) override;
    void tvcDidJumpAnswers(NBTextViewController*) override;
    QString tvcSpeechProblem() override { return speechProblem(); }
    bool tvcCloseFloatingWindow(NBTextViewController*) override;
    bool tvcValidateCommand(const QString& command, int tag) override {
        return validateCommand(command, tag);
    }
    void tvcPerformCommand(const QString& command, int tag) override {
        performCommand(command, tag);
    }

    // Commands of the menus, the toolbar and the answer column. A tag of -1 means the key
    // lines; any other names a line. Each does nothing while validation disables it.
    static QStringList documentCommands();
    // Every document's text takes the references its lines' bookkeeping rewrote and the text
    // does not show yet, before input reaches any window: keys that arrive together must not
    // edit the old references, nor leave the text showing them.
    static void rewriteQueuedExpressionsBeforeInput();
    // False for a command that is not the document's or is disabled now.
    bool performCommand(const QString& command, int tag, bool fromToolbar = false);
    // Whether the toolbar's item of the command is enabled now.
    bool validateToolbarItem(const QString& command) const;
    // Sets the item's title and state from the document, and answers whether it is enabled.
    bool validateMenuItem(const QString& command, QAction* item);
    bool validateCommand(const QString& command, int tag);
    void copyResult(int tag);
    void copyUnformattedResult(int tag);
    void copyExpressionAndResult(int tag);
    void clearLine();
    void clearAll();
    void commentLine();
    // The replacement in place of each range of the text (positions of the text view, apart
    // from each other), as one step to undo with that name: each line's change goes to the
    // lines as typing into it does, so they are evaluated anew and their answers follow.
    // False, with nothing changed, while the answers are shown in the text or for a range
    // outside it.
    bool replaceText(const std::vector<std::pair<int, int>>& ranges, const QString& replacement,
                     const QString& stepName);
    void insertPreviousAnswer(int tag);
    // The default operator for the insertion point, when it asks for one, then the text.
    void insertOperatorAndText(const QString& text);
    // A relative reference on the current line to the line, with the operator it needs.
    void insertAnswerTokenReferringToLine(uint64_t line);
    // The window's frame: its bars and the line formatting controller of its formatting bar.
    void setViewController(NBViewController* controller);
    void jumpAnswers();
    void alignText(int tag);
    // From the toolbar a click that just closed the viewer does not open it again.
    void showBigAnswer(int tag, bool fromToolbar = false);
    NBBigAnswerViewer* bigAnswerViewer() const { return m_bigAnswerViewer; }
    // Speech through the desktop's speech engines; the commands are disabled without one.
    static bool speechAvailable();
    // Speaks the selected text, or the whole text.
    void startSpeaking();
    void speakSelectedLines();
    void speakAnswer(int tag);
    void stopSpeech();
    bool isSpeaking() const;
    // Why speech cannot be heard now (no sound output for an engine that plays through the
    // sound system, an engine that failed); empty when nothing is known against it.
    static QString speechProblem();
    // What speaking the lines says.
    QString speechStringForKeyLines() const;
    bool isCommentLineAtIndex(uint64_t index) const;
    bool currentSelectionContainsCommentedLines() const;
    bool currentSelectionContainsNonCommentedLines() const;

    // Older documents: a file of the keyed-archive format is read as lines and saved over only
    // after asking.
    bool cameFromOlderFormat() const;
    // "Overwrite": the next save writes the XML format to the same file without asking.
    void forgetOlderFormat();

    // Unsaved work kept in the data folder's drafts (NBDocumentDrafts); empty without one.
    const QString& draftPath() const { return m_draftPath; }
    // Writes the draft now when the document is edited; removes it when it is not. False when
    // the draft could not be written: the failure goes to the background writes, which try it
    // again and tell the user once.
    bool writeDraftIfNeeded();
    void discardDraft();
    // Where drafts go ("<data folder>/Drafts"); none are written without one.
    void setDataFolder(const QString& folder) { m_dataFolder = folder; }
    // Reads a draft left from an earlier session: the document belongs to the draft's file (or
    // is untitled), keeps the draft, and opens edited.
    bool readDraft(const QString& draftPath, QString* error);
    // The untitled name the draft was written under; empty for none.
    const QString& draftDisplayName() const { return m_draftDisplayName; }
    void setDraftDisplayName(const QString& name) { m_draftDisplayName = name; }
    // Window restoration: one NBLineState archive per line, and applying them back (states
    // beyond the document's lines are ignored).
    std::vector<NSKeyedArchive> encodeRestorableLineStates() const;
    // The same as runs of lines that share one state (the state, how many lines): the lines
    // of a long document mostly share their formatting, so few states are made.
    std::vector<std::pair<NSKeyedArchive, qsizetype>> encodeRestorableLineStateRuns() const;
    // Those runs' states as taken from the lines, sharing nothing with them: taken on the GUI
    // thread, encoded on any (encodeLineStateRuns), so that keeping the window state of a long
    // document of many formats costs the typing thread only the taking. Lines whose formats
    // are equal share a run, whether or not they share their options.
    using LineStateRuns = std::vector<std::pair<NBLineState, qsizetype>>;
    LineStateRuns restorableLineStateRuns() const;
    static std::vector<std::pair<NSKeyedArchive, qsizetype>> encodeLineStateRuns(
        const LineStateRuns& runs);
    // The states of the lines as runs of lines sharing one (the state, how many lines).
    void restoreLineStates(const std::vector<std::pair<NSKeyedArchive, qsizetype>>& runs);

    // Export and printing (NBDocumentController+Export.cpp). A fresh helper for every use,
    // filled from the window and the user defaults.
    std::shared_ptr<NBExportHelper> exportHelper() const;
    // The title of exports: the file's name without ".numbera", or "Untitled".
    QString exportTitle() const;
    // Made on first use; lives as long as the document.
    NBExportWindowController& exportWindowController();
    // "export:", "saveDocumentAsPDFTo:", "sendToMail:"; failures show in alerts.
    void exportDocument();
    void saveDocumentAsPDFTo();
    void sendToMail();
    // "runPageLayout:": the page setup panel, modal to the window; the paper and orientation
    // it sets serve every later print, PDF and export preview, across launches.
    void runPageLayout();
    // The print settings kept with this document.
    const NBPrintInfo& printInfo() const;
    // Prints the HTML page: "Preparing Document..." shows while the page is made, then the
    // print panel (when asked for) runs modal to the window. The settings are added to a copy
    // of the document's print info.
    void printDocumentWithSettings(const QVariantMap& settings, bool showPrintPanel);
    void HTMLPrinter(NBHTMLPrinter& printer, std::unique_ptr<NBPrintOperation> operation);
    void document(bool didPrint, NBHTMLPrinter* printer, const QString& error);

  signals:
    void documentEditedChanged(bool edited);
    // The file changed on disk, not by the document's own save; told once for each change.
    void fileChangedByAnotherProgram();
    // The selected lines changed; the previous ones are given.
    void keyLineNumbersChanged(const NSIndexSet& previous);
    // The controllers were handed the line collection (a new one, or again).
    void controllersLineCollectionsUpdated();
    // The document has a draft now, or no longer has one.
    void draftPathChanged();
    // The file was read again in place of the lines shown (reloading, reverting).
    void contentsReadAgain();

  private:
    // The document's commands, each with what it does and when it may (in
    // NBDocumentController+Commands.cpp); null for a name that is none of them.
    struct Command;
    static const std::vector<Command>& commandTable();
    static const Command* commandNamed(const QString& name);
    void updateViewPropertiesFromFile(NCFile* file);
    void restoreSelection(const std::function<std::optional<double>(const char* key)>& value);
    NSIndexSet linesForTag(int tag) const;
    NSIndexSet keyOrSelectedLines() const;
    bool anyLineHasResultValue(const NSIndexSet& lines) const;
    std::u16string lineTextWithLineEnd(uint64_t index) const;
    bool textViewIsFirstResponder() const;
    void scheduleDraft();
    void draftChangeOfEditedDocument();
    void stopDraftTimers();
    void watchFile();
    void checkFileOnDisk();
    // The draft's write among the writes the user did not ask for (NBBackgroundWrites).
    QString draftWriteKey() const;
    // The draft's write, waited for here or handed to the writing thread (NBBackgroundWrites);
    // its end, success or the reason of a failure, goes to draftWriteEnded.
    void writeDraftOnWritingThread();
    bool writeDraft(bool onWritingThread);
    // One slice of the lines' records the draft is made of, when run from the draft's job of
    // the main queue's slices; true once every line's is made and the turn has time left to
    // take the draft. Otherwise, the job runs writeDraft again in a later turn.
    bool layOutDraftSlice();
    // `refused`: the document itself cannot be written (too large for its file), whatever the
    // disk.
    bool draftWriteEnded(uint64_t generation, const std::optional<QString>& failure,
                         bool refused = false);
    NBTextViewMetrics* metrics() const;
    uint64_t textLineCount() const;
    enum class NamedLinesUpdate { None, Evaluated, AnswersChanged };
    NamedLinesUpdate updateLinesNamingGlobalVariables(const NBChangedVariableNames& changed);
    std::optional<std::u16string> completeAnswerOfLine(uint64_t index) const;

    NKLineCollectionController m_lineCollectionController;
    NBAnswerColumnController* m_answerColumnController = nullptr;
    NBTextViewController* m_textViewController = nullptr;
    NBTextView* m_textView = nullptr;
    NSIndexSet m_keyLineNumbers;
    int64_t m_keyLineNumber = 0;
    bool m_viewIsSetup = false;
    std::shared_ptr<NCFile> m_representedFile;
    std::shared_ptr<NCFile> m_viewStateFile;
    // Answer cells waiting for the text's layout to take in the edit that changed them.
    NSIndexSet m_cellsToRedraw;
    bool m_cellRedrawQueued = false;
    QString m_fileURL;
    // Whether m_fileURL lies among the resources, as found for the path in m_exampleCheckedURL:
    // asked on every change, it would otherwise resolve both paths on disk each time.
    mutable QString m_exampleCheckedURL;
    mutable bool m_fileIsExample = false;
    DiskState m_diskState;
    // The change last told, so that each is told once.
    DiskState m_toldDiskState;
    QFileSystemWatcher* m_fileWatcher = nullptr;  // a child, made on first use
    bool m_changeDone = false;
    // Counts the draft's writes and removals: the end of an overtaken write is not heard of.
    uint64_t m_draftGeneration = 0;
    // A draft or a save written while answers were still pending left them out: once they are
    // all in, the draft is written again, and the saved file too while the document is as saved.
    bool m_draftAwaitsAnswers = false;
    QString m_savedFileAwaitingAnswers;
    bool m_expressionUpdateQueued = false;
    // The text's revision when the rewrite was queued.
    int m_expressionUpdateRevision = -1;
    bool m_olderFormat = false;
    QPointer<NBViewController> m_viewController;
    NBBigAnswerViewer* m_bigAnswerViewer = nullptr;
    QTextToSpeech* m_speechSynthesizer = nullptr;
    // Speaks the text, or tells the user once why it cannot be heard.
    void say(const QString& text);
    // Tells the user, once for each reason, in an alert on this document's window.
    void tellSpeechProblem(const QString& problem);
    QString m_draftPath;
    QTimer* m_draftTimer = nullptr;          // the pause in the changes
    QTimer* m_draftDeadlineTimer = nullptr;  // the latest moment after the first change
    // The slices of the lines' records, each ending in writeDraft, and the time of the one
    // running.
    ScheduledSlices m_draftLayout{SliceKind::Draft, [this](const SliceDeadline& deadline) {
                                      m_draftSliceDeadline = &deadline;
                                      writeDraft(true);
                                      m_draftSliceDeadline = nullptr;
                                      return false;
                                  }};
    const SliceDeadline* m_draftSliceDeadline = nullptr;
    QString m_dataFolder;
    QString m_draftDisplayName;
    bool m_opensEdited = false;
    // The lines of a long document read (in stages), until every answer of them is in.
    uint64_t m_linesLoading = 0;
    uint64_t m_tokenLimit = kDocumentTokenLimit;
    std::optional<uint32_t> m_firstLineLeftAsText;
    bool m_linesLeftAsTextToTell = false;
    NBExportWindowController* m_exportWindowController = nullptr;  // a child
    std::shared_ptr<NBPrintInfo> m_printInfo;
    std::shared_ptr<NBHTMLPrinterDelegate> m_printDelegate;
};

#endif
