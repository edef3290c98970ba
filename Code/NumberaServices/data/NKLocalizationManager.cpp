/*
 * Reads the bundle's property lists and pushes their vocabulary into the default expression
 * substituter and the word operator list. Each set call stores a path and refreshes only its own
 * part. refreshLocalization sets the line word and then re-applies every part whose path is
 * stored. A bad entry is logged as text through describe and skipped, so one bad entry does not
 * stop the rest of its file. Currency work depends on the units manager, which may be null;
 * without it, refreshCurrencyLocaleForCode only sets the formatter's locale and
 * bestCurrencyCodeForCurrentLocale answers "USD".
 */
#include "NKLocalizationManager.h"

#include "NCExpressionSubstituter.h"
#include "NCPropertyListValue.h"
#include "NCResultFormatter.h"
#include "NCUnitNameFormat.h"
#include "NCWordOperator.h"
#include "NKLocalization.h"
#include "NKTextHelpers.h"
#include "NKUnitsManager.h"
#include "NKUserLocale.h"
#include "NSLocalizedString.h"
#include "Regex.h"

namespace {

// A bad entry as text for the log; deep or long values are cut short.
std::string describe(const NCPropertyListValue* value, int depth = 0) {
    // Anything nested deeper than three levels prints as "...", so a large entry stays readable in
    // the log. Separators follow every item, the last one included.
    if (!value) return "(null)";
    if (depth > 3) return "...";
    switch (value->kind()) {
        case NCPropertyListValue::Kind::String:
            return "\"" + NKUTF8(value->string()) + "\"";
        case NCPropertyListValue::Kind::Integer:
            return std::to_string(value->integer());
        case NCPropertyListValue::Kind::Boolean:
            return value->boolean() ? "true" : "false";
        case NCPropertyListValue::Kind::Dictionary: {
            std::string text = "{";
            for (const auto& [key, item] : value->dictionary())
                text += NKUTF8(key) + " = " + describe(item.get(), depth + 1) + "; ";
            return text + "}";
        }
        case NCPropertyListValue::Kind::Array: {
            std::string text = "(";
            for (const auto& item : value->array()) text += describe(item.get(), depth + 1) + ", ";
            return text + ")";
        }
        default:
            return value->kindName();
    }
}

// A missing key and a non-string value both give none, so callers treat a wrongly typed value as
// absent.
std::optional<std::u16string> stringFor(const NCPropertyListValue& entry, const char16_t* key) {
    auto value = entry.valueForKey(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->string();
}

// A none path gives null without reading. The reason for a failed read is collected but dropped,
// so callers see only the null.
std::shared_ptr<const NCPropertyListValue> readFile(const std::optional<std::string>& path) {
    if (!path) return nullptr;
    std::string reason;
    return NCPropertyListValue::readFromFile(*path, &reason);
}

}  // namespace

NKLocalizationManager::NKLocalizationManager(std::shared_ptr<NKUnitsManager> unitsManager,
                                             std::shared_ptr<NCWordOperatorList> wordOperators)
    : m_unitsManager(std::move(unitsManager)), m_wordOperatorList(std::move(wordOperators)) {
    // No file paths are stored yet, so this sets only the line-reference word.
    refreshLocalization();
}

// Each entry lists the symbol, its singular and plural names, and the currency code used when
// neither the locale nor the asked code points elsewhere.
const std::vector<NKLocalizationManager::ClashingSymbol>& NKLocalizationManager::clashingSymbols() {
    static const std::vector<ClashingSymbol> symbols = {
        {u"$", u"Dollar", u"Dollars", u"USD"},
        {u"kr", u"Krona", u"Kronor", u"NOK"},
    };
    return symbols;
}

// Callers reject the 0 returned for an unknown name. Types 1 to 12 are the ones
// refreshPercentageOperators clears before it reloads.
int64_t NKLocalizationManager::percentageOperatorTypeForName(const std::u16string& name) {
    static const std::map<std::u16string, int64_t> types = {
        {u"AsPercent", 1},
        {u"PercentOn", 2},
        {u"PercentOf", 3},
        {u"PercentOff", 4},
        {u"AsPercentOn", 5},
        {u"AsPercentOf", 6},
        {u"AsPercentOff", 7},
        {u"AsPercentDecreaseOf", 8},
        {u"AsPercentIncreaseOf", 9},
        {u"PercentOnWhatIs", 10},
        {u"PercentOfWhatIs", 11},
        {u"PercentOffWhatIs", 12},
        {u"ReverseAsPercentOn", 13},
        {u"ReverseAsPercentOff", 14},
        {u"ReversePercentOnWhatIs", 15},
        {u"ReversePercentOfWhatIs", 16},
        {u"ReversePercentOffWhatIs", 17},
    };
    auto found = types.find(name);
    return found == types.end() ? 0 : found->second;
}

int32_t NKLocalizationManager::wordOperatorTypeForName(const std::u16string& name) {
    static const std::map<std::u16string, int32_t> types = {
        {u"Add", NCWordOperatorTypeAdd},
        {u"Subtract", NCWordOperatorTypeSubtract},
        {u"Multiply", NCWordOperatorTypeMultiply},
        {u"Divide", NCWordOperatorTypeDivide},
        {u"ReverseSubtract", NCWordOperatorTypeReverseSubtract},
        {u"ReverseDivide", NCWordOperatorTypeReverseDivide},
    };
    auto found = types.find(name);
    return found == types.end() ? 0 : found->second;
}

void NKLocalizationManager::setWordOperatorsPlistFile(const std::optional<std::string>& path) {
    // An unchanged path returns early and nothing is reread. A none path only forgets the stored
    // path; words already added stay in the list.
    if (path == m_wordOperatorsFilePath) return;
    m_wordOperatorsFilePath = path;
    if (path) refreshWordOperators();
}

void NKLocalizationManager::setPercentageOperatorsPlistFiles(
    const std::vector<std::string>& paths) {
    // Unlike the other setters, this refreshes even for an empty list. That clears types 1 to 12
    // and adds nothing back.
    if (paths == m_percentageOperatorsFilePaths) return;
    m_percentageOperatorsFilePaths = paths;
    refreshPercentageOperators();
}

void NKLocalizationManager::setUnitLocalizationPlistFile(const std::optional<std::string>& path) {
    if (path == m_unitLocalizationFilePath) return;
    m_unitLocalizationFilePath = path;
    if (path) refreshUnitLocalization();
}

void NKLocalizationManager::setPercentageOperatorsPlistFileName(
    const std::string& name, std::shared_ptr<const ResourceBundle> bundle,
    const std::optional<std::string>& localization) {
    // With language "de" and both files found, the paths are [de file, en file]. With "en", only
    // the one path is kept. If the localised lookup already returned the English file, the
    // duplicate check keeps a single entry.
    if (!bundle) bundle = ResourceBundle::main();
    std::vector<std::string> paths;
    if (bundle) {
        const std::string language =
            localization ? *localization : bundle->preferredLocalizations().front();
        if (auto path = bundle->pathForResource(name, "plist", language)) paths.push_back(*path);
        if (!NKLocalizationIsEnglish(NKUTF16(language)))
            if (auto path = bundle->pathForResource(name, "plist", std::string("en")))
                if (paths.empty() || paths.front() != *path) paths.push_back(*path);
    }
    setPercentageOperatorsPlistFiles(paths);
}

void NKLocalizationManager::refreshLocalization() {
    // The line word falls back to "line" when the localised string is empty.
    std::u16string word = NSLocalizedString(u"line");
    if (word.empty()) word = u"line";
    NCExpressionSubstituter::defaultSubstituter().setLineReferenceWordString(word);
    if (!m_percentageOperatorsFilePaths.empty()) refreshPercentageOperators();
    if (m_wordOperatorsFilePath) refreshWordOperators();
    if (m_unitLocalizationFilePath) refreshUnitLocalization();
}

void NKLocalizationManager::refreshPercentageOperators() {
    auto& substituter = NCExpressionSubstituter::defaultSubstituter();
    // The reverse phrases (13 to 17) are the core's own and stay.
    for (int64_t type = 1; type <= 12; ++type)
        substituter.removeOperatorRegexesForOperatorType(type);
    // Files are read in list order, so the localised regexes are added before the English ones. A
    // file that cannot be read, or is not an array, is skipped without a log line.
    for (const auto& path : m_percentageOperatorsFilePaths) {
        auto list = readFile(path);
        if (!list || !list->isArray()) continue;
        for (const auto& entry : list->array()) {
            if (!entry) continue;
            const auto regex = stringFor(*entry, u"regex");
            const auto typeName = stringFor(*entry, u"operatorType");
            const int64_t type = typeName ? percentageOperatorTypeForName(*typeName) : 0;
            // A kept entry needs a string "regex", a known "operatorType" and a pattern that
            // Regex::cached accepts.
            if (!regex || type == 0 || !Regex::cached(*regex)) {
                NKLogLine("Encountered an error parsing " + describe(entry.get()));
                continue;
            }
            substituter.addOperatorRegex(*regex, type);
        }
    }
}

void NKLocalizationManager::refreshWordOperators() {
    auto list = readFile(m_wordOperatorsFilePath);
    // Words from earlier reads are not removed first. Without a word operator list, nothing is
    // read at all.
    if (!list || !list->isArray() || !m_wordOperatorList) return;
    for (const auto& entry : list->array()) {
        if (!entry) continue;
        const auto word = stringFor(*entry, u"word");
        const auto typeName = stringFor(*entry, u"operatorType");
        const int32_t type = typeName ? wordOperatorTypeForName(*typeName) : 0;
        if (!word || word->empty() || type == 0) {
            NKLogLine("Encountered an error parsing " + describe(entry.get()));
            continue;
        }
        // wordOperatorOfType may give none; the entry is then dropped silently, with no log line.
        if (auto wordOperator = NCWordOperator::wordOperatorOfType(type, *word))
            m_wordOperatorList->addWordOperator(*wordOperator);
    }
}

void NKLocalizationManager::refreshUnitLocalization() {
    auto file = readFile(m_unitLocalizationFilePath);
    if (!file || !file->isDictionary()) return;
    auto operators = file->valueForKey(u"ConversionOperators");
    // A missing, non-array or empty "ConversionOperators" leaves the substituter's words and the
    // cached conversion word as they were.
    if (!operators || !operators->isArray() || operators->array().empty()) return;
    std::vector<std::u16string> words;
    for (const auto& item : operators->array())
        if (item && item->isString() && !item->string().empty()) words.push_back(item->string());
    // Only non-empty strings count. The substituter gets all of them and the first becomes the
    // conversion word: ["in", "to"] gives "in".
    if (words.empty()) return;
    NCExpressionSubstituter::defaultSubstituter().setUnitConversionOperators(words);
    m_localizedConversionOperatorString = words.front();
}

std::u16string NKLocalizationManager::localizedConversionOperatorString() {
    // Falls back to the localised "in" and caches it, so a later successful
    // refreshUnitLocalization replaces it.
    if (!m_localizedConversionOperatorString)
        m_localizedConversionOperatorString = NSLocalizedString(u"in");
    return *m_localizedConversionOperatorString;
}

std::u16string NKLocalizationManager::bestCurrencyCodeForCurrentLocale() const {
    const std::u16string code = NKUserLocale::current().currencyCode;
    // Answers "USD" when the locale has no currency code, there is no units manager, or no unit
    // has that identifier.
    if (!code.empty() && m_unitsManager && m_unitsManager->unitWithIdentifier(code)) return code;
    return u"USD";
}

void NKLocalizationManager::refreshCurrencyLocaleForCode(const std::u16string& code) {
    const NKUserLocale locale = NKUserLocale::current();
    NCResultFormatter::sharedInstance().setLocale(locale.identifier);
    if (!m_unitsManager) return;
    const auto& units = m_unitsManager->ncUnitManager();
    // For each clash the default code is chosen first. The locale's own code replaces it when the
    // locale uses this symbol and a unit with that code exists. The asked code's very short name
    // replaces both when that unit's symbol is this clash's symbol. Example: a locale with symbol
    // "kr" and code "SEK", with a unit named "SEK", picks SEK unless the asked unit's symbol is
    // also "kr".
    for (const auto& clash : clashingSymbols()) {
        std::u16string chosen = clash.defaultCode;
        if (locale.currencySymbol == clash.symbol && !locale.currencyCode.empty() &&
            units->unitWithName(locale.currencyCode))
            chosen = locale.currencyCode;
        if (auto asked = units->unitWithName(code);
            asked && asked->nameForFormat(NCUnitNameFormatSymbol) == clash.symbol) {
            if (auto askedCode = asked->nameForFormat(NCUnitNameFormatVeryShortName))
                chosen = *askedCode;
        }
        // When no unit has the chosen name, this clash's names keep their earlier defaults.
        // Otherwise the symbol and the singular and plural names are each pointed at that unit.
        if (auto unit = units->unitWithName(chosen)) {
            for (const auto* name : {&clash.symbol, &clash.singular, &clash.plural})
                if (!name->empty()) units->setDefaultUnitForClashingName(unit, *name);
        }
    }
}
