// The window state keeps what it reads back: the line states of the largest documents, in the
// few states their lines share, and never more than its reader accepts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <iterator>
#include <random>

#include "NBWindowRestoration.h"
#include "TestRandom.h"

namespace {

// A line's state as the document keeps it: an alignment and result options, the decimal
// places standing for all of them.
NSKeyedArchive lineState(int64_t places, int64_t alignment = 0, const std::u16string& base = u"E") {
    NSKeyedArchive state;
    state.encodeInt32(0, "trigonometryMode");
    state.encodeInteger(alignment, "textAlignment");
    state.encodeInteger(places, "resultFormattingOptions.decimalPlaces");
    state.encodeBool(true, "resultFormattingOptions.thousandsSeparator");
    state.encodeObject(base, "resultFormattingOptions.scientificNotationBaseString");
    state.encodeDouble(0.75, "resultFormattingOptions.scientificNotationBaseStringFontSizeScale");
    return state;
}

class WindowRestoration : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    // A document file that exists, so that its entry is read back.
    QString document(const QString& name) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    QString folder() const { return m_folder.path(); }

  private:
    QTemporaryDir m_folder;
};

// The entry's states line by line, however it holds them.
std::vector<NSKeyedArchive> statesLineByLine(const NBWindowRestoration::Entry& entry) {
    std::vector<NSKeyedArchive> states;
    for (const auto& [state, lines] : NBWindowRestoration::lineStateRuns(entry))
        states.insert(states.end(), static_cast<size_t>(lines), state);
    return states;
}

void expectSameStates(const std::vector<NSKeyedArchive>& read,
                      const std::vector<NSKeyedArchive>& written) {
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i].values() != written[i].values()) {
            ADD_FAILURE() << "line " << i << " differs";
            return;
        }
}

TEST_F(WindowRestoration, TheLineStatesOfTheLargestDocumentReadBackInLittleSpace) {
    std::vector<NSKeyedArchive> states;
    // Runs of a few states, as formatted blocks of a long document are.
    for (int64_t i = 0; i < 100000; ++i) states.push_back(lineState(i / 1000 % 4, i % 7 == 0));
    const QString path = document("long.numbera");
    const QByteArray text = NBWindowRestoration::stateFileText({{path, "geometry", {}, states}});
    EXPECT_LT(text.size(), 2 * 1024 * 1024) << "about a hundred bytes a run, not kilobytes a line";
    ASSERT_TRUE(NBWindowRestoration::save(folder(), {{path, "geometry", {}, states}}));
    const auto entries = NBWindowRestoration::read(folder());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].geometry, "geometry");
    expectSameStates(statesLineByLine(entries[0]), states);
    // Read as the runs the file holds, not made into an archive a line.
    size_t runs = 0;
    for (size_t i = 0; i < states.size(); ++i)
        if (i == 0 || states[i].values() != states[i - 1].values()) ++runs;
    EXPECT_EQ(entries[0].lineStateRuns.size(), runs);
}

// A document hands its states over as runs of lines sharing one state: the file is the one
// its states line by line give, whatever the runs (random ones, neighbours of the same state
// included).
TEST_F(WindowRestoration, RunsOfStatesWriteWhatTheirLinesWrite) {
    const QString path = document("runs.numbera");
    uint32_t seed = 54;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::pair<NSKeyedArchive, qsizetype>> runs;
        std::vector<NSKeyedArchive> states;
        for (uint32_t run = 0, count = 1 + next(30); run < count; ++run) {
            const NSKeyedArchive state = lineState(next(3), next(2));
            const qsizetype lines = next(5);  // none at all is allowed
            runs.emplace_back(state, lines);
            states.insert(states.end(), static_cast<size_t>(lines), state);
        }
        NBWindowRestoration::Entry byRuns{path, "geometry"};
        byRuns.lineStateRuns = runs;
        EXPECT_EQ(NBWindowRestoration::stateFileText({byRuns}),
                  NBWindowRestoration::stateFileText({{path, "geometry", {}, states}}));
    }
}

// Documents whose lines all differ: what does not fit what the reader accepts is left out,
// the largest document's states first, and every document still comes back.
TEST_F(WindowRestoration, WhatIsWrittenNeverExceedsWhatIsRead) {
    std::vector<NBWindowRestoration::Entry> entries;
    // Each line's state differs from the first in a long text: together well over what the
    // reader accepts.
    const std::u16string longText(2000, u'x');
    for (int document = 0; document < 4; ++document) {
        std::vector<NSKeyedArchive> states;
        const int64_t lines = 5000 - document * 100;
        for (int64_t i = 0; i < lines; ++i)
            states.push_back(lineState(i, i + document, longText + char16_t(u'0' + i % 10)));
        entries.push_back({this->document(QStringLiteral("d%1.numbera").arg(document)),
                           "g" + QByteArray::number(document),
                           {},
                           std::move(states)});
    }
    const QByteArray text = NBWindowRestoration::stateFileText(entries);
    EXPECT_LE(text.size(), NBWindowRestoration::kMaximumStateSize);
    ASSERT_TRUE(NBWindowRestoration::save(folder(), entries));
    const auto read = NBWindowRestoration::read(folder());
    ASSERT_EQ(read.size(), entries.size());
    size_t kept = 0;
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].filePath, entries[i].filePath);
        EXPECT_EQ(read[i].geometry, entries[i].geometry);
        if (statesLineByLine(read[i]).empty()) continue;
        ++kept;
        expectSameStates(statesLineByLine(read[i]), entries[i].lineStates);
        // Only smaller documents than any left out keep theirs.
        for (size_t j = 0; j < read.size(); ++j) {
            if (statesLineByLine(read[j]).empty()) {
                EXPECT_LT(entries[i].lineStates.size(), entries[j].lineStates.size());
            }
        }
    }
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, entries.size());
}

