/*
 * Maps each archived field of the formatting options to its archive key, its archive kind and a
 * getter and setter, and builds archiving, unarchiving and key-value access on that one table.
 * Encoding walks the table in order. Decoding and setValueForKey write a field only when the
 * stored value holds the alternative its kind expects, so a missing or mistyped key leaves the
 * field as it was. The prefixed encoder caches one list of prefixed keys per prefix, in table
 * order, behind a mutex. The file also holds the factory, the field-by-field copy and the pool
 * that hands back an object equal to the values asked for.
 */
#include "NCResultFormattingOptions.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

using Options = NCResultFormattingOptions;

// Int and Int32 accept only int64_t values inside the int32_t range, Integer accepts any int64_t,
// and Object means a UTF-16 string.
enum class Kind { Bool, Int, Int32, Integer, Double, Object };

// One row per archived field: its key, its kind in the archive, and how to read and write it.
struct KeyEntry {
    const char* key;
    Kind kind;
    // The setter reads its alternative with std::get, which throws std::bad_variant_access on any
    // other alternative, so every caller checks kindMatches first.
    std::function<NSArchiveValue(const Options&)> get;
    std::function<void(Options&, const NSArchiveValue&)> set;
};

template <typename Field>
KeyEntry boolEntry(const char* key, Field field) {
    return {key, Kind::Bool, [field](const Options& o) { return NSArchiveValue(o.*field); },
            [field](Options& o, const NSArchiveValue& v) { o.*field = std::get<bool>(v); }};
}

template <typename Field>
KeyEntry integerEntry(const char* key, Kind kind, Field field) {
    // Every integer field is widened to int64_t on the way out, so the archive holds one integer
    // alternative whatever the field's own type.
    return {key, kind,
            [field](const Options& o) { return NSArchiveValue(static_cast<int64_t>(o.*field)); },
            [field](Options& o, const NSArchiveValue& v) {
                using T = std::remove_reference_t<decltype(o.*field)>;
                // T drops the reference from the lvalue o.*field, so the stored int64_t is
                // converted back to the field's own type, e.g. 16 becomes an int32_t 16 for
                // displayBase.
                o.*field = static_cast<T>(std::get<int64_t>(v));
            }};
}

template <typename Field>
KeyEntry stringEntry(const char* key, Field field) {
    return {
        key, Kind::Object, [field](const Options& o) { return NSArchiveValue(o.*field); },
        [field](Options& o, const NSArchiveValue& v) { o.*field = std::get<std::u16string>(v); }};
}

template <typename Field>
KeyEntry doubleEntry(const char* key, Field field) {
    return {key, Kind::Double, [field](const Options& o) { return NSArchiveValue(o.*field); },
            [field](Options& o, const NSArchiveValue& v) { o.*field = std::get<double>(v); }};
}

const std::vector<KeyEntry>& keyTable() {
    // Built once on first call, as a function-local static. The prefixed encoder pairs entries
    // with cached keys by position, so both depend on this order staying fixed.
    static const std::vector<KeyEntry> table = {
        boolEntry("thousandsSeparator", &Options::thousandsSeparator),
        boolEntry("trailingZeros", &Options::trailingZeros),
        integerEntry("scientificNotationMode", Kind::Int, &Options::scientificNotationMode),
        integerEntry("scientificNotationStyle", Kind::Int, &Options::scientificNotationStyle),
        integerEntry("precisionMode", Kind::Integer, &Options::m_precisionMode),
        {"decimalPlaces", Kind::Integer,
         [](const Options& o) { return NSArchiveValue(static_cast<int64_t>(o.decimalPlaces())); },
         [](Options& o, const NSArchiveValue& v) {
             // Decimal places go through the accessors: an unset value is written as 10, and
             // reading it back leaves the options with 10 set rather than unset.
             o.setDecimalPlaces(static_cast<uint64_t>(std::get<int64_t>(v)));
         }},
        integerEntry("significantDigits", Kind::Integer, &Options::m_significantDigits),
        integerEntry("thousandsGroupSize", Kind::Integer, &Options::thousandsGroupSize),
        integerEntry("scientificNotationBigThreshold", Kind::Integer,
                     &Options::scientificNotationBigThreshold),
        integerEntry("scientificNotationSmallThreshold", Kind::Integer,
                     &Options::scientificNotationSmallThreshold),
        integerEntry("scientificNotationExponentGranularity", Kind::Integer,
                     &Options::scientificNotationExponentGranularity),
        stringEntry("scientificNotationBaseString", &Options::scientificNotationBaseString),
        stringEntry("scientificNotationExponentSuffixString",
                    &Options::scientificNotationExponentSuffixString),
        boolEntry("showBasePrefix", &Options::showBasePrefix),
        integerEntry("displayFormat", Kind::Int, &Options::m_displayFormat),
        boolEntry("fallbackToDefaultDisplayFormat", &Options::fallbackToDefaultDisplayFormat),
        integerEntry("fractionStyle", Kind::Int, &Options::fractionStyle),
        stringEntry("degreesCharacter", &Options::degreesCharacter),
        stringEntry("minutesCharacter", &Options::minutesCharacter),
        stringEntry("secondsCharacter", &Options::secondsCharacter),
        integerEntry("decimalPlaceCharacter", Kind::Int32, &Options::decimalPlaceCharacter),
        integerEntry("thousandsSeparatorCharacter", Kind::Int32,
                     &Options::thousandsSeparatorCharacter),
        boolEntry("showUnit", &Options::showUnit),
        integerEntry("unitNameFormat", Kind::Integer, &Options::unitNameFormat),
        boolEntry("showPercentSign", &Options::showPercentSign),
        doubleEntry("scientificNotationBaseStringFontSizeScale",
                    &Options::scientificNotationBaseStringFontSizeScale),
        doubleEntry("scientificNotationExponentStringFontSizeScale",
                    &Options::scientificNotationExponentStringFontSizeScale),
        boolEntry("scientificNotationConvertsExponentCharactersIntoSuperscript",
                  &Options::scientificNotationConvertsExponentCharactersIntoSuperscript),
        integerEntry("displayBase", Kind::Integer, &Options::displayBase),
    };
    return table;
}

