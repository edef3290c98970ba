// Drafts of unsaved documents in the data folder, and the lines' restorable state.
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "Clock.h"
#include "Diagnostics.h"
#include "NBBackgroundWrites.h"
#include "NBDocumentController.h"
#include "NBDocumentDrafts.h"
#include "NBLineState.h"
#include "NBTextAttributes.h"
#include "NBTextView.h"
#include "NCExpressionFormattingOptions.h"
#include "NCFile.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormattingOptions.h"

void NBDocumentController::scheduleDraft() {
    if (!m_draftTimer) {
        m_draftTimer = new QTimer(this);
        m_draftTimer->setSingleShot(true);
        m_draftTimer->setInterval(NBDocumentDrafts::kDraftDelayMilliseconds);
        connect(m_draftTimer, &QTimer::timeout, this, [this] { writeDraftOnWritingThread(); });
        m_draftDeadlineTimer = new QTimer(this);
        m_draftDeadlineTimer->setSingleShot(true);
        m_draftDeadlineTimer->setInterval(NBDocumentDrafts::kDraftLatestMilliseconds);
        connect(m_draftDeadlineTimer, &QTimer::timeout, this,
                [this] { writeDraftOnWritingThread(); });
    }
    // Each change puts the draft off until the changes pause, but never past the latest moment
    // counted from the first change not yet in a draft.
    m_draftTimer->start();
    if (!m_draftDeadlineTimer->isActive()) m_draftDeadlineTimer->start();
}

void NBDocumentController::stopDraftTimers() {
    if (m_draftTimer) m_draftTimer->stop();
    if (m_draftDeadlineTimer) m_draftDeadlineTimer->stop();
    m_draftLayout.stop();
}

QString NBDocumentController::draftWriteKey() const {
    return QStringLiteral("draft:%1").arg(reinterpret_cast<quintptr>(this));
}

bool NBDocumentController::writeDraftIfNeeded() { return writeDraft(false); }

void NBDocumentController::writeDraftOnWritingThread() { writeDraft(true); }

bool NBDocumentController::writeDraft(bool onWritingThread) {
    stopDraftTimers();
    if (!isDocumentEdited() || isExampleDocument()) {
        discardDraft();
        return true;
    }
    if (m_dataFolder.isEmpty() || !lineCollection()) return true;
    if (onWritingThread && !layOutDraftSlice()) return true;
    if (m_draftPath.isEmpty()) {
        m_draftPath = NBDocumentDrafts::newDraftPath(m_dataFolder);
        if (!m_draftPath.isEmpty()) emit draftPathChanged();
    }
    const uint64_t generation = ++m_draftGeneration;
    if (m_draftPath.isEmpty()) {
        draftWriteEnded(generation, QStringLiteral("the folder of the drafts cannot be made"));
        return false;
    }
    std::map<std::string, NSArchiveValue> info = documentInfoDictionary();
    info[NBDocumentDrafts::kFilePathKey] = m_fileURL.toStdU16String();
    info[NBDocumentDrafts::kDisplayNameKey] = m_draftDisplayName.toStdU16String();
    if (m_diskState.exists)
        info[NBDocumentDrafts::kFileStateKey] = QStringLiteral("%1:%2:%3:%4:%5")
                                                    .arg(m_diskState.device)
                                                    .arg(m_diskState.inode)
                                                    .arg(m_diskState.size)
                                                    .arg(m_diskState.modifiedSeconds)
                                                    .arg(m_diskState.modifiedNanoseconds)
                                                    .toStdU16String();
    // The document as it is now; laying it out and writing it need not hold up the typing.
    std::shared_ptr<NCFileSnapshot> snapshot =
        lineCollection()->archiveSnapshot(info, NCPendingAnswers::LeftOut);
    m_draftAwaitsAnswers = snapshot->leftOutAnswers();
    const bool refused = !snapshot->refusal().empty();
    const std::string path = QFile::encodeName(m_draftPath).toStdString();
    auto write = [snapshot, path]() -> std::optional<QString> {
        std::string message;
        if (snapshot->writeToPath(path, &message)) return std::nullopt;
        return QString::fromStdString(message);
    };
    if (onWritingThread) {
        NBBackgroundWrites::runOnWritingThread(
            this, write, [this, generation, refused](const std::optional<QString>& failure) {
                draftWriteEnded(generation, failure, refused);
            });
        return true;
    }
    // A draft still being written must not land over this newer one.
    NBBackgroundWrites::waitForWritingThread();
    return draftWriteEnded(generation, write(), refused);
}

namespace {

// A slice of the records at most, leaving the rest of a long turn to the answers still due.
constexpr NSTimeInterval kDraftSliceSeconds = 0.004;

}  // namespace