// The layout of earlier versions, one archive per line, still restores.
TEST_F(WindowRestoration, TheFirstLayoutStillReads) {
    const QString path = document("old.numbera");
    QFile file(NBWindowRestoration::stateFilePath(folder()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(
                   R"({"version": 1, "documents": [{"path": "%1", "geometry": "",
                       "lineStates": [{"textAlignment": {"i": "2"}},
                                      {"trigonometryMode": {"i": "1"}}],
                       "answerPaletteVisible": true}]})")
                   .arg(path)
                   .toUtf8());
    file.close();
    const auto entries = NBWindowRestoration::read(folder());
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].lineStates.size(), 2u);
    EXPECT_EQ(entries[0].lineStates[0].decodeInteger("textAlignment"), 2);
    EXPECT_EQ(entries[0].lineStates[1].decodeInt32("trigonometryMode"), 1);
    EXPECT_TRUE(entries[0].answerPaletteVisible);
}

// A hand-made file that names a state it does not hold, or more lines than any document has,
// restores the document without line states, or with no more than a document holds.
TEST_F(WindowRestoration, RunsOfStatesThatCannotBeAreNotTaken) {
    const QString path = document("odd.numbera");
    for (const char* runs : {"[5, 3]", "[0, -2]", "[0, 99999999999]"}) {
        SCOPED_TRACE(runs);
        QFile file(NBWindowRestoration::stateFilePath(folder()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"version": 2, "documents": [{"path": "%1",
                       "lineStateKinds": [{"textAlignment": {"i": "1"}}],
                       "lineStateRuns": %2}]})")
                       .arg(path, QString::fromLatin1(runs))
                       .toUtf8());
        file.close();
        const auto entries = NBWindowRestoration::read(folder());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_LE(statesLineByLine(entries[0]).size(),
                  static_cast<size_t>(NBWindowRestoration::kMaximumLineStates));
    }
}

// A value as the file writes it: {"b": true}, {"i": "3"}, {"d": 0.5} or {"s": "text"}.
QJsonObject typedValue(const NSArchiveValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return {{"b", *b}};
    if (const int64_t* i = std::get_if<int64_t>(&value)) return {{"i", QString::number(*i)}};
    if (const double* d = std::get_if<double>(&value)) return {{"d", *d}};
    return {{"s", QString::fromStdU16String(std::get<std::u16string>(value))}};
}

// Many states, most of them the line's own, as a document whose every line has a format of
// its own hands them over: the file holds each state once, as the keys in which it differs
// from the first state, in the order the lines first hold them, and the lines as runs of one
// state, as worked out here state by state.
TEST_F(WindowRestoration, ManyStatesAreEachKeptOnceAsTheirDifferencesFromTheFirst) {
    const QString path = document("many.numbera");
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, rounds = test_random::rounds(20); round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        NBWindowRestoration::Entry entry{path, "geometry"};
        for (int run = 0, count = 1 + static_cast<int>(random() % 400); run < count; ++run) {
            NSKeyedArchive state = lineState(random() % 3 ? run : random() % 4, random() % 2,
                                             random() % 4 ? u"E" : u"×10");
            if (random() % 6 == 0) state.encodeBool(true, "extra");
            entry.lineStateRuns.emplace_back(std::move(state), random() % 4);
        }
        std::vector<const NSKeyedArchive*> kinds;
        QJsonArray expectedRuns;
        for (const auto& [state, lines] : entry.lineStateRuns) {
            if (lines == 0) continue;
            size_t kind = 0;
            while (kind < kinds.size() && kinds[kind]->values() != state.values()) ++kind;
            if (kind == kinds.size()) kinds.push_back(&state);
            const qsizetype last = expectedRuns.size();
            if (last >= 2 && expectedRuns[last - 2].toInteger() == static_cast<qint64>(kind)) {
                expectedRuns[last - 1] = expectedRuns[last - 1].toInteger() + lines;
            } else {
                expectedRuns.append(static_cast<qint64>(kind));
                expectedRuns.append(static_cast<qint64>(lines));
            }
        }
        // The first state whole; each other one, the pairs of key and value the first lacks.
        QJsonArray expectedKinds;
        for (const NSKeyedArchive* kind : kinds) {
            std::vector<std::pair<std::string, NSArchiveValue>> differing;
            if (kind == kinds.front())
                differing.assign(kind->values().begin(), kind->values().end());
            else
                std::set_difference(kind->values().begin(), kind->values().end(),
                                    kinds.front()->values().begin(), kinds.front()->values().end(),
                                    std::back_inserter(differing));
            QJsonObject object;
            for (const auto& [key, value] : differing)
                object[QString::fromStdString(key)] = typedValue(value);
            expectedKinds.append(object);
        }
        const QJsonObject written =
            QJsonDocument::fromJson(NBWindowRestoration::stateFileText({entry}))
                .object()["documents"]
                .toArray()
                .first()
                .toObject();
        EXPECT_EQ(written["lineStateKinds"].toArray(), expectedKinds);
        EXPECT_EQ(written["lineStateRuns"].toArray(), expectedRuns);
    }
}

}  // namespace
