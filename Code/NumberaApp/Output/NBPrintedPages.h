// The document's HTML page on paper: laid out once as one tall page of the rich-text renderer
// at the paper's width (wider pages are scaled down to it), then cut into sheets between the
// rows of its tables, so that no row (line number, expression or answer) and no line of text
// is ever split across two sheets. A row taller than a sheet is cut between its lines.
#ifndef NUMBERA_APP_NB_PRINTED_PAGES_H
#define NUMBERA_APP_NB_PRINTED_PAGES_H

#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <vector>

#include "NBProcessWindow.h"

class QPainter;
class QPagedPaintDevice;
class QTextTable;

class NBPrintedPages {
  public:
    // The page laid out for a printable area of `paper`, in points (NBPageColumns). Work
    // that is cancelled meanwhile leaves no pages.
    NBPrintedPages(const QString& html, const QSizeF& paper,
                   const NBCancellation* cancelled = nullptr);

    int pageCount() const { return static_cast<int>(m_breaks.size()) - 1; }
    // Where each sheet begins on the tall page, in its pixels; the last entry is the page's
    // end.
    const std::vector<qreal>& breaks() const { return m_breaks; }
    // Points of paper for a pixel of the page: 1, or less for a page wider than the paper.
    qreal scale() const { return m_scale; }
    const QTextDocument& page() const { return m_page; }

    // Paints sheet `index` with the painter's origin at the printable area's top left, one unit
    // a point.
    void drawPage(int index, QPainter& painter) const;
    // Every sheet the device is asked for (its page ranges, order and copies), one device page
    // each; false when the device could not be painted on, or the work was cancelled (a
    // printer's job is then aborted).
    bool print(QPagedPaintDevice& device, const NBCancellation* cancelled = nullptr) const;
    // The text of the pages, as a reader of them gets it.
    QString text() const { return m_page.toPlainText(); }

    // The tops of the sheets of a laid-out page, `height` pixels each at most, with its end
    // last: each cut lies above any table row it would split, or else between two lines.
    static std::vector<qreal> pageBreaks(const QTextDocument& page, qreal height);
    // The tables of the page and the tables within them, outermost first.
    static std::vector<QTextTable*> tablesOf(const QTextDocument& page);

  private:
    QTextDocument m_page;
    qreal m_scale = 1;
    std::vector<qreal> m_breaks;
    // For each sheet, the numbers of the blocks that run on into it from the sheet before.
    std::vector<std::vector<int>> m_runningOn;
};

#endif
