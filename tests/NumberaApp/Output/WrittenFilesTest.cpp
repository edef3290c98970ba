// Every kind of file the program writes, holding each awkward text (control characters, NUL,
// halves of surrogate pairs, noncharacters, the end of a CDATA section), is read back by
// another program's parser as well-formed, and by the program as it wrote it: the keystroke
// list, the document file and its draft, the window state, the exported HTML page and the
// mail's page.
#include <QDir>
#include <QFile>

#include "AppTestFixture.h"
#include "IndependentReader.h"
#include "NBExportHelper.h"
#include "NBMathKey.h"
#include "NBWindowRestoration.h"
#include "NCFile.h"
#include "NCLine.h"
#include "NCLineCollection.h"

namespace {

using IndependentReader::AwkwardText;

// What the document file keeps of a line's text: the characters XML cannot carry are dropped
// (NUL among them), a lone half of a surrogate pair becomes U+FFFD, and a line break, which no
// line holds, reads as a space.
std::u16string keptInDocument(const std::u16string& text) {
    std::u16string kept;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            kept += c;
            kept += text[++i];
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            kept += u'\uFFFD';
        } else if (c == u'\n' || c == u'\r') {
            kept += u' ';
        } else if ((c >= 0x20 || c == u'\t') && c < 0xFFFE) {
            kept += c;
        }
    }
    return kept;
}

class WrittenFiles : public AppTest, public ::testing::WithParamInterface<AwkwardText> {};

TEST_P(WrittenFiles, AreWellFormedForOtherReadersAndReadBackByTheProgram) {
    const std::u16string& text = GetParam().text;
    const std::string folder = root().toStdString();

    // The keystroke list: a Ctrl chord's characters are a control character.
    {
        const std::string path = folder + "/Mathkeys.plist";
        NBMathKeyController keys;
        keys.beginLife(path, "");
        NBKeyEvent event;
        event.modifierFlags = NBEventModifierFlagControl;
        event.characters = text;
        event.charactersIgnoringModifiers = text;
        event.keyCode = 40;
        NBMathKey key(event);
        key.setString(text);
        key.setEnabled(true);
        keys.addMathkey(key);
        ASSERT_TRUE(keys.endLife());
        const auto problem = IndependentReader::xmlProblem(path);
        EXPECT_FALSE(problem) << "Mathkeys.plist: " << *problem;
        NBMathKeyController again;
        again.beginLife(path, "");
        ASSERT_EQ(again.keystrokeReplacements().size(), 1u);
        EXPECT_TRUE(again.keystrokeReplacements()[0].event() == event);
        EXPECT_EQ(again.keystrokeReplacements()[0].string(), text);
    }

    // The document file and a draft of it.
    {
        auto lines = std::make_shared<NCLineCollection>();
        lines->addLine(NCLine::lineWithExpressionString(u"1 + 2 " + text));
        const std::string document = folder + "/Awkward.numbera";
        std::string error;
        ASSERT_TRUE(lines->archiveToPath(document, {}, &error)) << error;
        const std::string draft = folder + "/Draft.numbera";
        ASSERT_TRUE(lines->archiveSnapshot({})->writeToPath(draft));
        for (const std::string& path : {document, draft}) {
            const auto problem = IndependentReader::xmlProblem(path);
            EXPECT_FALSE(problem) << path << ": " << *problem;
            const auto read = NCLineCollection::lineCollectionFromPath(path);
            ASSERT_TRUE(read && read->countOfLines() == 1) << path;
            EXPECT_EQ(read->lineAtIndex(0)->expressionString(), keptInDocument(u"1 + 2 " + text))
                << path;
        }
    }

    // The window state.
    {
        NBWindowRestoration::Entry entry;
        entry.draftPath = root() + "/Draft.numbera";
        NSKeyedArchive state;
        state.encodeObject(text, "NBAwkward");
        entry.lineStates.push_back(state);
        ASSERT_TRUE(NBWindowRestoration::save(root(), {entry}));
        const std::string path = NBWindowRestoration::stateFilePath(root()).toStdString();
        const auto problem = IndependentReader::jsonProblem(path);
        EXPECT_FALSE(problem) << "window state: " << *problem;
        const std::vector<NBWindowRestoration::Entry> read = NBWindowRestoration::read(root());
        ASSERT_EQ(read.size(), 1u);
        const auto runs = NBWindowRestoration::lineStateRuns(read[0]);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].second, 1);
    }

    // The exported page, in UTF-16 as the file is written, and the mail's page in UTF-8.
    {
        auto lines = std::make_shared<NCLineCollection>();
        lines->addLine(NCLine::lineWithExpressionString(u"1 + 2 " + text));
        NBExportHelper helper;
        helper.setDocumentTitle(QString::fromStdU16String(text));
        const QString page = root() + "/Awkward.html";
        QString error;
        ASSERT_TRUE(helper.exportLineCollection(lines, page, NBExportFormatHTML, false, &error))
            << error.toStdString();
        auto problem = IndependentReader::htmlProblem(page.toStdString(), "utf-16");
        EXPECT_FALSE(problem) << "HTML export: " << *problem;
        const std::optional<std::u16string> mail =
            helper.exportData(lines, NBExportFormatInlinedHTML);
        ASSERT_TRUE(mail);
        const QString mailed = root() + "/Mail.html";
        QFile file(mailed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromStdU16String(*mail).toUtf8());
        file.close();
        problem = IndependentReader::htmlProblem(mailed.toStdString(), "utf-8");
        EXPECT_FALSE(problem) << "mail page: " << *problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, WrittenFiles,
                         ::testing::ValuesIn(IndependentReader::awkwardTexts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