const KeyEntry* entryForKey(const std::string& key) {
    // Linear search comparing the std::string against each C string key; the first match wins, and
    // an unknown key gives null.
    for (const KeyEntry& entry : keyTable())
        if (key == entry.key) return &entry;
    return nullptr;
}

bool kindMatches(Kind kind, const NSArchiveValue& value) {
    switch (kind) {
        case Kind::Bool:
            return std::holds_alternative<bool>(value);
        case Kind::Double:
            return std::holds_alternative<double>(value);
        case Kind::Object:
            return std::holds_alternative<std::u16string>(value);
        case Kind::Int:
        case Kind::Int32:
            // Rejects out-of-range values so narrowing them into an int32_t or char16_t field is
            // never attempted, e.g. 3000000000 for displayFormat fails the check.
            return std::holds_alternative<int64_t>(value) &&
                   std::get<int64_t>(value) >= INT32_MIN && std::get<int64_t>(value) <= INT32_MAX;
        case Kind::Integer:
            return std::holds_alternative<int64_t>(value);
    }
    // Reached only for a value outside the enumerators, which the table never uses.
    return false;
}

}  // namespace

std::shared_ptr<NCResultFormattingOptions>
NCResultFormattingOptions::formattingOptionsWithDisplayFormat(NCDisplayFormat format,
                                                              NCSimpleLocale locale) {
    // Every field except the display format and the two separator characters keeps its default.
    auto options = std::make_shared<NCResultFormattingOptions>();
    options->m_displayFormat = format;
    options->decimalPlaceCharacter = locale.decimalPointChar;
    options->thousandsSeparatorCharacter = locale.groupingChar;
    return options;
}

uint64_t NCResultFormattingOptions::decimalPlaces() const {
    return isDecimalPlacesSet() ? m_decimalPlaces : 10;
}

bool NCResultFormattingOptions::isDecimalPlacesSet() const {
    return m_decimalPlaces != NBFDecimalPlacesNotDefined;
}

// One threshold serves both directions, e.g. 8 makes both the big and the small threshold 8.
void NCResultFormattingOptions::setScientificNotationSignificandThreshold(uint64_t threshold) {
    scientificNotationBigThreshold = threshold;
    scientificNotationSmallThreshold = threshold;
}

void NCResultFormattingOptions::acquireValuesFromFormattingOptions(
    const NCResultFormattingOptions* o) {
    // A null source leaves every field unchanged. copy() depends on this list alone, so a field
    // added to the class is copied only once it is named here. The list includes
    // scientificNotationSignicantDigits, which the key table leaves out.
    if (!o) return;
    thousandsSeparator = o->thousandsSeparator;
    scientificNotationMode = o->scientificNotationMode;
    scientificNotationStyle = o->scientificNotationStyle;
    scientificNotationSmallThreshold = o->scientificNotationSmallThreshold;
    scientificNotationBigThreshold = o->scientificNotationBigThreshold;
    scientificNotationSignicantDigits = o->scientificNotationSignicantDigits;
    m_precisionMode = o->m_precisionMode;
    setDecimalPlaces(o->decimalPlaces());
    m_significantDigits = o->m_significantDigits;
    showUnit = o->showUnit;
    unitNameFormat = o->unitNameFormat;
    displayBase = o->displayBase;
    showBasePrefix = o->showBasePrefix;
    trailingZeros = o->trailingZeros;
    thousandsGroupSize = o->thousandsGroupSize;
    scientificNotationExponentGranularity = o->scientificNotationExponentGranularity;
    m_displayFormat = o->m_displayFormat;
    fallbackToDefaultDisplayFormat = o->fallbackToDefaultDisplayFormat;
    fractionStyle = o->fractionStyle;
    degreesCharacter = o->degreesCharacter;
    minutesCharacter = o->minutesCharacter;
    secondsCharacter = o->secondsCharacter;
    decimalPlaceCharacter = o->decimalPlaceCharacter;
    thousandsSeparatorCharacter = o->thousandsSeparatorCharacter;
    showPercentSign = o->showPercentSign;
    scientificNotationBaseStringFontSizeScale = o->scientificNotationBaseStringFontSizeScale;
    scientificNotationExponentStringFontSizeScale =
        o->scientificNotationExponentStringFontSizeScale;
    scientificNotationConvertsExponentCharactersIntoSuperscript =
        o->scientificNotationConvertsExponentCharactersIntoSuperscript;
    scientificNotationBaseString = o->scientificNotationBaseString;
    scientificNotationExponentSuffixString = o->scientificNotationExponentSuffixString;
}

