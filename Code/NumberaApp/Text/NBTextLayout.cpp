#include "NBTextLayout.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using Block = NBBlockHeightTree::Block;
using State = NBBlockHeightTree::State;

// Qt's text layout counts in 64ths of a pixel and truncates on the way in; so does this one, so
// that every block lands where Qt's own layout puts it, to the last bit.
int64_t fixed(qreal value) { return static_cast<int32_t>(value * 64); }
qreal real(int64_t value) { return static_cast<qreal>(value) / 64; }

// An edit that changes at most this many blocks lays them out at once; a larger change (a whole
// text loaded, a new width or font) leaves the rest to be measured when asked for, or between
// events.
constexpr size_t kBlocksLaidOutAtOnce = 1000;
// A block this long or longer is no usual one, and may keep its shaped text.
constexpr int kLongBlockLength = 1000;
// How long one step of the measuring between events may take.
constexpr qint64 kMeasuringStepNanoseconds = 3'000'000;
// A rectangle reaching past any text.
constexpr qreal kFar = 1e9;

// The resolution Qt's layout scales margins and line heights against.
int defaultDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 96;
}

void fillBackground(QPainter* painter, const QRectF& rect, const QBrush& brush,
                    const QPointF& origin) {
    painter->save();
    if (brush.style() < Qt::LinearGradientPattern || brush.style() > Qt::ConicalGradientPattern)
        painter->setBrushOrigin(origin);
    painter->fillRect(rect, brush);
    painter->restore();
}

}  // namespace

bool NBTextLayout::Frame::sameBoxBesideWidth(const Frame& other) const {
    return valid && other.valid && top == other.top && bottom == other.bottom &&
           left == other.left && sideMargins == other.sideMargins &&
           leftMargin == other.leftMargin && rightMargin == other.rightMargin;
}

bool NBTextLayout::Signature::operator==(const Signature& other) const {
    return font == other.font && indentWidth == other.indentWidth && dpi == other.dpi &&
           option.alignment() == other.option.alignment() &&
           option.flags() == other.option.flags() && option.wrapMode() == other.option.wrapMode() &&
           option.textDirection() == other.option.textDirection() &&
           option.tabStopDistance() == other.option.tabStopDistance() &&
           option.tabs() == other.option.tabs();
}

NBTextLayout::NBTextLayout(QTextDocument* document)
    : QAbstractTextDocumentLayout(document),
      m_measuring(SliceKind::Layout,
                  [this](const SliceDeadline& deadline) { return measureStep(deadline); }) {
    // The edit as made, before its listeners restyle other blocks within the same report.
    connect(document, &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) {
                m_reportedEdit = Edit{from, removed, added};
            });
    m_frame = frameOfDocument();
    m_signature = signatureOfDocument();
}

NBTextLayout::~NBTextLayout() = default;

namespace {
// What a block given formats of its own carries: the mark alone.
class FormatsOfItsOwn final : public QTextBlockUserData {};
}  // namespace

void NBTextLayout::noteFormatsOfItsOwn(QTextBlock block) {
    if (block.isValid() && !block.userData()) block.setUserData(new FormatsOfItsOwn);
}

void NBTextLayout::setCursorWidth(int width) { m_cursorWidth = width; }

NBTextLayout::Frame NBTextLayout::frameOfDocument() const {
    Frame frame;
    const QSizeF page = document()->pageSize();
    if (page.isNull()) return frame;
    const QTextFrameFormat format = document()->rootFrame()->frameFormat();
    const int64_t border = fixed(format.border());
    const int64_t padding = fixed(format.padding());
    const int64_t left = fixed(format.leftMargin());
    const int64_t right = fixed(format.rightMargin());
    const int64_t width = fixed(format.width().value(std::max<qreal>(0, page.width())));
    frame.valid = true;
    frame.top = fixed(format.topMargin()) + border + padding;
    frame.bottom = fixed(format.bottomMargin()) + border + padding;
    frame.left = left + border + padding;
    frame.sideMargins = 2 * (border + padding) + left + right;
    frame.contentsWidth = width - frame.sideMargins;
    frame.leftMargin = real(left);
    frame.rightMargin = real(right);
    frame.pageWidth = page.width();
    return frame;
}

