/*
 * Keeps the settings in memory as a map from slash-separated keys to variants. QSettings reads
 * that map once from an INI file; the file's own INI writer writes it back through FileWriter.
 * Each change marks the map pending, queues a single write for the next turn of the event loop and
 * signals the key. synchronize writes the whole map at once, and the destructor calls it as well.
 * Reads pass the stored variant through the type of the registered default, so a hand-edited
 * file's text still reads as a bool or a number. One mutex guards the map, the defaults and the
 * write flags.
 */
#include "QtSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <charconv>

#include "Diagnostics.h"
#include "FileWriter.h"

namespace {

QString toQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string toU16(const QString& text) {
    // The QString's UTF-16 code units are copied one for one, and the size counts units, so a
    // surrogate pair stays two units.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

// Each alternative becomes a variant type the writer knows: int64_t becomes LongLong and a list
// becomes a QStringList, so the value reads back the same way in this run.
QVariant toVariant(const SettingsValue& value) {
    struct Visitor {
        QVariant operator()(bool v) const { return QVariant(v); }
        QVariant operator()(int64_t v) const { return QVariant(static_cast<qlonglong>(v)); }
        QVariant operator()(double v) const { return QVariant(v); }
        QVariant operator()(const std::u16string& v) const { return QVariant(toQString(v)); }
        QVariant operator()(const std::vector<std::u16string>& v) const {
            QStringList list;
            for (const auto& item : v) list << toQString(item);
            return QVariant(list);
        }
    };
    return std::visit(Visitor{}, value);
}

// The stored value as INI text; a list has no single text.
std::optional<std::string> asText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return std::nullopt;
    // A bool set in this run answers the same words the writer puts out, so it reads back as it
    // would from the file.
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? "true" : "false";
    // Trimmed, so a hand-edited "42 " still reads as a number.
    return value.toString().trimmed().toStdString();
}

std::optional<bool> readBool(const std::string& text) {
    std::string word;
    // Only ASCII letters are lowered: "TRUE", "Yes" and "1" all read true, while anything else,
    // such as "on" or an empty text, reads as no bool.
    for (char c : text) word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    if (word == "true" || word == "yes" || word == "1") return true;
    if (word == "false" || word == "no" || word == "0") return false;
    return std::nullopt;
}

template <typename Number>
std::optional<Number> readNumber(const std::string& text) {
    Number number{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, number);
    // The whole text must be the number: "12px" stops at "p", short of the end, and reads as none.
    // from_chars also takes no leading "+".
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return number;
}

// Keys and values laid out as QSettings writes and reads them in an INI file.
bool isPlainKeyCharacter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

void appendHex(QByteArray& out, unsigned value, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    // Writes the lowest 4·digits bits, high digit first: 0xE9 with 2 digits gives "E9", and 0x100
    // with 4 gives "0100".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

// A name within its section: "/" becomes "\", anything but letters, digits, "_", "-" and "."
// is written as "%XX" or "%UXXXX".
void appendKey(QByteArray& out, const QString& key) {
    for (QChar character : key) {
        const char16_t c = character.unicode();
        // Slashes left in a key after its section was split off are written as "\".
        if (c == '/') {
            out += '\\';
        } else if (isPlainKeyCharacter(c)) {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            appendHex(out, c, 2);
        } else {
            out += "%U";
            appendHex(out, c, 4);
        }
    }
}

bool isHexDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One text, in quotes: a reader takes it whole, commas, semicolons and spaces included. A
// text that begins with "@" would read as a typed value: the "@" is doubled.
void appendText(QByteArray& out, QString text) {
    if (text.startsWith(u'@')) text.prepend(u'@');
    out += '"';
    // This is set after a control character went out as \x.., so a hex digit right after it is
    // escaped too: U+0001 followed by "A" gives \x01\x41, not \x01A, which would read as one
    // escape.
    bool afterHexEscape = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        const char* named = nullptr;
        switch (c) {
            case '\a':
                named = "\\a";
                break;
            case '\b':
                named = "\\b";
                break;
            case '\f':
                named = "\\f";
                break;
            case '\n':
                named = "\\n";
                break;
            case '\r':
                named = "\\r";
                break;
            case '\t':
                named = "\\t";
                break;
            case '\v':
                named = "\\v";
                break;
            case '"':
                named = "\\\"";
                break;
            case '\\':
                named = "\\\\";
                break;
            default:
                break;
        }
        if (named) {
            out += named;
            afterHexEscape = false;
        } else if (c < 0x20 || (afterHexEscape && isHexDigit(c))) {
            // A hex escape runs on over every hex digit that follows it.
            out += "\\x";
            appendHex(out, c, 2);
            afterHexEscape = true;
        } else {
            // A surrogate pair is one character of UTF-8.
            const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() &&
                              text.at(at + 1).isLowSurrogate();
            // Everything else, non-ASCII included, goes out as its UTF-8 bytes within the quotes.
            out += QStringView(text).sliced(at, pair ? 2 : 1).toUtf8();
            if (pair) ++at;
            afterHexEscape = false;
        }
    }
    out += '"';
}

void appendValue(QByteArray& out, const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            out += value.toBool() ? "true" : "false";
            return;
        case QMetaType::LongLong:
        case QMetaType::Int:
            // Int and LongLong both go out as plain decimal digits, which readNumber parses back.
            out += QByteArray::number(value.toLongLong());
            return;
        case QMetaType::Double: {
            char digits[40];
            // to_chars without a format writes the shortest digits that read back as the same
            // double: 0.1 gives "0.1" and 1e21 gives "1e+21".
            const auto written = std::to_chars(digits, digits + sizeof digits, value.toDouble());
            out += QByteArray(digits, static_cast<qsizetype>(written.ptr - digits));
            return;
        }
        case QMetaType::QStringList: {
            const QStringList list = value.toStringList();
            // An empty list reads back as no value, which answers an empty list.
            if (list.isEmpty()) out += "@Invalid()";
            for (qsizetype i = 0; i < list.size(); ++i) {
                // The items are joined by ", " and each is quoted, so a comma inside an item, as
                // in "b,c", stays part of that item.
                if (i) out += ", ";
                appendText(out, list.at(i));
            }
            return;
        }
        default:
            if (!value.isValid()) {
                out += "@Invalid()";
                return;
            }
            // Any other valid type goes out as its text, quoted and escaped.
            appendText(out, value.toString());
    }
}

