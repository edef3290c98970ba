/*
 * Shows the document's pages in the export sheet, laid out and drawn away from the window.
 * showPage cancels the work before it, numbers its request with a new generation, clears the pages
 * and shows the preparing notice; a background task lays out NBPrintedPages and records each sheet
 * into a QPicture, then hands the result to takePages, which keeps it only if no newer request
 * came since. Sheets draws those pictures scaled to the preview's width, only those the paint
 * event exposes.
 */
#include "NBPagePreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <atomic>

#include "NBAppResources.h"
#include "NBPrintedPages.h"
#include "NBProcessWindow.h"
#include "NSLocalizedString.h"

namespace {

// The room around and between the sheets, in the preview's pixels.
constexpr int kGap = 10;

}  // namespace

// The sheets one below the other, as wide as the preview.
class NBPagePreview::Sheets : public QWidget {
  public:
    explicit Sheets(NBPagePreview& preview) : QWidget(&preview), m_preview(preview) {}

    // The preview's pixels for a point of paper.
    qreal zoom() const {
        const qreal paper = m_preview.m_paper.fullRectPoints().width();
        // Example: a view 620 wide and paper of 595 points give (620 - 20) / 595, about 1.01
        // pixels a point; the 0.05 floor keeps a very narrow view from a zero or negative zoom.
        return paper > 0 ? std::max<qreal>(0.05, (width() - 2 * kGap) / paper) : 1;
    }
    int sheetHeight() const { return qRound(m_preview.m_paper.fullRectPoints().height() * zoom()); }
    void fit() {
        const int count = m_preview.pageCount();
        if (count > 0) {
            // Each sheet with the gap below it, plus the top gap: three sheets 842 high give 3 ×
            // 852 + 10 = 2566.
            setFixedHeight(count * (sheetHeight() + kGap) + kGap);
        } else {
            // The whole view, for the word that the pages are being made.
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
        }
        update();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        if (!m_preview.m_pages) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(
                rect().adjusted(kGap, kGap, -kGap, -kGap), Qt::AlignHCenter | Qt::AlignTop,
                m_preview.m_preparing
                    ? NBAppResources::toQString(NSLocalizedString(u"Preparing Preview..."))
                    : QString());
            return;
        }
        const std::vector<QPicture>& sheets = m_preview.m_pages->sheets;
        const qreal scale = zoom();
        const QRectF printable = m_preview.m_paper.paintRectPoints();
        const int height = sheetHeight();
        // Skips the sheets above the exposed area: sheets 842 high and an exposed top of 2000 give
        // 1990 / 852 = 2, the third sheet.
        const int first = std::max(0, (event->rect().top() - kGap) / (height + kGap));
        for (int index = first; index < static_cast<int>(sheets.size()); ++index) {
            const int top = kGap + index * (height + kGap);
            if (top > event->rect().bottom()) break;
            const QRect sheet(kGap, top, width() - 2 * kGap, height);
            painter.fillRect(sheet, Qt::white);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawRect(sheet.adjusted(0, 0, -1, -1));
            painter.save();
            painter.setClipRect(sheet);
            // Sheet corner first, then points to pixels, then the paper's margin in points, where
            // each recorded sheet's origin lies.
            painter.translate(sheet.topLeft());
            painter.scale(scale, scale);
            painter.translate(printable.topLeft());
            painter.drawPicture(0, 0, sheets[static_cast<size_t>(index)]);
            painter.restore();
        }
    }

  private:
    NBPagePreview& m_preview;
};

NBPagePreview::NBPagePreview(QWidget* parent) : QScrollArea(parent), m_sheets(new Sheets(*this)) {
    setWidget(m_sheets);
    // The widget's width follows the view's, and zoom() is taken from it; hence no horizontal
    // scroll bar.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A picture of the pages: no selection, no menu, no focus.
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
    m_sheets->fit();
}

NBPagePreview::~NBPagePreview() = default;

QByteArray NBPagePreview::firstSheet() const {
    if (!m_pages || m_pages->sheets.empty()) return {};
    return QByteArray(m_pages->sheets.front().data(),
                      static_cast<qsizetype>(m_pages->sheets.front().size()));
}

void NBPagePreview::showPreparing() {
    // The pages being made are for nobody now.
    if (m_making) *m_making = true;
    ++m_generation;
    m_pages.reset();
    m_preparing = true;
    m_sheets->fit();
}

void NBPagePreview::showPage(const QString& html, const QPageLayout& paper) {
    if (m_making) *m_making = true;
    // A flag of its own for each request; the one before stays set for the task still holding it.
    auto making = std::make_shared<NBCancellation>(false);
    m_making = making;
    const quint64 generation = ++m_generation;
    m_paper = paper;
    m_pages.reset();
    m_preparing = true;
    m_sheets->fit();
    // The completion checks this, as the preview may be gone by the time the pages are.
    QPointer<NBPagePreview> preview = this;
    const QSizeF printable = paper.paintRectPoints().size();
    auto made = std::make_shared<Pages>();
    NBRunInBackground(
        [html, printable, made, making] {
            // An empty page hands over no sheets: takePages then shows none and ends the preparing
            // notice.
            if (html.isEmpty()) return;
            // Laid out, drawn and gone on this thread, with the fonts it laid out with.
            const NBPrintedPages pages(html, printable, making.get());
            made->text = pages.text();
            made->sheets.resize(static_cast<size_t>(pages.pageCount()));
            // Once cancelled, the sheets left stay blank; that result is never shown, as the
            // generation has moved on.
            for (int index = 0; index < pages.pageCount() && !*making; ++index) {
                QPainter painter(&made->sheets[static_cast<size_t>(index)]);
                pages.drawPage(index, painter);
            }
        },
        this,
        [preview, generation, made] {
            if (preview) preview->takePages(generation, made);
        });
}

void NBPagePreview::takePages(quint64 generation, std::shared_ptr<const Pages> pages) {
    // Pages of an earlier page come late: the page asked for since is being made.
    if (generation != m_generation) return;
    m_pages = std::move(pages);
    m_preparing = false;
    m_sheets->fit();
    // New pages are shown from their first sheet.
    verticalScrollBar()->setValue(0);
    emit pagesShown();
}