NBTextLayout::Signature NBTextLayout::signatureOfDocument() const {
    Signature signature;
    signature.font = document()->defaultFont();
    signature.option = document()->defaultTextOption();
    signature.indentWidth = document()->indentWidth();
    signature.dpi = paintDevice() ? paintDevice()->logicalDpiY() : 0;
    return signature;
}

qreal NBTextLayout::marginScale() const {
    return paintDevice() ? qreal(paintDevice()->logicalDpiY()) / qreal(defaultDpi()) : 1;
}

qreal NBTextLayout::lineScale() const {
    const int dpi = paintDevice() ? paintDevice()->logicalDpiY() : 0;
    return dpi && dpi != defaultDpi() ? qreal(dpi) / qreal(defaultDpi()) : 1;
}

Block NBTextLayout::estimate() const {
    if (m_haveUsual) {
        Block usual = m_usual;
        usual.state = State::estimated;
        return usual;
    }
    // One line of the default font, with the spacing of the first block's format.
    const QTextBlockFormat format = document()->firstBlock().blockFormat();
    const QFont font = document()->defaultFont();
    const QFontMetricsF metrics(paintDevice() ? QFont(font, paintDevice()) : font);
    const qreal raw = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    Block block;
    block.lines = fixed(format.lineHeight(raw, lineScale()));
    const qreal margin = std::max(format.topMargin(), format.bottomMargin());
    block.gap = fixed(margin > 0 ? margin * marginScale() : 0);
    return block;
}

bool NBTextLayout::inStep() const {
    return m_heights.size() == static_cast<size_t>(document()->blockCount());
}

void NBTextLayout::resetAll() {
    m_frame = frameOfDocument();
    m_signature = signatureOfDocument();
    m_haveUsual = false;
    m_heights.reset(static_cast<size_t>(document()->blockCount()), estimate());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        block.clearLayout();
    if (m_frame.valid && m_heights.size() <= kBlocksLaidOutAtOnce)
        layOutRange(0, m_heights.size(), Which::lines);
    startMeasuring();
}

void NBTextLayout::relayoutAll(const Frame& frame, const Signature& signature) {
    const bool sameLook = frame.sameBoxBesideWidth(m_frame) && signature == m_signature;
    const int64_t widthChange = frame.contentsWidth - m_frame.contentsWidth;
    const bool unchanged = sameLook && widthChange == 0 && frame.pageWidth == m_frame.pageWidth;
    if (!inStep() || !sameLook) {
        resetAll();
    } else if (!unchanged) {
        m_frame = frame;
        keepHeightsForWidth(widthChange);
        if (m_heights.size() <= kBlocksLaidOutAtOnce)
            layOutRange(0, m_heights.size(), Which::estimated);
        startMeasuring();
    }
    if (!m_frame.valid) return;
    emit update(QRectF(0, 0, kFar, kFar));
    reportChanges(0);
}

void NBTextLayout::keepHeightsForWidth(int64_t widthChange) {
    // A block of one line that still fits keeps its height, whether its line is laid out or was
    // cleared by an earlier change of width; its line is placed again when it is next drawn or
    // asked about. The heights alone tell which fit: the blocks are not laid out to find out.
    m_heights.followWidth(widthChange);
    // Only blocks that were drawn or asked about hold lines.
    m_heights.forgetLaidOut([&](size_t index) {
        document()->findBlockByNumber(static_cast<int>(index)).clearLayout();
    });
}

int64_t NBTextLayout::gapBelow(const QTextBlock& block) const {
    const QTextBlock next = block.next();
    if (!next.isValid()) return 0;
    qreal margin = std::max(next.blockFormat().topMargin(), block.blockFormat().bottomMargin());
    if (margin > 0 && paintDevice()) margin *= marginScale();
    return fixed(margin);
}

