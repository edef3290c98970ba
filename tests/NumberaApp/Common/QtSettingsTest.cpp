// The settings file: values come back with their registered default's type, a hand-edited
// value of the wrong type answers the default, and every change is announced for its key.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <random>

#include "FileWriter.h"
#include "QtSettings.h"
#include "TestRandom.h"
#include "TroubledFolder.h"

namespace {

// Every test registers these defaults. Their types decide the type a stored value reads back as,
// and each is the answer when the file holds a value of another type: "Count" falls back to
// int64_t 3.
const std::map<std::string, SettingsValue> kDefaults = {
    {"Flag", true},
    {"Count", int64_t(3)},
    {"Ratio", 0.5},
    {"Name", std::u16string(u"Numbera")},
    {"Names", std::vector<std::u16string>{u"a", u"b"}},
};

TEST(QtSettings, ValuesReadBackFromTheFileHaveTheirDefaultsTypes) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/Numbera/Numbera.conf";
    {
        // The "Numbera" subfolder does not exist in the fresh temporary folder, yet synchronize is
        // expected to succeed. The name text holds commas and a non-ASCII character, and one list
        // item holds ", ", so text must not be split into a list.
        QtSettings settings(path);
        settings.registerDefaults(kDefaults);
        settings.setObject("Flag", false);
        settings.setObject("Count", int64_t(-42));
        settings.setObject("Ratio", 1.25);
        settings.setObject("Name", std::u16string(u"Zürich, 1,5 €"));
        settings.setObject("Names", std::vector<std::u16string>{u"x", u"y, z"});
        settings.setDictionary("Creator", {{u"CreatorVersion", u"2.0"}, {u"CreatorID", u"id"}});
        EXPECT_TRUE(settings.synchronize());
    }
    // A second instance has only the file to go by, so each value must survive the round trip
    // through the file and not just sit in memory.
    QtSettings reread(path);
    reread.registerDefaults(kDefaults);
    EXPECT_EQ(reread.objectForKey("Flag"), SettingsValue(false));
    EXPECT_EQ(reread.objectForKey("Count"), SettingsValue(int64_t(-42)));
    EXPECT_EQ(reread.objectForKey("Ratio"), SettingsValue(1.25));
    EXPECT_EQ(reread.objectForKey("Name"), SettingsValue(std::u16string(u"Zürich, 1,5 €")));
    EXPECT_EQ(reread.objectForKey("Names"),
              SettingsValue(std::vector<std::u16string>{u"x", u"y, z"}));
    EXPECT_EQ(reread.dictionaryForKey("Creator"),
              (std::map<std::u16string, std::u16string>{{u"CreatorVersion", u"2.0"},
                                                        {u"CreatorID", u"id"}}));
    // A key with neither a default nor a stored value answers an empty optional.
    EXPECT_FALSE(reread.objectForKey("Unknown").has_value());
}

TEST(QtSettings, AHandEditedValueOfTheWrongTypeAnswersTheDefault) {
    struct Row {
        const char* key;
        const char* fileText;
        SettingsValue expected;
    };
    // "no" and "0" read as false, but "maybe" answers the default. "1.5" is not an integer, so
    // Count answers 3. For the double key, only "half" falls back.
    const Row rows[] = {
        {"Flag", "maybe", true},         {"Flag", "no", false},        {"Flag", "0", false},
        {"Count", "twelve", int64_t(3)}, {"Count", "12", int64_t(12)}, {"Count", "1.5", int64_t(3)},
        {"Ratio", "half", 0.5},          {"Ratio", "2.5", 2.5},
    };
    for (const Row& row : rows) {
        QTemporaryDir folder;
        const QString path = folder.path() + "/Numbera.conf";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes, for example, "[General]\nCount=twelve\n": in QSettings' INI layout, [General]
        // holds the keys that are outside any group.
        file.write(QByteArray("[General]\n") + row.key + "=" + row.fileText + "\n");
        file.close();
        QtSettings settings(path);
        settings.registerDefaults(kDefaults);
        // The streamed key and text name the row that failed.
        EXPECT_EQ(settings.objectForKey(row.key), row.expected) << row.key << "=" << row.fileText;
    }
}

TEST(QtSettings, EachChangeIsAnnouncedWithItsKey) {
    QTemporaryDir folder;
    QtSettings settings(folder.path() + "/Numbera.conf");
    QSignalSpy spy(&settings, &QtSettings::valueChanged);
    settings.setObject("NBDefaultFont", std::u16string(u"Sans,18"));
    settings.removeObjectForKey("NBBaseCurrency");
    // There is one signal per change, removals included. NBBaseCurrency was never set, yet
    // removing it is still announced.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "NBDefaultFont");
    EXPECT_EQ(spy.at(1).at(0).toString(), "NBBaseCurrency");

    QObject context;
    int fontChanges = 0;
    // The observer counts only its own key. Setting the font and removing it make 2; the currency
    // change does not count.
    settings.observe("NBDefaultFont", &context, [&] { ++fontChanges; });
    settings.setObject("NBDefaultFont", std::u16string(u"Sans,19"));
    settings.setObject("NBBaseCurrency", std::u16string(u"EUR"));
    settings.removeObjectForKey("NBDefaultFont");
    EXPECT_EQ(fontChanges, 2);
}