// Removes the key and every key of the group of that name, as QSettings::remove does.
void removeKeyAndGroup(QMap<QString, QVariant>& values, const QString& key) {
    values.remove(key);
    const QString prefix = key + u'/';
    // The map is ordered, so every key starting with "key/" lies in one run from lowerBound.
    // Removing "Recent" removes "Recent/1" and "Recent/a/b" but leaves "RecentFiles".
    for (auto it = values.lowerBound(prefix); it != values.end() && it.key().startsWith(prefix);)
        it = values.erase(it);
}

std::vector<std::u16string> toList(const QVariant& value) {
    std::vector<std::u16string> list;
    if (value.typeId() == QMetaType::QStringList) {
        for (const QString& item : value.toStringList()) list.push_back(toU16(item));
    } else if (!value.toString().isEmpty()) {
        list.push_back(toU16(value.toString()));
    }
    return list;
}

}  // namespace

QString QtSettings::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Numbera/Numbera.conf";
}

QtSettings::QtSettings(const QString& filePath, QObject* parent)
    : QObject(parent), m_filePath(filePath) {
    // The folder is made up front so the first write finds it.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Read as QSettings reads INI files, hand-edited ones and those of earlier versions
    // included; it is never asked to write.
    const QSettings file(filePath, QSettings::IniFormat);
    // Keys from a section arrive with their group and a slash, so "size" under [Window] is kept as
    // "Window/size".
    for (const QString& key : file.allKeys()) m_values.insert(key, file.value(key));
}

// Writes only what is still pending; with no change since the last write nothing is written.
QtSettings::~QtSettings() { synchronize(); }