Block NBTextLayout::layOutLines(const QTextBlock& block, QTextLayout* layout) const {
    Block measured;
    measured.state = State::measured;
    if (!block.isVisible()) return measured;
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    const bool rightToLeft = direction == Qt::RightToLeft;
    const QTextOption& defaults = m_signature.option;
    QTextOption option = defaults;
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = defaults.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment)) alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || m_frame.pageWidth < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool wrapsAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    int64_t extraMargin = 0;
    if (defaults.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin =
            fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    qreal indentation = format.indent();
    if (QTextObject* object = document()->objectForFormat(format))
        indentation += object->format().toListFormat().indent();
    const int64_t indent =
        qIsNull(indentation) ? 0 : fixed(indentation * marginScale() * m_signature.indentWidth);
    const int64_t leftMargin = fixed(format.leftMargin()) + (rightToLeft ? extraMargin : indent);
    const int64_t rightMargin = fixed(format.rightMargin()) + (rightToLeft ? indent : extraMargin);
    const int64_t lineLeft = m_frame.left + leftMargin;
    const int64_t lineRight = m_frame.left + m_frame.contentsWidth - rightMargin;
    const qreal scaling = lineScale();
    const int heightType = format.lineHeightType();

    // As Qt's own layout: each line as wide as the block allows (a first line less its indent),
    // a line whose one item is wider than that as wide as the item, and each line as high as
    // the block format's line height makes it.
    int64_t y = 0;
    int64_t bottom = 0;
    int64_t room = -1;
    bool firstLine = true;
    // The text the layout lays out: a block's own layout holds none of its own.
    QString text = block.text();
    if (!layout->preeditAreaText().isEmpty())
        text.insert(layout->preeditAreaPosition(), layout->preeditAreaText());
    NBTextRowWrapping rows(layout, text);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        int64_t left = lineLeft;
        int64_t right = lineRight;
        if (firstLine) {
            const int64_t textIndent = fixed(format.textIndent());
            if (rightToLeft)
                right -= textIndent;
            else
                left += textIndent;
            firstLine = false;
        }
        rows.setLineWidth(line, real(right - left));
        if (fixed(line.naturalTextWidth()) > right - left) {
            line.setLineWidth(real(right - left));
            if (fixed(line.naturalTextWidth()) > right - left) {
                if (wrapsAnywhere) {
                    option.setWrapMode(QTextOption::WrapAnywhere);
                    layout->setTextOption(option);
                }
                line.setLineWidth(std::max<qreal>(line.naturalTextWidth(), real(right - left)));
                if (wrapsAnywhere) {
                    option.setWrapMode(QTextOption::WordWrap);
                    layout->setTextOption(option);
                }
            }
        }
        const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
        const int64_t lineHeight = fixed(format.lineHeight(raw, scaling));
        const int64_t lineBottom = fixed(format.lineHeight(line.height(), scaling));
        int64_t adjustment = 0;
        if (heightType == QTextBlockFormat::FixedHeight)
            adjustment =
                fixed(line.ascent() + std::max<qreal>(line.leading(), 0)) - (lineHeight * 4) / 5;
        else if (heightType == QTextBlockFormat::MinimumHeight)
            adjustment = fixed(line.height()) - lineHeight;
        line.setPosition(QPointF(real(left - m_frame.left), real(y - adjustment)));
        bottom = y + lineBottom;
        y += lineHeight;
        measured.width =
            std::max(measured.width, fixed(line.x() + line.naturalTextWidth()) + rightMargin);
        // Measured against the row's own width: a line wider than its row was widened to its
        // text, and holds it only at that width or more.
        room = line.lineNumber() == 0 ? (right - left) - fixed(line.naturalTextWidth()) : -1;
        if (room < 0) room = -1;
    }
    layout->endLayout();
    measured.room = room;
    measured.lines = std::max(y, bottom);
    return measured;
}

