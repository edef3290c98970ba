/*
 * Finds resource files and the application icon on disk, and converts text between std::u16string
 * and QString. Every path lookup takes the first existing regular file among ordered candidates
 * and gives none otherwise.
 */
#include "NBAppResources.h"

#include <filesystem>
#include <vector>

#include "ResourceBundle.h"

#ifndef NUMBERA_SOURCE_RESOURCES
// An empty default when the build defines no source folder.
#define NUMBERA_SOURCE_RESOURCES ""
#endif
#ifndef NUMBERA_SOURCE_DATA
#define NUMBERA_SOURCE_DATA ""
#endif

namespace fs = std::filesystem;

namespace NBAppResources {

std::optional<std::string> shippedResourcesFolder() {
    return ResourceBundle::shippedFolder(NUMBERA_SOURCE_RESOURCES);
}

std::optional<QString> pathForResource(const std::string& name, const std::string& type,
                                       const std::optional<std::string>& localization,
                                       const std::string& folder) {
    const auto bundle = ResourceBundle::main();
    if (!bundle) return std::nullopt;
    // Each part must be one non-empty path component other than "." or ".." and without "/", so a
    // lookup stays inside the bundle. Any bad part gives none.
    const auto safe = [](const std::string& component) {
        return !component.empty() && component != "." && component != ".." &&
               component.find('/') == std::string::npos;
    };
    if (!safe(name) || !safe(type) || (!folder.empty() && !safe(folder)) ||
        (localization && !safe(*localization)))
        return std::nullopt;
    const fs::path base(bundle->bundlePath());
    const std::string fileName = name + "." + type;
    std::vector<fs::path> candidates;
    // For name "Units", type "plist", localisation "de" and folder "Data", the order is
    // Data/de.lproj/Units.plist, then de.lproj/Data/Units.plist, then Data/Units.plist.
    if (localization) {
        const std::string lproj = *localization + ".lproj";
        if (!folder.empty()) candidates.push_back(base / folder / lproj / fileName);
        candidates.push_back(base / lproj / folder / fileName);
    }
    candidates.push_back(base / folder / fileName);
    for (const fs::path& candidate : candidates) {
        // The error_code overload makes an unreadable candidate count as missing instead of
        // throwing.
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return QString::fromStdString(candidate.string());
    }
    return std::nullopt;
}

QIcon applicationIcon() {
    std::vector<fs::path> candidates;
    std::error_code error;
    // For a program at /usr/bin/numbera, the installed icon is looked for under /usr/share/icons.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        candidates.push_back(program.parent_path().parent_path() /
                             "share/icons/hicolor/scalable/apps/numbera.svg");
    candidates.push_back(fs::path(NUMBERA_SOURCE_DATA) / "numbera.svg");
    QIcon fallback;
    for (const fs::path& candidate : candidates) {
        if (fs::is_regular_file(candidate, error)) {
            fallback = QIcon(QString::fromStdString(candidate.string()));
            break;
        }
    }
    // The first existing SVG is the fallback, used when the theme has no "numbera" icon.
    return QIcon::fromTheme(QStringLiteral("numbera"), fallback);
}

QString toQString(const std::u16string& text) {
    // Both types hold UTF-16 code units, so the units are copied as they are, with the size in
    // units.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string toU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

}  // namespace NBAppResources