// The file is written by our own writer in the layout QSettings reads: every text and list,
// under any key and group name, reads back as it was, however it is made (quotes, commas,
// backslashes, control characters, "@" at the start, characters beyond the BMP).
TEST(QtSettings, WhatIsWrittenReadsBackAsQSettingsReadsIt) {
    // Holds the characters the INI layout must escape or quote. Indexing up to std::size(alphabet)
    // - 1 leaves out the terminating null.
    const char16_t alphabet[] = u"aZ09 ,;=\"\\@%/\t\n\r\x01\x1f[]#éß€\u00ff\u0100";
    const uint32_t seed = test_random::seed(7319);
    std::mt19937 random(seed);
    // Makes between 0 and `most` characters. About one pick in 17 is an emoji beyond the BMP,
    // which takes two UTF-16 units.
    auto text = [&](size_t most) {
        QString made;
        const size_t length = random() % (most + 1);
        for (size_t i = 0; i < length; ++i) {
            if (random() % 17 == 0) {
                made += QString::fromUcs4(U"\U0001F600");
                continue;
            }
            made += QChar(alphabet[random() % (std::size(alphabet) - 1)]);
        }
        return made;
    };
    // Each round uses the shared seed, and the trace prints how to reproduce a failing run.
    for (int round = 0; round < test_random::rounds(20); ++round) {
        SCOPED_TRACE(test_random::reproduction(seed));
        QTemporaryDir folder;
        const QString path = folder.path() + "/Numbera.conf";
        QMap<QString, QVariant> values;
        for (int i = 0; i < 12; ++i) {
            // Keys without "/" at either end or twice in a row, as QSettings keys are.
            QString key = text(8).remove(u'/');
            // Removing "/" can leave the key empty or all spaces. Such a key becomes "k<i>".
            if (key.trimmed().isEmpty()) key = QStringLiteral("k%1").arg(i);
            // When i % 3 == 0, the key goes under a group: i = 0 and 6 give "Group0/", while i = 3
            // and 9 give "Group1/". A repeated key overwrites the earlier one in the QMap, so the
            // expected keys stay distinct.
            if (i % 3 == 0) key = QStringLiteral("Group%1/").arg(i % 2) + key;
            // When i % 4 == 1 (i = 1, 5, 9), the value is a list of 2 to 4 texts.
            if (i % 4 == 1) {
                QStringList list;
                for (size_t n = 2 + random() % 3; n > 0; --n) list << text(6);
                values.insert(key, list);
            } else {
                values.insert(key, text(20));
            }
        }
        // The project's own writer makes the file, and QSettings itself reads it back. Every
        // mismatch prints the INI text.
        const QByteArray ini = QtSettings::iniText(values);
        ASSERT_TRUE(FileWriter::write(QFile::encodeName(path).toStdString(),
                                      std::string_view(ini.constData(), ini.size())));
        const QSettings read(path, QSettings::IniFormat);
        ASSERT_EQ(read.status(), QSettings::NoError) << ini.toStdString();
        QStringList keys = read.allKeys();
        keys.sort();
        QStringList expected = values.keys();
        expected.sort();
        EXPECT_EQ(keys, expected) << ini.toStdString();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QVariant back = read.value(it.key());
            // A list is compared as a list, and anything else as a string.
            if (it.value().typeId() == QMetaType::QStringList)
                EXPECT_EQ(back.toStringList(), it.value().toStringList()) << ini.toStdString();
            else
                EXPECT_EQ(back.toString(), it.value().toString()) << ini.toStdString();
        }
    }
}

// Settings that cannot be written are told, stay pending, and are written once they can.
TEST(QtSettings, AFailedWriteIsToldAndTriedAgain) {
    QTemporaryDir scratch;
    for (WriteTrouble trouble : kWriteTroubles) {
        SCOPED_TRACE(nameOf(trouble));
        TroubledFolder folder(trouble, (scratch.path() + "/" + nameOf(trouble)).toStdString());
        const QString path = QString::fromStdString(folder.file("Numbera.conf"));
        QtSettings settings(path);
        settings.setObject("Name", std::u16string(u"first"));
        // The first write happens before the trouble is armed, so the file has known content to
        // compare with after the failure.
        ASSERT_TRUE(settings.synchronize());
        const QByteArray before = [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        QSignalSpy failed(&settings, &QtSettings::writeFailed);
        QSignalSpy recovered(&settings, &QtSettings::writeSucceeded);
        folder.arm();
        {
            // The second write happens while the folder is armed and this scope object lives.
            TroubledFolder::InThisProcess meet(folder);
            settings.setObject("Name", std::u16string(u"second"));
            EXPECT_FALSE(settings.synchronize());
        }
        // Exactly one writeFailed signal is sent, carrying the path and a non-empty message.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), path);
        EXPECT_FALSE(failed.at(0).at(1).toString().isEmpty());
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The failed write leaves the earlier file exactly as it was.
        EXPECT_EQ(kept.readAll(), before);
        folder.disarm();
        // Nothing is set again here: the pending "second" is written by this synchronize alone,
        // and writeSucceeded is sent once.
        EXPECT_TRUE(settings.synchronize());
        EXPECT_EQ(recovered.count(), 1);
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("Name").toString(), "second");
        // Neither attempt may leave temporary files behind in the folder.
        EXPECT_TRUE(folder.strayTemporaryFiles().empty());
    }
}

}  // namespace