bool NBTextLayout::layOutBlock(const QTextBlock& block, size_t index, bool keepLines) const {
    ++m_blocksLaidOut;
    const Block kept = m_heights.block(index);
    // Measured only, a block is laid out in a layout made for it and let go at once: every
    // block's own layout, once made, stays as long as the block (a quarter of a kilobyte each,
    // for every line of a long document). A block whose own layout holds formats or composed
    // text of its own (marked so) is measured in its own, or from its text alone when it is of
    // many colour runs; so is a block holding lines to give back, and a long line whose own
    // layout keeps its shaped text. Either way its own layout gets its lines when drawn or
    // asked about.
    std::optional<QTextLayout> made;
    QTextLayout* layout = nullptr;
    if (!keepLines && !kept.laidOut && !block.userData() && block.length() < kLongBlockLength) {
        made.emplace(block);
        made->setCacheEnabled(false);
        layout = &*made;
    } else if (!keepLines && m_textAlone.measuresFromTextAlone(block, paintDevice())) {
        const QTextCharFormat format = block.begin().fragment().charFormat();
        made.emplace(block.text(), format.font(), paintDevice());
        made->setCacheEnabled(false);
        QTextLayout* own = block.layout();
        if (own->lineCount() > 0) own->clearLayout();
        layout = &*made;
    } else {
        // A block that keeps its lines (one on screen, or just edited) keeps their shaped
        // glyphs too: Qt drops them at the end of a layout otherwise, and every paint shapes
        // the text on screen again. A change of the block's text or formats clears its
        // layout, glyphs and all.
        layout = block.layout();
        layout->setCacheEnabled(keepLines);
        layout->setPosition(QPointF(real(m_frame.left), real(blockTop(index))));
    }
    Block measured = layOutLines(block, layout);
    measured.gap = gapBelow(block);
    measured.laidOut = keepLines;
    const bool moved = kept.lines + kept.gap != measured.lines + measured.gap;
    if (moved || kept.state != State::measured || kept.width != measured.width ||
        kept.room != measured.room || kept.laidOut != measured.laidOut)
        m_heights.setBlock(index, measured);
    // A later block not measured yet is taken to be like the last one-line block without a
    // token (colours leave a line's height as it is).
    if (layout->lineCount() == 1 && block.length() < kLongBlockLength &&
        !block.text().contains(QChar::ObjectReplacementCharacter)) {
        m_usual = measured;
        m_usual.laidOut = false;
        m_haveUsual = true;
    }
    if (!keepLines) layout->clearLayout();
    return moved;
}

size_t NBTextLayout::nextToLayOut(size_t from, Which which) const {
    switch (which) {
        case Which::estimated:
            return m_heights.firstEstimated(from);
        case Which::unmeasured:
            return std::min(m_heights.firstEstimated(from), m_heights.firstStale(from));
        default:
            return from;
    }
}

size_t NBTextLayout::layOutRange(size_t from, size_t to, Which which, qint64 deadline,
                                 bool report) const {
    size_t changed = m_heights.size();
    to = std::min(to, m_heights.size());
    size_t index = nextToLayOut(from, which);
    if (index >= to) return changed;
    QElapsedTimer clock;
    if (deadline > 0) clock.start();
    QTextBlock block = document()->findBlockByNumber(static_cast<int>(index));
    // Blocks measured only for their heights give their lines back, but for those last drawn:
    // a long text holds the lines of what is on screen, and a new width has only those to
    // clear. Whoever draws or asks about a block lays it out again.
    const size_t keptFrom = m_heights.blockAt(m_paintedTop - m_frame.top);
    const size_t keptTo = m_heights.blockAt(m_paintedBottom - m_frame.top);
    while (index < to && block.isValid()) {
        const State state = m_heights.block(index).state;
        const bool due = which == Which::lines
                             ? state != State::measured || block.layout()->lineCount() == 0
                             : state == State::estimated ||
                                   (which == Which::unmeasured && state == State::stale);
        if (due) {
            const bool keep = which == Which::lines || (index >= keptFrom && index <= keptTo);
            if (layOutBlock(block, index, keep)) changed = std::min(changed, index);
            if (deadline > 0 && clock.nsecsElapsed() > deadline) break;
        } else if (which != Which::lines) {
            // Past a run of measured blocks to the next one to measure.
            index = nextToLayOut(index, which);
            if (index >= to) break;
            block = document()->findBlockByNumber(static_cast<int>(index));
            continue;
        }
        ++index;
        block = block.next();
    }
    if (report && changed < m_heights.size()) reportChanges(changed);
    return changed;
}

size_t NBTextLayout::blockHolding(int64_t y) const {
    for (;;) {
        const size_t index = m_heights.blockAt(y - m_frame.top);
        const size_t estimated = m_heights.firstEstimated();
        if (estimated > index) return index;
        layOutRange(estimated, index + 1, Which::estimated);
    }
}

void NBTextLayout::ensureBlock(const QTextBlock& block, size_t index) const {
    const size_t estimated = m_heights.firstEstimated();
    if (estimated < index) layOutRange(estimated, index, Which::estimated);
    if (m_heights.block(index).state != State::measured || block.layout()->lineCount() == 0) {
        if (layOutBlock(block, index, true)) reportChanges(index + 1);
    }
    placeLayout(block.layout(), index);
}

