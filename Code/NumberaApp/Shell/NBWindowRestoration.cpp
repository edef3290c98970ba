#include "NBWindowRestoration.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>
#include <numeric>

#include "Diagnostics.h"
#include "NBFileWriting.h"

namespace NBWindowRestoration {

namespace {

// A text as JSON carries it: a lone half of a surrogate pair, which UTF-8 cannot hold, becomes
// U+FFFD.
QString carried(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Values keep their kinds: {"b": true}, {"i": 3}, {"d": 0.5} or {"s": "text"}.
void putValue(QJsonObject& object, const std::string& key, const NSArchiveValue& value) {
    QJsonObject typed;
    if (const bool* b = std::get_if<bool>(&value))
        typed["b"] = *b;
    else if (const int64_t* i = std::get_if<int64_t>(&value))
        typed["i"] = QString::number(*i);
    else if (const double* d = std::get_if<double>(&value))
        typed["d"] = *d;
    else
        typed["s"] = carried(QString::fromStdU16String(std::get<std::u16string>(value)));
    object[QString::fromStdString(key)] = typed;
}

QJsonObject archiveToJson(const NSKeyedArchive& archive) {
    QJsonObject object;
    for (const auto& [key, value] : archive.values()) putValue(object, key, value);
    return object;
}

NSKeyedArchive archiveFromJson(const QJsonObject& object) {
    NSKeyedArchive archive;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject typed = it.value().toObject();
        const std::string key = it.key().toStdString();
        if (typed.contains("b") && typed["b"].isBool()) {
            archive.encodeBool(typed["b"].toBool(), key);
        } else if (typed.contains("i")) {
            bool ok = false;
            const qlonglong value = typed["i"].toString().toLongLong(&ok);
            if (ok) archive.encodeInteger(value, key);
        } else if (typed.contains("d") && typed["d"].isDouble()) {
            archive.encodeDouble(typed["d"].toDouble(), key);
        } else if (typed.contains("s") && typed["s"].isString()) {
            archive.encodeObject(typed["s"].toString().toStdU16String(), key);
        }
    }
    return archive;
}

// The lines of a document mostly share a few states: each state is kept once, as the keys in
// which it differs from the first, and the lines as runs of one state ([state, count, ...]).
// The lines of the entry as runs of one state each.
std::vector<std::pair<const NSKeyedArchive*, qint64>> runsOf(const Entry& entry) {
    std::vector<std::pair<const NSKeyedArchive*, qint64>> runs;
    for (const NSKeyedArchive& state : entry.lineStates) runs.emplace_back(&state, 1);
    for (const auto& [state, count] : entry.lineStateRuns)
        if (count > 0) runs.emplace_back(&state, count);
    return runs;
}

qint64 lineCount(const Entry& entry) {
    qint64 lines = 0;
    for (const auto& [state, count] : runsOf(entry)) lines += count;
    return lines;
}

// Orders states by their values, held where they are: a document of thousands of states is
// not copied to tell them apart.
struct ValuesLess {
    bool operator()(const NSKeyedArchive* a, const NSKeyedArchive* b) const {
        return a->values() < b->values();
    }
};

void putLineStates(QJsonObject& document, const Entry& entry) {
    std::vector<const NSKeyedArchive*> kinds;
    std::map<const NSKeyedArchive*, size_t, ValuesLess> kindOf;
    // Laid out as numbers first: a JSON array changed in place costs more than it should.
    std::vector<qint64> numbers;
    for (const auto& [state, count] : runsOf(entry)) {
        const auto [known, added] = kindOf.try_emplace(state, kinds.size());
        const auto kind = static_cast<qint64>(known->second);
        if (added) kinds.push_back(state);
        if (numbers.size() >= 2 && numbers[numbers.size() - 2] == kind) {
            numbers.back() += count;
        } else {
            numbers.push_back(kind);
            numbers.push_back(count);
        }
    }
    QJsonArray runs;
    for (qint64 number : numbers) runs.append(number);
    QJsonArray kindObjects;
    for (const NSKeyedArchive* kind : kinds) {
        QJsonObject differing;
        for (const auto& [key, value] : kind->values()) {
            const auto first = kinds.front()->values().find(key);
            if (kind == kinds.front() || first == kinds.front()->values().end() ||
                first->second != value)
                putValue(differing, key, value);
        }
        kindObjects.append(differing);
    }
    document[QStringLiteral("lineStateKinds")] = kindObjects;
    document[QStringLiteral("lineStateRuns")] = runs;
}

// The entry's line states as the document holds them: one archive per line in the layout of the
// first version, runs of lines sharing a state in today's (kept as runs: a long document's lines
// made into an archive each cost seconds to make and to free).
void readLineStates(const QJsonObject& document, qsizetype most, Entry& entry) {
    if (document.contains(QStringLiteral("lineStates"))) {
        for (const QJsonValue& state : document.value(QStringLiteral("lineStates")).toArray()) {
            if (static_cast<qsizetype>(entry.lineStates.size()) >= most) break;
            entry.lineStates.push_back(archiveFromJson(state.toObject()));
        }
        return;
    }
    std::vector<NSKeyedArchive> kinds;
    for (const QJsonValue& kind : document.value(QStringLiteral("lineStateKinds")).toArray()) {
        NSKeyedArchive archive = kinds.empty() ? NSKeyedArchive() : kinds.front();
        const NSKeyedArchive differing = archiveFromJson(kind.toObject());
        for (const auto& [key, value] : differing.values()) archive.setValue(value, key);
        kinds.push_back(std::move(archive));
    }
    std::vector<std::pair<NSKeyedArchive, qsizetype>> read;
    qint64 lines = 0;
    const QJsonArray runs = document.value(QStringLiteral("lineStateRuns")).toArray();
    for (qsizetype at = 0; at + 1 < runs.size(); at += 2) {
        const qint64 kind = runs[at].toInteger(-1), count = runs[at + 1].toInteger(0);
        // A hand-made file may name no state, or more lines than any document holds.
        if (kind < 0 || kind >= static_cast<qint64>(kinds.size()) || count <= 0) return;
        const qint64 room = most - lines;
        read.emplace_back(kinds[static_cast<size_t>(kind)], std::min(count, room));
        lines += read.back().second;
        if (count >= room) break;
    }
    entry.lineStateRuns = std::move(read);
}

QJsonObject documentObject(const Entry& entry, bool withLineStates) {
    QJsonObject document;
    document[QStringLiteral("path")] = entry.filePath;
    document[QStringLiteral("geometry")] = QString::fromLatin1(entry.geometry.toBase64());
    if (!entry.draftPath.isEmpty()) document[QStringLiteral("draft")] = entry.draftPath;
    if (withLineStates) putLineStates(document, entry);
    document[QStringLiteral("answerPaletteVisible")] = entry.answerPaletteVisible;
    if (!entry.viewInfo.values().empty())
        document[QStringLiteral("view")] = archiveToJson(entry.viewInfo);
    return document;
}

QByteArray documentText(const Entry& entry, bool withLineStates) {
    return QJsonDocument(documentObject(entry, withLineStates)).toJson(QJsonDocument::Compact);
}

}  // namespace

QByteArray stateFileText(const std::vector<Entry>& entries,
                         const std::vector<OtherWindow>& otherWindows) {
    // Each document is laid out once; the file is their list.
    std::vector<QByteArray> documents;
    qint64 size = 0;
    for (const Entry& entry : entries) {
        documents.push_back(documentText(entry, true));
        size += documents.back().size() + 1;
    }
    // What is kept is what is read back: the line states of the documents that hold the most
    // are left out (their files and drafts keep each line's formatting) until the rest fits.
    constexpr qint64 kFrame = 64;
    std::vector<qint64> lines;
    for (const Entry& entry : entries) lines.push_back(lineCount(entry));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lines[a] > lines[b]; });
    for (size_t index : order) {
        if (size + kFrame <= kMaximumStateSize) break;
        Diagnostics::error("The window state keeps no line states of " +
                           entries[index].filePath.toStdString() + ": too many to read back");
        size -= documents[index].size();
        documents[index] = documentText(entries[index], false);
        size += documents[index].size();
    }
    QJsonArray others;
    for (const OtherWindow& window : otherWindows)
        others.append(QJsonObject{
            {QStringLiteral("name"), window.name},
            {QStringLiteral("geometry"), QString::fromLatin1(window.geometry.toBase64())}});
    QByteArray text =
        "{\"version\":2,\"windows\":" + QJsonDocument(others).toJson(QJsonDocument::Compact) +
        ",\"documents\":[";
    for (size_t i = 0; i < documents.size(); ++i) {
        if (i) text += ',';
        text += documents[i];
    }
    return text + "]}";
}

