/*
 * Reads a document's state back as plain values for assertions: block texts and colour runs from
 * the text view, line expressions and answers through the controller. FreshDocument builds a
 * controller over a new line collection, formats each line from the defaults, and wires it to a
 * view set it owns. writeDocumentFile archives unformatted lines straight to a file without any
 * controller.
 */
#include "DocumentWindowSupport.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "NBAnswerColumnController.h"
#include "NBAppResources.h"
#include "NBDocumentController.h"
#include "NBKettraView.h"
#include "NBSyntaxHighlighter.h"
#include "NBTextView.h"
#include "NCLine.h"
#include "NCLineCollection.h"

QStringList blockTexts(const QTextEdit& textView) {
    QStringList texts;
    for (QTextBlock block = textView.document()->begin(); block.isValid(); block = block.next())
        texts << QString::fromStdU16String(NBStoredTextOfBlock(block));
    return texts;
}

// Each block becomes "text | start+length:colour:weight" per format range; a block "1+2" with one
// range over all three characters gives "1+2 | 0+3:" followed by that range's colour name and font
// weight.
std::vector<std::string> blockColours(const QTextEdit& textView) {
    std::vector<std::string> rows;
    for (QTextBlock block = textView.document()->begin(); block.isValid(); block = block.next()) {
        std::string row = block.text().toStdString() + " |";
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            row += " " + std::to_string(range.start) + "+" + std::to_string(range.length) + ":" +
                   range.format.foreground().color().name().toStdString() + ":" +
                   std::to_string(range.format.fontWeight());
        rows.push_back(row);
    }
    return rows;
}

// A line with no expression contributes an empty string, so indices stay aligned with the
// collection's lines.
QStringList lineTexts(NBDocumentController& document) {
    QStringList texts;
    for (const auto& line : document.lineCollection()->lines())
        texts << QString::fromStdU16String(line->expressionString().value_or(u""));
    return texts;
}

// Answers an empty list when no answer column or data source is attached yet.
QStringList answerTexts(NBDocumentController& document) {
    QStringList texts;
    NBAnswerColumnView* column = document.answerColumnController().answersColumn();
    if (!column || !column->dataSource()) return texts;
    const uint64_t count = column->dataSource()->numberOfRowsInAnswerColumn(*column);
    for (uint64_t row = 0; row < count; ++row)
        texts << QString::fromStdU16String(
            column->dataSource()->objectValueForRow(*column, row).string());
    return texts;
}

FreshDocument::FreshDocument(const QStringList& lines)
    : m_views(std::make_unique<NBKettraView>()), m_document(new NBDocumentController) {
    // Lines as a new document gives them: formatted from the defaults.
    auto collection = std::make_shared<NCLineCollection>();
    // Lines are added inside a batch update and the collection is handed to the controller only
    // afterwards.
    collection->beginBatchUpdate();
    for (const QString& text : lines) {
        auto line = NCLine::lineWithExpressionString(text.toStdU16String());
        m_document->lineCollectionController().formatLineFromDefaults(*line);
        collection->addLine(line);
    }
    collection->endBatchUpdate();
    m_document->lineCollectionController().setLineCollection(collection);
    m_document->setParent(m_views.get());
    m_document->windowControllerDidLoadNib(m_views->textView(), m_views->answerColumn());
}

FreshDocument::~FreshDocument() {
    // The views still point at the controller; clearing the delegate and data source first keeps
    // them from calling into it after it is deleted.
    m_views->textView()->setDelegate(nullptr);
    m_views->answerColumn()->setDataSource(nullptr);
    delete m_document;
}

// Unlike FreshDocument, lines here get no default formatting; a failed archive returns from this
// helper only.
void writeDocumentFile(const QString& path, const QStringList& lines) {
    auto collection = std::make_shared<NCLineCollection>();
    for (const QString& line : lines)
        collection->addLine(NCLine::lineWithExpressionString(line.toStdU16String()));
    std::string error;
    ASSERT_TRUE(collection->archiveToPath(path.toStdString(), {}, &error)) << error;
}