void NBTextLayout::placeLayout(QTextLayout* layout, size_t index) const {
    const QPointF position(real(m_frame.left), real(blockTop(index)));
    if (layout->position() != position) layout->setPosition(position);
}

void NBTextLayout::startMeasuring() const {
    if (m_frame.valid && blocksToMeasure() > 0) m_measuring.start();
}

void NBTextLayout::reportChanges(size_t changedFrom) const {
    m_pendingFrom = m_reporting.isActive() ? std::min(m_pendingFrom, changedFrom) : changedFrom;
    if (!m_reporting.isActive()) m_reporting.start(0, self());
}

bool NBTextLayout::measureStep(const SliceDeadline& deadline) {
    if (!inStep()) resetAll();
    // Blocks never measured first, from the top, then those gone stale.
    const Which which = m_heights.estimatedCount() > 0 ? Which::estimated : Which::unmeasured;
    const size_t next = nextToLayOut(0, which);
    if (!m_frame.valid || next >= m_heights.size()) return false;
    // What is left of the turn, at most a step, and at least a block.
    const qint64 step = std::clamp<qint64>(static_cast<qint64>(deadline.secondsLeft() * 1e9), 1,
                                           kMeasuringStepNanoseconds);
    layOutRange(next, m_heights.size(), which, step);
    return blocksToMeasure() > 0;
}

void NBTextLayout::reportSizeNow() const {
    if (m_drawing || !m_frame.valid) return;
    const QSizeF size = documentSize();
    if (size == m_reportedSize) return;
    m_reportedSize = size;
    emit self()->documentSizeChanged(size);
}

void NBTextLayout::reportPendingChanges() {
    if (!m_reporting.isActive() || m_drawing) return;
    m_reporting.stop();
    if (!m_frame.valid) return;
    const qreal top = real(blockTop(std::min(m_pendingFrom, m_heights.size())));
    emit update(QRectF(0, top, kFar, kFar));
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
}

void NBTextLayout::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_reporting.timerId()) {
        reportPendingChanges();
        return;
    }
    QAbstractTextDocumentLayout::timerEvent(event);
}

void NBTextLayout::restyle(size_t from, size_t to) const {
    // Measured blocks keep their heights until measured again, which seldom changes them; only
    // those holding lines are cleared, chunk by chunk, and what was on screen is laid out at
    // once, to be drawn anew.
    if (from >= to) return;
    m_heights.markStale(from, to - from);
    m_heights.forgetLaidOut(from, to - from, [&](size_t index) {
        document()->findBlockByNumber(static_cast<int>(index)).clearLayout();
    });
    if (!m_frame.valid || m_paintedBottom <= m_paintedTop) return;
    const size_t shownFrom = std::max(from, m_heights.blockAt(m_paintedTop - m_frame.top));
    const size_t shownTo = std::min(to, m_heights.blockAt(m_paintedBottom - m_frame.top) + 1);
    if (shownFrom < shownTo) layOutRange(shownFrom, shownTo, Which::lines, 0, false);
}

void NBTextLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* document = this->document();
    const size_t count = static_cast<size_t>(document->blockCount());
    // A new page width, font, text option or frame lays out everything again; so does the whole
    // text reported as changed without any removed.
    const Frame frame = frameOfDocument();
    const Signature signature = signatureOfDocument();
    const bool sameFrame =
        (!frame.valid && !m_frame.valid) ||
        (frame.sameBoxBesideWidth(m_frame) && frame.contentsWidth == m_frame.contentsWidth &&
         frame.pageWidth == m_frame.pageWidth);
    const std::optional<Edit> reported = std::exchange(m_reportedEdit, std::nullopt);
    if ((charsRemoved == 0 && charsAdded == document->characterCount() && inStep()) ||
        !(signature == m_signature) || !sameFrame) {
        relayoutAll(frame, signature);
        if (inStep()) return;
    }
    // The listeners of the edit's report may have given other blocks new formats meanwhile (the
    // lines the edit evaluated again, far above it): Qt reports all as one change, from the
    // first to the last. Only the edit's own blocks are laid out anew; the others were only
    // restyled. Laid out as changed, the blocks between would all wait to be measured, and the
    // next question about a place below them would lay them all out.
    const bool withinReport = reported && reported->from >= from &&
                              reported->from + reported->added <= from + charsAdded &&
                              reported->added - reported->removed == charsAdded - charsRemoved;
    const int editFrom = withinReport ? reported->from : from;
    const int editAdded = withinReport ? reported->added : charsAdded;
    QTextBlock firstBlock = document->findBlock(editFrom);
    if (!firstBlock.isValid()) firstBlock = document->lastBlock();
    QTextBlock lastBlock = document->findBlock(editFrom + editAdded);
    if (!lastBlock.isValid()) lastBlock = document->lastBlock();
    const int64_t first = firstBlock.blockNumber();
    const int64_t last = std::max<int64_t>(lastBlock.blockNumber(), first);
    const int64_t span = last - first + 1;
    const int64_t oldSpan =
        span - (static_cast<int64_t>(count) - static_cast<int64_t>(m_heights.size()));
    if (first < 0 || oldSpan < 0 || first + oldSpan > static_cast<int64_t>(m_heights.size())) {
        resetAll();
        if (m_frame.valid) emit update(QRectF(0, 0, kFar, kFar));
        reportChanges(0);
        return;
    }
    // The blocks of the whole report, before and after the edit's own.
    QTextBlock reportFirst = document->findBlock(from);
    if (!reportFirst.isValid()) reportFirst = firstBlock;
    QTextBlock reportLast = document->findBlock(from + charsAdded);
    if (!reportLast.isValid()) reportLast = document->lastBlock();
    const size_t restyledAbove =
        static_cast<size_t>(std::clamp<int64_t>(reportFirst.blockNumber(), 0, first));
    const size_t restyledBelow =
        static_cast<size_t>(std::max<int64_t>(reportLast.blockNumber(), last) + 1);
    const size_t start = static_cast<size_t>(first);
    const size_t end = static_cast<size_t>(last) + 1;
    const size_t above = restyledAbove > 0 ? restyledAbove - 1 : 0;
    const int64_t oldEnd = m_heights.top(start + static_cast<size_t>(oldSpan));
    const int64_t oldBottom =
        m_heights.top(restyledBelow - end + start + static_cast<size_t>(oldSpan));
    // As many blocks as came or went are added or taken away at the end of the change.
    if (span > oldSpan)
        m_heights.replace(start + static_cast<size_t>(oldSpan), 0,
                          static_cast<size_t>(span - oldSpan), estimate());
    else if (span < oldSpan)
        m_heights.replace(start + static_cast<size_t>(span), static_cast<size_t>(oldSpan - span), 0,
                          Block());
    // Many blocks reported changed with none added or taken away (new colours or tokens' new
    // texts over a long stretch) keep their heights until measured again, which seldom changes
    // them; the others keep theirs only as estimates.
    const bool restyled = span == oldSpan && static_cast<size_t>(span) > kBlocksLaidOutAtOnce;
    if (!restyled) m_heights.markEstimated(start, static_cast<size_t>(span));
    for (QTextBlock block = firstBlock; !restyled && block.isValid(); block = block.next()) {
        block.clearLayout();
        if (block == lastBlock) break;
    }
    if (!m_frame.valid) {
        if (restyled) m_heights.markStale(start, static_cast<size_t>(span));
        m_heights.markStale(restyledAbove, start - restyledAbove);
        m_heights.markStale(end, restyledBelow - end);
        return;
    }
    // The block above keeps its lines; the space below it follows the new block's top margin.
    if (start > 0) {
        const size_t before = start - 1;
        Block kept = m_heights.block(before);
        const int64_t gap = gapBelow(firstBlock.previous());
        if (kept.state != State::estimated && kept.gap != gap) {
            kept.gap = gap;
            m_heights.setBlock(before, kept);
        }
    }
    if (restyled)
        restyle(start, end);
    else if (static_cast<size_t>(span) <= kBlocksLaidOutAtOnce && !m_takingLoadedText)
        layOutRange(start, end, Which::lines, 0, false);
    restyle(restyledAbove, start);
    restyle(end, restyledBelow);
    startMeasuring();
    const int64_t newEnd = m_heights.top(static_cast<size_t>(last) + 1);
    const int64_t newBottom = m_heights.top(restyledBelow);
    const qreal top = real(blockTop(above));
    emit update(newEnd == oldEnd && newBottom == oldBottom
                    ? QRectF(0, top, kFar, real(m_frame.top + newBottom) - top)
                    : QRectF(0, top, kFar, kFar));
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
}