QString QtSettings::filePath() const { return m_filePath; }

QByteArray QtSettings::iniText(const QMap<QString, QVariant>& values) {
    // Keys without a group go in the "General" section, as QSettings puts them; the others in
    // the section of their group. The map's order keeps each group's keys together.
    QByteArray general = "[General]\n";
    QByteArray groups;
    QString section;
    // All keys starting with one "group/" form a single run in the map's order, so each section
    // header is written once.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        QByteArray& out = slash < 0 ? general : groups;
        if (slash >= 0 && it.key().left(slash) != section) {
            section = it.key().left(slash);
            out += "\n[";
            // A group named as the general section is told from it.
            if (section == QLatin1String("General")) out += '%';
            appendKey(out, section);
            out += "]\n";
        }
        // Only the part after the first slash is written under the section: "Window/Size/w" goes
        // under [Window] as Size\w.
        appendKey(out, slash < 0 ? it.key() : it.key().mid(slash + 1));
        out += '=';
        appendValue(out, it.value());
        out += '\n';
    }
    // The general section comes first and is always present, even with no keys in it.
    return general + groups;
}

void QtSettings::changed(const QString& key) {
    {
        std::lock_guard lock(m_mutex);
        // m_pending marks unsaved changes. m_writeQueued keeps a turn to one queued write, so
        // three setObject calls in a row write the file once.
        m_pending = true;
        if (!m_writeQueued) {
            m_writeQueued = true;
            // Written once the changes of this turn of the event loop are made.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    {
                        std::lock_guard lock(m_mutex);
                        // The flag is cleared before writing, so a change made during or after
                        // this write queues another.
                        m_writeQueued = false;
                    }
                    synchronize();
                },
                Qt::QueuedConnection);
        }
    }
    // The signal goes out after the lock is released, so an observer may read or set settings from
    // it without blocking on the mutex.
    emit valueChanged(key);
}

std::optional<SettingsValue> QtSettings::storedValue(
    const QString& key, const std::optional<SettingsValue>& registered) const {
    // Called with m_mutex held by objectForKey.
    const auto found = m_values.constFind(key);
    if (found == m_values.cend()) return std::nullopt;
    const QVariant& value = *found;
    if (!registered) {
        // Nothing says what the value should be: keep what the file can tell.
        if (value.typeId() == QMetaType::QStringList) return toList(value);
        if (value.typeId() == QMetaType::Bool) return value.toBool();
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return static_cast<int64_t>(value.toLongLong());
        if (value.typeId() == QMetaType::Double) return value.toDouble();
        return toU16(value.toString());
    }
    // A list default takes the stored value as a list, whatever its stored type.
    if (std::holds_alternative<std::vector<std::u16string>>(*registered)) return toList(value);
    if (std::holds_alternative<std::u16string>(*registered)) {
        // A text default never takes a list, and the caller then falls back to the default.
        if (value.typeId() == QMetaType::QStringList) return std::nullopt;
        return toU16(value.toString());
    }
    // Bools and numbers are parsed from the text, so an int64 default gets 42 both from the file's
    // "42" and from a LongLong set in this run. For a bool default "yes" reads true, and for an
    // int64 default "3.5" reads as nothing.
    const auto text = asText(value);
    if (!text) return std::nullopt;
    if (std::holds_alternative<bool>(*registered)) {
        if (auto b = readBool(*text)) return *b;
        return std::nullopt;
    }
    if (std::holds_alternative<int64_t>(*registered)) {
        if (auto i = readNumber<int64_t>(*text)) return *i;
        return std::nullopt;
    }
    // Only a double default is left here.
    if (auto d = readNumber<double>(*text)) return *d;
    return std::nullopt;
}

std::optional<SettingsValue> QtSettings::objectForKey(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    std::optional<SettingsValue> registered;
    if (auto found = m_defaults.find(key); found != m_defaults.end()) registered = found->second;
    // A stored value that does not read as the default's type falls back to the default. With
    // neither a stored value nor a default, the answer is none.
    if (auto stored = storedValue(QString::fromStdString(key), registered)) return stored;
    return registered;
}

