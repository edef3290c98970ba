// The export sheet's preview: the document's pages as they print, on the paper of Page Setup,
// each sheet drawn to the preview's width, one below the other. The pages are laid out and
// drawn on a thread of their own (the same layout as printing and PDF, NBPrintedPages), so the
// sheet never waits for them: until they are there the preview shows that they are being
// made, and a page asked for meanwhile replaces the one being made. What crosses to the window
// is the drawing of each sheet, recorded: a laid-out page keeps the fonts of the thread that
// laid it out, which go with that thread.
#ifndef NUMBERA_APP_NB_PAGE_PREVIEW_H
#define NUMBERA_APP_NB_PAGE_PREVIEW_H

#include <QPageLayout>
#include <QPicture>
#include <QScrollArea>
#include <QString>
#include <memory>
#include <vector>

#include "NBProcessWindow.h"

class NBPagePreview : public QScrollArea {
    Q_OBJECT

  public:
    explicit NBPagePreview(QWidget* parent = nullptr);
    ~NBPagePreview() override;

    // Makes the pages of `html` on `paper` in the background; an empty page shows no sheet.
    void showPage(const QString& html, const QPageLayout& paper);
    // Shows that pages are being made, until showPage's are there.
    void showPreparing();
    bool isPreparing() const { return m_preparing; }
    const QPageLayout& paper() const { return m_paper; }
    int pageCount() const { return m_pages ? static_cast<int>(m_pages->sheets.size()) : 0; }
    // The text of the pages shown; empty while they are being made.
    QString text() const { return m_pages ? m_pages->text : QString(); }
    // The recorded drawing of the first sheet (its text, colours and fonts); empty while the
    // pages are being made.
    QByteArray firstSheet() const;

    // What the thread that makes the pages hands over.
    struct Pages {
        std::vector<QPicture> sheets;
        QString text;
    };

  signals:
    // The pages that were being made are shown.
    void pagesShown();

  private:
    class Sheets;
    void takePages(quint64 generation, std::shared_ptr<const Pages> pages);

    Sheets* m_sheets;
    std::shared_ptr<const Pages> m_pages;
    // Set when the pages being made are wanted no more.
    std::shared_ptr<NBCancellation> m_making;
    QPageLayout m_paper;
    quint64 m_generation = 0;
    bool m_preparing = false;
};

#endif
