// The program has one version, the project's: the About window shows it, the data files record
// it, and the package's changelog and the software centres' description carry the same one.
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTextStream>

#include "AppTestFixture.h"
#include "NBAppController.h"
#include "NBGlobalActionController.h"
#include "NKFunctions.h"

namespace {

class Version : public AppTest {};

QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// "numbera (0.6.0) unstable; …": the version of the changelog's newest entry.
QString changelogVersion() {
    const QString text = readAll(QStringLiteral(NUMBERA_SOURCE_DIR_DEFAULT "/debian/changelog"));
    const auto match = QRegularExpression(QStringLiteral("^numbera \\(([^)]+)\\)")).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The newest release the installed AppStream description names (the first one listed).
QString metainfoVersion() {
    const QString text = readAll(QStringLiteral(NUMBERA_METAINFO_FILE));
    const auto match =
        QRegularExpression(QStringLiteral("<release\\s+version=\"([^\"]+)\"")).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

TEST_F(Version, ThePackageAndTheSoftwareCentresCarryTheProjectsVersion) {
    const QString project = QStringLiteral(NUMBERA_PROJECT_VERSION);
    ASSERT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(project).hasMatch())
        << project.toStdString();
    EXPECT_EQ(changelogVersion(), project) << "debian/changelog's newest entry";
    EXPECT_EQ(metainfoVersion(), project) << NUMBERA_METAINFO_FILE;
}

TEST_F(Version, TheAboutWindowAndTheDataFilesShowTheProjectsVersion) {
    NBAppController& app = launch();
    const auto identity = NKApplicationInfoDictionary();
    EXPECT_EQ(identity.at(u"CreatorVersion"),
              QStringLiteral(NUMBERA_PROJECT_VERSION).toStdU16String());
    app.globalActions().showAboutPanel();
    ASSERT_NE(app.globalActions().aboutPanel(), nullptr);
    const auto* label = app.globalActions().aboutPanel()->findChild<QLabel*>("aboutVersion");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral(NUMBERA_PROJECT_VERSION " (Build ")))
        << label->text().toStdString();
}

}  // namespace