void NBTextLayout::resizeInlineObject(QTextInlineObject item, int position,
                                      const QTextFormat& format) {
    const QTextCharFormat charFormat = format.toCharFormat();
    QTextObjectInterface* handler = handlerForObject(charFormat.objectType());
    if (!handler) return;
    const QSizeF size = handler->intrinsicSize(document(), position, format);
    item.setWidth(size.width());
    if (charFormat.verticalAlignment() == QTextCharFormat::AlignMiddle) {
        const QFontMetrics metrics(charFormat.font());
        const qreal halfX = metrics.xHeight() / 2.;
        item.setAscent((size.height() + halfX) / 2.);
        item.setDescent((size.height() - halfX) / 2.);
    } else {
        item.setDescent(0);
        item.setAscent(size.height());
    }
}

int NBTextLayout::blockNumberAt(double y) const {
    if (!m_frame.valid || m_heights.size() == 0) return -1;
    // Between an edit's report and its layout the heights are still those from before.
    if (!inStep())
        return std::min(static_cast<int>(m_heights.blockAt(fixed(y) - m_frame.top)),
                        document()->blockCount() - 1);
    const int number = static_cast<int>(blockHolding(fixed(y)));
    reportSizeNow();
    return number;
}

void NBTextLayout::layOutAll() const {
    if (!m_frame.valid || !inStep()) return;
    layOutRange(0, m_heights.size(), Which::estimated);
}

QSizeF NBTextLayout::documentSize() const {
    if (!m_frame.valid) return QSizeF(0, 0);
    const int64_t contents = std::max(m_frame.contentsWidth, m_heights.maximumWidth());
    return QSizeF(real(contents + m_frame.sideMargins),
                  real(m_frame.top + m_heights.total() + m_frame.bottom));
}

int NBTextLayout::pageCount() const {
    const QSizeF page = document()->pageSize();
    if (page.height() <= 0) return 1;
    return static_cast<int>(std::ceil(documentSize().height() / page.height()));
}

QRectF NBTextLayout::frameBoundingRect(QTextFrame* frame) const {
    if (!m_frame.valid || frame != document()->rootFrame()) return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF NBTextLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!m_frame.valid || !block.isValid() || !block.isVisible()) return QRectF();
    const int number = block.blockNumber();
    if (number < 0 || static_cast<size_t>(number) >= m_heights.size()) return QRectF();
    // Between an edit's report and its layout (the text's handlers of the report asking):
    // the block's lines as they are, where the heights from before put it; nothing is laid
    // out until the heights follow the edit.
    if (inStep())
        ensureBlock(block, static_cast<size_t>(number));
    else if (block.layout()->lineCount() == 0)
        return QRectF();
    else
        placeLayout(block.layout(), static_cast<size_t>(number));
    const QTextLayout* layout = block.layout();
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    if (inStep()) reportSizeNow();
    return rect;
}

int NBTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const int nowhere = accuracy == Qt::ExactHit ? -1 : 0;
    if (!m_frame.valid || m_heights.size() == 0 || !inStep()) return nowhere;
    // As Qt's own layout answers: the character at the point within a line; the start of the
    // next block for a point below a block's lines; an exact hit only on a line's text.
    const qreal x = real(fixed(point.x()));
    const qreal y = real(fixed(point.y()));
    const size_t index = blockHolding(fixed(point.y()));
    const QTextBlock block = document()->findBlockByNumber(static_cast<int>(index));
    if (!block.isValid()) return nowhere;
    ensureBlock(block, index);
    const QTextLayout* layout = block.layout();
    QRectF text = layout->boundingRect();
    text.translate(layout->position());
    int position = block.position();
    bool inside = false;
    bool exact = false;
    if (y > text.bottom()) {
        position += block.length();
    } else if (y >= text.top()) {
        inside = true;
        const QPointF local = QPointF(x, y) - layout->position();
        int offset = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF lineRect = line.naturalTextRect();
            if (lineRect.top() > local.y()) {
                offset = std::min(offset, line.textStart());
            } else if (lineRect.bottom() <= local.y()) {
                offset = std::max(offset, line.textStart() + line.textLength());
            } else {
                exact = lineRect.left() <= local.x() && lineRect.right() >= local.x();
                offset = line.xToCursor(local.x(), accuracy == Qt::ExactHit
                                                       ? QTextLine::CursorOnCharacter
                                                       : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        position += offset;
    }
    if (accuracy == Qt::ExactHit && !exact) return -1;
    int last = document()->rootFrame()->lastPosition();
    if (inside) last += static_cast<int>(layout->preeditAreaText().length());
    return std::clamp(position, 0, std::max(last, 0));
}

void NBTextLayout::draw(QPainter* painter, const PaintContext& context) {
    if (!m_frame.valid || m_heights.size() == 0) return;
    const QScopedValueRollback drawing(m_drawing, true);
    if (!inStep()) resetAll();
    const QRectF& clip = context.clip;
    const QSizeF size = documentSize();
    const QRectF frameClip =
        QRectF(QPointF(0, 0), size).adjusted(m_frame.leftMargin, 0, -m_frame.rightMargin, 0);
    const QRectF lineClip = clip.isValid() ? (clip & frameClip) : frameClip;
    const qreal bottom = clip.isValid() ? clip.bottom() : kFar;
    m_paintedTop = clip.isValid() ? fixed(clip.top()) : 0;
    m_paintedBottom = fixed(std::min(bottom, size.height()));
    size_t index = clip.isValid() ? blockHolding(fixed(clip.top())) : 0;
    for (QTextBlock block = document()->findBlockByNumber(static_cast<int>(index));
         block.isValid() && index < m_heights.size(); block = block.next(), ++index) {
        if ((m_heights.block(index).state != State::measured || block.layout()->lineCount() == 0) &&
            layOutBlock(block, index, true))
            reportChanges(index + 1);
        placeLayout(block.layout(), index);
        if (block.layout()->position().y() > bottom) break;
        drawBlock(painter, context, block, lineClip);
    }
}

void NBTextLayout::drawBlock(QPainter* painter, const PaintContext& context,
                             const QTextBlock& block, const QRectF& clip) const {
    const QTextLayout* layout = block.layout();
    QRectF bounds = layout->boundingRect();
    bounds.translate(layout->position());
    if (!block.isVisible() || (context.clip.isValid() && (bounds.bottom() < context.clip.y() ||
                                                          bounds.top() > context.clip.bottom())))
        return;
    const QTextBlockFormat format = block.blockFormat();
    const QBrush background = format.background();
    if (background != Qt::NoBrush) {
        QRectF rect = bounds;
        // Without wrapping a block is only as wide as its text: its background spans the page.
        if (document()->pageSize().width() <= 0)
            rect.setRight(documentSize().width() - m_frame.rightMargin);
        fillBackground(painter, rect, background, bounds.topLeft());
    }

    QList<QTextLayout::FormatRange> selections;
    const int start = block.position();
    const int length = block.length();
    for (const Selection& range : context.selections) {
        const int from = range.cursor.selectionStart() - start;
        const int to = range.cursor.selectionEnd() - start;
        if (from < length && to > 0 && to > from) {
            QTextLayout::FormatRange selection;
            selection.start = from;
            selection.length = to - from;
            selection.format = range.format;
            selections.append(selection);
        } else if (!range.cursor.hasSelection() &&
                   range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(range.cursor.position())) {
            // A full-width selection needs no selected text: its position names the line.
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
            QTextLayout::FormatRange selection;
            selection.start = line.textStart();
            selection.length = line.textLength();
            if (selection.start + selection.length == length - 1) ++selection.length;
            selection.format = range.format;
            selections.append(selection);
        }
    }

    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    layout->draw(painter, QPointF(), selections, clip);
    const int cursor = context.cursorPosition;
    if ((cursor >= start && cursor < start + length) ||
        (cursor < -1 && !layout->preeditAreaText().isEmpty())) {
        const int inBlock =
            cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - start;
        layout->drawCursor(painter, QPointF(), inBlock, m_cursorWidth);
    }
    painter->setPen(pen);
}