bool NBDocumentController::layOutDraftSlice() {
    // The records are laid out in the turns' shared budget, never in the turn of a key or timer.
    const SliceDeadline* slice = m_draftSliceDeadline;
    if (slice &&
        lineCollection()->layOutFileRecords(
            slice->clock, std::min(slice->deadline, slice->clock.now() + kDraftSliceSeconds)) &&
        !slice->passed())
        return true;
    // The rest, or the draft itself, in a later turn.
    m_draftLayout.start();
    return false;
}

bool NBDocumentController::draftWriteEnded(uint64_t generation,
                                           const std::optional<QString>& failure, bool refused) {
    // A later draft, or the draft's removal, has overtaken this write.
    if (generation != m_draftGeneration) return true;
    NBBackgroundWrites* writes = NBBackgroundWrites::shared();
    if (!failure) {
        if (writes) writes->succeeded(draftWriteKey());
        return true;
    }
    const QString path =
        m_draftPath.isEmpty() ? NBDocumentDrafts::folder(m_dataFolder) : m_draftPath;
    Diagnostics::error("Warning: the draft " + path.toStdString() +
                       " could not be written: " + failure->toStdString());
    // Tried again until it is written, or no longer wanted; the unsaved work stays in the
    // window meanwhile.
    if (writes) {
        const QString name =
            m_fileURL.isEmpty() ? m_draftDisplayName : QFileInfo(m_fileURL).fileName();
        QPointer<NBDocumentController> self = this;
        writes->failed(
            draftWriteKey(), tr("the draft of “%1”").arg(name.isEmpty() ? tr("Untitled") : name),
            path, *failure, [self] { return !self || self->writeDraftIfNeeded(); },
            refused ? NBBackgroundWrites::Cause::Contents : NBBackgroundWrites::Cause::Storage);
    }
    return false;
}

void NBDocumentController::discardDraft() {
    stopDraftTimers();
    // A draft being written lands before it is removed, and its end is not heard of.
    ++m_draftGeneration;
    NBBackgroundWrites::waitForWritingThread();
    if (NBBackgroundWrites* writes = NBBackgroundWrites::shared())
        writes->succeeded(draftWriteKey());
    if (!m_draftPath.isEmpty() && QFileInfo::exists(m_draftPath) && !QFile::remove(m_draftPath))
        Diagnostics::error("Warning: the draft " + m_draftPath.toStdString() +
                           " could not be removed");
    const bool hadDraft = !m_draftPath.isEmpty();
    m_draftPath.clear();
    if (hadDraft) emit draftPathChanged();
}

bool NBDocumentController::readDraft(const QString& draftPath, QString* error) {
    if (!readFromURL(draftPath, error)) return false;
    const QString original = QString::fromStdU16String(
        m_representedFile->stringForKey(NBDocumentDrafts::kFilePathKey).value_or(u""));
    m_draftDisplayName = QString::fromStdU16String(
        m_representedFile->stringForKey(NBDocumentDrafts::kDisplayNameKey).value_or(u""));
    const QStringList state =
        QString::fromStdU16String(
            m_representedFile->stringForKey(NBDocumentDrafts::kFileStateKey).value_or(u""))
            .split(u':');
    m_fileURL = original;
    // The view state is the draft's own (readFromURL made the draft the view-state file); the
    // original only decides about saving (its format).
    m_representedFile =
        original.isEmpty()
            ? nullptr
            : NCFile::initWithContentsOfFileAtPath(QFile::encodeName(original).toStdString());
    // Its first line tells its format: a long document is not read and evaluated whole for it.
    if (m_representedFile) m_representedFile->setLineLimit(1);
    // The file as the document knew it when the draft was written, where the draft says.
    if (state.size() == 5) {
        DiskState known;
        known.exists = true;
        known.device = static_cast<dev_t>(state[0].toULongLong());
        known.inode = static_cast<ino_t>(state[1].toULongLong());
        known.size = static_cast<off_t>(state[2].toLongLong());
        known.modifiedSeconds = static_cast<time_t>(state[3].toLongLong());
        known.modifiedNanoseconds = state[4].toLong();
        setFileOnDiskState(known);
    } else {
        noteFileOnDisk();
    }
    m_draftPath = QFileInfo(draftPath).absoluteFilePath();
    m_opensEdited = true;
    return true;
}

std::vector<NSKeyedArchive> NBDocumentController::encodeRestorableLineStates() const {
    std::vector<NSKeyedArchive> states;
    if (!lineCollection()) return states;
    for (const std::shared_ptr<NCLine>& line : lineCollection()->lines()) {
        NSKeyedArchive archive;
        NBLineState::initFromLine(line.get()).encodeWithCoder(archive);
        states.push_back(std::move(archive));
    }
    return states;
}