std::vector<std::pair<NSKeyedArchive, qsizetype>> lineStateRuns(const Entry& entry) {
    std::vector<std::pair<NSKeyedArchive, qsizetype>> runs;
    for (const auto& [state, count] : runsOf(entry)) runs.emplace_back(*state, count);
    return runs;
}

QString stateFilePath(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/WindowState.json");
}

bool save(const QString& dataFolder, const std::vector<Entry>& entries, QString* failure,
          const std::vector<OtherWindow>& otherWindows) {
    QString reason;
    if (NBWriteFile(stateFilePath(dataFolder), stateFileText(entries, otherWindows), &reason))
        return true;
    Diagnostics::error("Could not save the window state: " + reason.toStdString());
    if (failure) *failure = reason;
    return false;
}

std::vector<Entry> read(const QString& dataFolder, std::vector<OtherWindow>* otherWindows) {
    std::vector<Entry> entries;
    QFile file(stateFilePath(dataFolder));
    if (!file.exists()) return entries;
    if (file.size() > kMaximumStateSize || !file.open(QIODevice::ReadOnly)) {
        Diagnostics::error("Could not read the window state");
        return entries;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        Diagnostics::error("Ignored an unreadable window state file");
        return entries;
    }
    for (const QJsonValue& value : json.object().value(QStringLiteral("documents")).toArray()) {
        const QJsonObject document = value.toObject();
        const QString path = document.value(QStringLiteral("path")).toString();
        QString draft = document.value(QStringLiteral("draft")).toString();
        if (!draft.isEmpty() && !QFileInfo(draft).isFile()) draft.clear();
        if (draft.isEmpty() && (path.isEmpty() || !QFileInfo(path).isFile())) continue;
        entries.push_back({path,
                           QByteArray::fromBase64(
                               document.value(QStringLiteral("geometry")).toString().toLatin1()),
                           draft});
        readLineStates(document, kMaximumLineStates, entries.back());
        entries.back().answerPaletteVisible =
            document.value(QStringLiteral("answerPaletteVisible")).toBool(false);
        entries.back().viewInfo =
            archiveFromJson(document.value(QStringLiteral("view")).toObject());
    }
    if (otherWindows)
        for (const QJsonValue& value : json.object().value(QStringLiteral("windows")).toArray()) {
            const QJsonObject window = value.toObject();
            const QString name = window.value(QStringLiteral("name")).toString();
            if (name.isEmpty()) continue;
            otherWindows->push_back(
                {name, QByteArray::fromBase64(
                           window.value(QStringLiteral("geometry")).toString().toLatin1())});
        }
    return entries;
}

}  // namespace NBWindowRestoration