void QtSettings::setObject(const std::string& key, SettingsValue value) {
    {
        std::lock_guard lock(m_mutex);
        // insert replaces an earlier value under the key, but keys grouped under it ("key/...")
        // stay.
        m_values.insert(QString::fromStdString(key), toVariant(value));
    }
    changed(QString::fromStdString(key));
}

void QtSettings::removeObjectForKey(const std::string& key) {
    {
        std::lock_guard lock(m_mutex);
        // Removes the key together with every key grouped under it.
        removeKeyAndGroup(m_values, QString::fromStdString(key));
    }
    changed(QString::fromStdString(key));
}

void QtSettings::registerDefaults(const std::map<std::string, SettingsValue>& defaults) {
    std::lock_guard lock(m_mutex);
    // Defaults only answer reads: each key replaces an earlier default for it, nothing is marked
    // pending, and nothing goes to the file.
    for (const auto& [key, value] : defaults) m_defaults[key] = value;
}

std::map<std::u16string, std::u16string> QtSettings::dictionaryForKey(
    const std::string& key) const {
    std::lock_guard lock(m_mutex);
    std::map<std::u16string, std::u16string> dictionary;
    const QString prefix = QString::fromStdString(key) + u'/';
    for (auto it = m_values.lowerBound(prefix);
         it != m_values.cend() && it.key().startsWith(prefix); ++it) {
        const QString entry = it.key().mid(prefix.size());
        // An entry's own group is not one of its entries.
        if (!entry.contains(u'/')) dictionary[toU16(entry)] = toU16(it.value().toString());
    }
    return dictionary;
}

void QtSettings::setDictionary(const std::string& key,
                               const std::map<std::u16string, std::u16string>& dictionary) {
    {
        std::lock_guard lock(m_mutex);
        const QString group = QString::fromStdString(key);
        // The old entries all go first, so an entry missing from the new dictionary is gone
        // afterwards.
        removeKeyAndGroup(m_values, group);
        for (const auto& [entry, value] : dictionary)
            m_values.insert(group + u'/' + toQString(entry), toQString(value));
    }
    changed(QString::fromStdString(key));
}

QMetaObject::Connection QtSettings::observe(const QString& key, QObject* context,
                                            std::function<void()> changed) {
    return connect(this, &QtSettings::valueChanged, context,
                   [key, changed = std::move(changed)](const QString& changedKey) {
                       // Only the exact key a change signals matches: an observer of "Colors" sees
                       // setDictionary("Colors"), but not setObject("Colors/red"). The connection
                       // ends with the context object.
                       if (changedKey == key) changed();
                   });
}

bool QtSettings::synchronize() {
    QByteArray text;
    {
        std::lock_guard lock(m_mutex);
        // With nothing pending, nothing is written, and the answer tells whether the last write
        // went through.
        if (!m_pending) return !m_lastWriteFailed;
        // The text is made and the pending flag cleared under the lock, so a change made while the
        // file is written sets the flag again and goes out in a later write.
        text = iniText(m_values);
        m_pending = false;
    }
    FileWriter::Error error;
    const bool written = FileWriter::write(QFile::encodeName(m_filePath).toStdString(),
                                           std::string_view(text.constData(), text.size()), &error);
    bool recovered = false;
    {
        std::lock_guard lock(m_mutex);
        // What could not be written is still to write.
        if (!written) m_pending = true;
        // writeSucceeded goes out only on the first good write after a failure, so a run of good
        // writes signals nothing.
        recovered = written && m_lastWriteFailed;
        m_lastWriteFailed = !written;
    }
    if (!written) {
        // Each failed write logs and signals again. The flag stays pending, so the next queued
        // write or the destructor tries once more.
        Diagnostics::error("Warning: the settings could not be saved to " + error.description());
        emit writeFailed(m_filePath, QString::fromStdString(error.reason));
    } else if (recovered) {
        emit writeSucceeded(m_filePath);
    }
    return written;
}
