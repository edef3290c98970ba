// Turns the document's HTML page into RTF: the rich-text renderer reads the page, and a small
// writer of our own (Qt writes no RTF) puts out its text with fonts, sizes, weights and
// colours, one paragraph for every line of the document, the columns of a line apart by tabs.
#ifndef NUMBERA_APP_NB_HTML_RTF_CONVERTER_H
#define NUMBERA_APP_NB_HTML_RTF_CONVERTER_H

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;

class NBHTMLRTFConverter {
  public:
    explicit NBHTMLRTFConverter(QString html) : m_html(std::move(html)) {}
    // Set on that paper: given where the paper of Page Setup cannot be read (another thread).
    NBHTMLRTFConverter(QString html, QPageLayout paper)
        : m_html(std::move(html)), m_paper(std::move(paper)) {}

    const QString& html() const { return m_html; }
    // Plain ASCII: "\", "{" and "}" escaped, every other character as "\uN?".
    QByteArray RTFData() const;

    // The types under which word processors look for RTF on the clipboard.
    static QStringList RTFTypes();
    // The page as styled text for other programs: HTML, and its RTF under each of those types.
    static void writeStyledText(QMimeData& data, const QString& html);

  private:
    QString m_html;
    std::optional<QPageLayout> m_paper;
};

#endif