void NCResultFormattingOptions::acquireLocaleValuesFromFormattingOptions(
    const NCResultFormattingOptions* other) {
    if (!other) return;
    // Only the two separator characters are taken, so a line can adopt another's locale and keep
    // its own precision and notation.
    decimalPlaceCharacter = other->decimalPlaceCharacter;
    thousandsSeparatorCharacter = other->thousandsSeparatorCharacter;
}

std::shared_ptr<NCResultFormattingOptions> NCResultFormattingOptions::copy() const {
    auto options = std::make_shared<NCResultFormattingOptions>();
    // The copy goes through setDecimalPlaces, so when the source's decimal places are unset the
    // copy has 10 set, and the defaulted operator== then finds the two unequal.
    options->acquireValuesFromFormattingOptions(this);
    return options;
}

void NCResultFormattingOptions::encodeWithCoder(NSKeyedArchive& coder) const {
    // Writes every table entry under its bare key, in table order.
    for (const KeyEntry& entry : keyTable()) coder.setValue(entry.get(*this), entry.key);
}

void NCResultFormattingOptions::encodeWithCoder(NSKeyedArchive& coder,
                                                const std::string& keyPrefix) const {
    // The window state writes every line's options under one prefix, tens of thousands of
    // times: its keys are made once.
    static std::mutex mutex;
    // One entry per distinct prefix. Entries stay for the life of the process, and std::map never
    // moves its nodes, so the pointer taken under the lock stays valid after unlocking.
    static std::map<std::string, std::vector<std::string>> prefixedKeys;
    const std::vector<std::string>* keys = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string>& made = prefixedKeys[keyPrefix];
        // The table is never empty, so a vector is filled only on the first call for its prefix,
        // and later callers only read it.
        if (made.empty())
            for (const KeyEntry& entry : keyTable()) made.push_back(keyPrefix + entry.key);
        keys = &made;
    }
    const std::vector<KeyEntry>& table = keyTable();
    // Index i pairs each entry with the key built from it, because the cached keys were pushed in
    // table order.
    for (size_t i = 0; i < table.size(); ++i) coder.setValue(table[i].get(*this), (*keys)[i]);
}

std::shared_ptr<NCResultFormattingOptions> NCResultFormattingOptions::initWithCoder(
    const NSKeyedArchive& coder) {
    auto options = std::make_shared<NCResultFormattingOptions>();
    for (const KeyEntry& entry : keyTable()) {
        // Looks up bare keys only, so it reads what the one-argument encoder wrote, not a prefixed
        // archive.
        auto found = coder.values().find(entry.key);
        if (found != coder.values().end() && kindMatches(entry.kind, found->second))
            entry.set(*options, found->second);
    }
    return options;
}

std::optional<NSArchiveValue> NCResultFormattingOptions::valueForKey(const std::string& key) const {
    const KeyEntry* entry = entryForKey(key);
    if (!entry) return std::nullopt;
    // Gives the value as the archive would hold it, e.g. 10 for decimal places that are unset.
    return entry->get(*this);
}

bool NCResultFormattingOptions::setValueForKey(const NSArchiveValue& value,
                                               const std::string& key) {
    const KeyEntry* entry = entryForKey(key);
    // Nothing is written when the answer is false, so a rejected value leaves the options
    // unchanged.
    if (!entry || !kindMatches(entry->kind, value)) return false;
    entry->set(*this, value);
    return true;
}

std::shared_ptr<NCResultFormattingOptions> NCResultFormattingOptionsPool::optionsEqualTo(
    const NCResultFormattingOptions& options) {
    // Linear scan with the defaulted operator==. A held object is returned to every caller that
    // asks for equal values, so changing it through one line changes it for all of them.
    for (const std::shared_ptr<NCResultFormattingOptions>& held : m_options)
        if (*held == options) return held;
    auto made = std::make_shared<NCResultFormattingOptions>(options);
    // Once 16 sets are held, a new set is made and returned but not kept, e.g. the 17th distinct
    // set asked for twice gives two separate objects.
    if (m_options.size() < kCapacity) m_options.push_back(made);
    return made;
}