std::vector<std::pair<NSKeyedArchive, qsizetype>>
NBDocumentController::encodeRestorableLineStateRuns() const {
    return encodeLineStateRuns(restorableLineStateRuns());
}

NBDocumentController::LineStateRuns NBDocumentController::restorableLineStateRuns() const {
    LineStateRuns runs;
    if (!lineCollection()) return runs;
    // What a line's state is made of: lines with equal formatting options (none reads as the
    // defaults, as a state holds them), alignment and mode have the same state, which is
    // taken once for their run. Lines read from a file mostly share one options object.
    static const NCResultFormattingOptions kNoOptions;
    const NCResultFormattingOptions* options = nullptr;
    int32_t alignment = 0;
    int64_t mode = -1;
    for (const std::shared_ptr<NCLine>& line : lineCollection()->lines()) {
        const NCResultFormattingOptions* own = line->customFormattingOptions().get();
        if (!own) own = &kNoOptions;
        const int32_t ownAlignment = line->textAlignment();
        const int64_t ownMode = static_cast<int64_t>(line->trigonometryMode());
        if (!runs.empty() && ownAlignment == alignment && ownMode == mode &&
            (own == options || *own == *options)) {
            ++runs.back().second;
            continue;
        }
        options = own;
        alignment = ownAlignment;
        mode = ownMode;
        runs.emplace_back(NBLineState::initFromLine(line.get()), 1);
    }
    return runs;
}

std::vector<std::pair<NSKeyedArchive, qsizetype>> NBDocumentController::encodeLineStateRuns(
    const LineStateRuns& runs) {
    std::vector<std::pair<NSKeyedArchive, qsizetype>> encoded;
    encoded.reserve(runs.size());
    for (const auto& [state, lines] : runs) {
        NSKeyedArchive archive;
        state.encodeWithCoder(archive);
        encoded.emplace_back(std::move(archive), lines);
    }
    return encoded;
}

void NBDocumentController::restoreLineStates(
    const std::vector<std::pair<NSKeyedArchive, qsizetype>>& runs) {
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    if (!collection) return;
    const uint64_t count = collection->countOfLines();
    // Only the lines whose mode or answer formatting the state changes are answered anew: a
    // long document restored as it was keeps its answers, and its window shows at once.
    NSIndexSet changed;
    uint64_t index = 0;
    for (const auto& [archive, lines] : runs) {
        // Each state is read once for its run.
        const NBLineState state = NBLineState::initWithCoder(archive);
        for (qsizetype i = 0; i < lines && index < count; ++i, ++index) {
            std::shared_ptr<NCLine> line = collection->lineAtIndex(index);
            if (!line) continue;
            const NCTrigonometryMode mode = line->trigonometryMode();
            const std::optional<NCResultFormattingOptions> options =
                line->customFormattingOptions()
                    ? std::optional<NCResultFormattingOptions>(*line->customFormattingOptions())
                    : std::nullopt;
            const bool answered = line->hasResult();
            state.applyToLine(*line);
            if (mode != line->trigonometryMode() || (answered && !line->hasResult()) ||
                (options && line->customFormattingOptions() &&
                 !(*options == *line->customFormattingOptions())))
                changed.addIndex(index);
            // The block shows the line's alignment; an unchanged one is left alone, so that
            // the text is not edited by restoring it.
            const int32_t alignment = line->textAlignment();
            const QTextBlock block =
                m_textView ? m_textView->document()->findBlockByNumber(static_cast<int>(index))
                           : QTextBlock();
            if (line->hasExpressionFormattingOptions() && block.isValid() &&
                (block.blockFormat().alignment() & Qt::AlignHorizontal_Mask) !=
                    (NBTextAttributes::qtAlignment(alignment) & Qt::AlignHorizontal_Mask)) {
                const bool modified = m_textView->document()->isModified();
                m_textViewController->setAlignment(alignment, NSIndexSet(index));
                m_textView->document()->setModified(modified);
            }
        }
    }
    if (changed.empty()) return;
    // A long document's answers come as after an edit: those in view first, the rest in
    // slices from the event loop, which keeps painting the window meanwhile.
    const bool inSlices = collection->countOfLines() > kLinesEvaluatedWhole;
    if (inSlices) collection->setEvaluationBudget(evaluationBudget(0.02));
    for (const uint64_t index : changed.indexes())
        collection->lineAtIndex(index)->invalidateResult();
    collection->evaluateLinesAtIndexesInPass(changed);
    if (inSlices) collection->setEvaluationBudget(std::nullopt);
    m_textViewController->redrawLinesAtIndexes(changed, true);
    m_answerColumnController->redrawAllCells();
    if (inSlices) m_textViewController->evaluateLinesInViewFirstAgain();
}
