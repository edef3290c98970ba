/*
 * Sets up the colour manager at start-up and saves it at shutdown. beginLife loads the bundled
 * defaults, then lays the user's colour file over them and remembers that file if it could not be
 * read fully. It also gives every syntax identifier a colour. endLife must be called later to keep
 * the user's changes. htmlStyle maps the syntax colours onto an export style.
 */
#include "NBColorController.h"

#include <filesystem>

#include "NKFunctions.h"
#include "NKLog.h"
#include "ResourceBundle.h"

// The static list is built once, on the first call, and shared afterwards.
const std::vector<std::u16string>& NBColorController::syntaxColoringColorIdentifiers() {
    static const std::vector<std::u16string> identifiers = {
        u"NBNumbersSyntaxColor",  u"NBWordsSyntaxColor",     u"NBCommentsSyntaxColor",
        u"NBHeadingsSyntaxColor", u"NBConstantsSyntaxColor", u"NBOperatorsSyntaxColor",
        u"NBUnitsSyntaxColor",    u"NBFunctionsSyntaxColor", u"NBLabelsSyntaxColor",
        u"NBBracketsSyntaxColor"};
    return identifiers;
}

void NBColorController::beginLife() {
    std::optional<std::string> defaults;
    if (std::shared_ptr<ResourceBundle> bundle = ResourceBundle::main())
        defaults = bundle->pathForResource("Colors", "plist");
    std::optional<std::string> dataSource;
    std::string error;
    // Without an application support folder there is no data source path, so endLife later returns
    // true without writing anything.
    if (std::optional<std::string> folder = NKApplicationSupportDirectory(&error))
        dataSource = *folder + "/Colors.plist";
    else
        NKLog("Colours will not be saved: %s", error.c_str());
    beginLife(defaults, dataSource);
}

void NBColorController::beginLife(const std::optional<std::string>& defaultsPath,
                                  const std::optional<std::string>& dataSourcePath) {
    NBColorManager& colors = manager();
    if (defaultsPath) colors.loadDefaultsFromPath(*defaultsPath);
    m_dataSourcePath = dataSourcePath;
    // Reset on each call, so a second beginLife does not carry over an earlier unread path.
    m_partlyRead = NKPartlyReadFile();
    std::error_code error;
    // The error_code overload turns a filesystem failure into "no file" instead of an exception.
    // Only a file that exists but loads partly or not at all is noted.
    if (m_dataSourcePath && std::filesystem::exists(*m_dataSourcePath, error) &&
        !colors.loadColorsFromPath(*m_dataSourcePath))
        m_partlyRead.note(*m_dataSourcePath);
    // Missing identifiers get black and are marked persistent, so the next save writes them.
    for (const std::u16string& identifier : syntaxColoringColorIdentifiers())
        if (!colors.colorForIdentifier(identifier))
            colors.setColor(NSColor::blackColor(), identifier, true);
}

bool NBColorController::endLife(NSError* error) {
    if (!m_dataSourcePath) return true;
    // What could not be read is still the user's: it is kept whole beside the new file.
    return m_partlyRead.setAsideBeforeWriting(*m_dataSourcePath, error) &&
           manager().saveColorsToPath(*m_dataSourcePath, NKApplicationInfoDictionary(), error);
}

std::shared_ptr<NKLineCollectionExporterHTMLStyle> NBColorController::htmlStyle() {
    return htmlStyleForColorManager(NBColorManager::sharedInstance());
}

// A missing colour, or one without a CSS hex form, falls back to black. Eight of the ten syntax
// identifiers are mapped; headings and labels are not.
std::shared_ptr<NKLineCollectionExporterHTMLStyle> NBColorController::htmlStyleForColorManager(
    const NBColorManager& manager) {
    auto style = std::make_shared<NKLineCollectionExporterHTMLStyle>();
    const std::u16string black = *NSColor::blackColor().cssHexString();
    auto hex = [&](const char16_t* identifier) {
        std::optional<NSColor> color = manager.colorForIdentifier(identifier);
        std::optional<std::u16string> css = color ? color->cssHexString() : std::nullopt;
        return css.value_or(black);
    };
    style->setNumberColor(hex(u"NBNumbersSyntaxColor"));
    style->setOperatorColor(hex(u"NBOperatorsSyntaxColor"));
    style->setUnitColor(hex(u"NBUnitsSyntaxColor"));
    style->setFunctionColor(hex(u"NBFunctionsSyntaxColor"));
    style->setBracketColor(hex(u"NBBracketsSyntaxColor"));
    style->setVariableColor(hex(u"NBConstantsSyntaxColor"));
    style->setWordColor(hex(u"NBWordsSyntaxColor"));
    style->setInlineCommentColor(hex(u"NBCommentsSyntaxColor"));
    return style;
}
