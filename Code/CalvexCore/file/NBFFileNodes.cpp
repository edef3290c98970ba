/*
 * Flat accessor functions over three record types: file info, settings, and a vector of line
 * records, each created and freed in pairs. Every setter ignores a null node, and every getter
 * returns a fixed fallback for one. On the lines node, a setter at any index first grows the
 * vector so that index exists, while getters never grow it and return null past the end. The two
 * global key strings must be set through the backwards-compatibility functions before the _0_5
 * setters use them.
 */
#include "NBFFile.h"

// Dictionary keys that the _0_5 line setters write under; changed only by the
// backwards-compatibility setters further down.
std::string kFormattingAttributesDecimalPlacesKey;
std::string kFormattingAttributesTrigonometryModeKey;

NBFFileInfoNodeRef NBFFileInfoNodeCreate() { return new NBFFileInfoNode(); }
void NBFFileInfoNodeFree(NBFFileInfoNodeRef node) { delete node; }

void NBFFileInfoNodeSetVersion(NBFFileInfoNodeRef node, double version) {
    if (node) node->version = version;
}

// A null node reads as version 0.
double NBFFileInfoNodeGetVersion(NBFFileInfoNodeRef node) { return node ? node->version : 0; }

void NBFFileInfoNodeSetIsEvaluationTest(NBFFileInfoNodeRef node, bool flag) {
    // The bool is stored as exactly 1 or 0.
    if (node) node->isEvaluationTest = flag ? 1 : 0;
}

bool NBFFileInfoNodeIsEvaluationTest(NBFFileInfoNodeRef node) {
    return node && node->isEvaluationTest;
}

NBFFileSettingsNodeRef NBFFileSettingsNodeCreate() { return new NBFFileSettingsNode(); }
void NBFFileSettingsNodeFree(NBFFileSettingsNodeRef node) { delete node; }

void NBFFileSettingsNodeSetTrigonometryMode(NBFFileSettingsNodeRef node, uint32_t mode) {
    if (node) node->trigonometryMode = mode;
}

uint32_t NBFFileSettingsNodeGetTrigonometryMode(NBFFileSettingsNodeRef node) {
    // A null node reads as mode 1 rather than 0.
    return node ? node->trigonometryMode : 1;
}

void NBFFileSettingsNodeSetDecimalPlaces(NBFFileSettingsNodeRef node, uint32_t places) {
    if (node) node->decimalPlaces = places;
}

uint32_t NBFFileSettingsNodeGetDecimalPlaces(NBFFileSettingsNodeRef node) {
    // A null node reads as 65535 places.
    return node ? node->decimalPlaces : 65535;
}

void NBFFileSettingsNodeSetDecimalPointChar(NBFFileSettingsNodeRef node, NBFChar character) {
    if (node) node->decimalPointChar = character;
}

NBFChar NBFFileSettingsNodeGetDecimalPointChar(NBFFileSettingsNodeRef node) {
    return node ? node->decimalPointChar : 0;
}

void NBFFileSettingsNodeSetThousandsSeparatorChar(NBFFileSettingsNodeRef node, NBFChar character) {
    if (node) node->thousandsSeparatorChar = character;
}

NBFChar NBFFileSettingsNodeGetThousandsSeparatorChar(NBFFileSettingsNodeRef node) {
    return node ? node->thousandsSeparatorChar : 0;
}

void NBFFileSettingsNodeSetMisclaneousDictionary(NBFFileSettingsNodeRef node,
                                                 std::optional<NBFFileDictionary> dictionary) {
    if (node) node->misc = std::move(dictionary);
}

const NBFFileDictionary* NBFFileSettingsNodeGetMisclaneousDictionary(NBFFileSettingsNodeRef node) {
    // Null when the node is missing or holds no dictionary; otherwise points into the node, so it
    // lives only until the dictionary is replaced or the node is freed.
    return node && node->misc ? &*node->misc : nullptr;
}

NBFFileLinesNodeRef NBFFileLinesNodeCreate() { return new NBFFileLinesNode(); }
void NBFFileLinesNodeFree(NBFFileLinesNodeRef node) { delete node; }

uint32_t NBFFileLinesNodeGetCount(NBFFileLinesNodeRef node) {
    return node ? static_cast<uint32_t>(node->lines.size()) : 0;
}

namespace {

// Makes the slot exist before a write, e.g. with 2 records and index 5 it resizes to 6, leaving
// records 2 to 4 default. Widening to 64 bits keeps index UINT32_MAX from wrapping to a size of 0.
LineRecord* recordAt(NBFFileLinesNodeRef node, uint32_t index) {
    if (!node) return nullptr;
    if (index >= node->lines.size()) node->lines.resize(uint64_t{index} + 1);
    return &node->lines[index];
}

// Reads never grow the vector: an index past the end gives null.
const LineRecord* existingRecordAt(NBFFileLinesNodeRef node, uint32_t index) {
    return node && index < node->lines.size() ? &node->lines[index] : nullptr;
}

}  // namespace

void NBFFileLinesNodeSetExpressionUTF8(NBFFileLinesNodeRef node, uint32_t index,
                                       std::optional<std::string> text) {
    if (LineRecord* record = recordAt(node, index)) record->expression = std::move(text);
}

// The pointer aims into the vector, so a later setter at a higher index can resize it and leave
// this pointer dangling.
const std::optional<std::string>* NBFFileLinesNodeGetExpression(NBFFileLinesNodeRef node,
                                                                uint32_t index) {
    const LineRecord* record = existingRecordAt(node, index);
    return record ? &record->expression : nullptr;
}

void NBFFileLinesNodeSetAnswerUTF8(NBFFileLinesNodeRef node, uint32_t index,
                                   std::optional<std::string> text) {
    if (LineRecord* record = recordAt(node, index)) record->answer = std::move(text);
}

const std::optional<std::string>* NBFFileLinesNodeGetAnswer(NBFFileLinesNodeRef node,
                                                            uint32_t index) {
    const LineRecord* record = existingRecordAt(node, index);
    return record ? &record->answer : nullptr;
}

void NBFFileLinesNodeSetExpectedAnswerUTF8(NBFFileLinesNodeRef node, uint32_t index,
                                           std::optional<std::string> text) {
    if (LineRecord* record = recordAt(node, index)) record->expectedAnswer = std::move(text);
}

const std::optional<std::string>* NBFFileLinesNodeGetExpectedAnswer(NBFFileLinesNodeRef node,
                                                                    uint32_t index) {
    const LineRecord* record = existingRecordAt(node, index);
    return record ? &record->expectedAnswer : nullptr;
}

void NBFFileLinesNodeSetExpectedUnitUTF8(NBFFileLinesNodeRef node, uint32_t index,
                                         std::optional<std::string> text) {
    if (LineRecord* record = recordAt(node, index)) record->expectedUnit = std::move(text);
}

const std::optional<std::string>* NBFFileLinesNodeGetExpectedUnit(NBFFileLinesNodeRef node,
                                                                  uint32_t index) {
    const LineRecord* record = existingRecordAt(node, index);
    return record ? &record->expectedUnit : nullptr;
}

void NBFFileLinesNodeSetFormattingAttribute(NBFFileLinesNodeRef node, uint32_t index,
                                            const char* value, const char* key) {
    // A null value or key writes nothing and does not grow the vector either.
    if (!value || !key) return;
    // An existing key's value is overwritten.
    if (LineRecord* record = recordAt(node, index)) record->formattingAttributes[key] = value;
}

const std::string* NBFFileLinesNodeGetFormattingAttribute(NBFFileLinesNodeRef node, uint32_t index,
                                                          const char* key) {
    const LineRecord* record = existingRecordAt(node, index);
    if (!record || !key) return nullptr;
    auto found = record->formattingAttributes.find(key);
    return found == record->formattingAttributes.end() ? nullptr : &found->second;
}

void NBFFileLinesNodeSetFormattingAttributesDictionary(NBFFileLinesNodeRef node, uint32_t index,
                                                       NBFFileDictionary dictionary) {
    // Replaces every attribute of the line, not a merge.
    if (LineRecord* record = recordAt(node, index))
        record->formattingAttributes = std::move(dictionary);
}

const NBFFileDictionary* NBFFileLinesNodeGetFormattingAttributesDictionary(NBFFileLinesNodeRef node,
                                                                           uint32_t index) {
    const LineRecord* record = existingRecordAt(node, index);
    return record ? &record->formattingAttributes : nullptr;
}

void NBFFileLinesNodeSetFileLineNumber(NBFFileLinesNodeRef node, uint32_t index, uint32_t number) {
    if (LineRecord* record = recordAt(node, index)) record->fileLineNumber = number;
}

uint32_t NBFFileLinesNodeGetFileLineNumber(NBFFileLinesNodeRef node, uint32_t index) {
    // A null node gives UINT32_MAX, while an index past the end of a real node gives 0, so callers
    // can tell the two apart.
    if (!node) return UINT32_MAX;
    const LineRecord* record = existingRecordAt(node, index);
    return record ? record->fileLineNumber : 0;
}

// Clears every field but the file line number, so the record keeps its place and its source line;
// the vector's size is unchanged, and an index past the end does nothing.
void NBFFileLinesNodeReleaseRecord(NBFFileLinesNodeRef node, uint32_t index) {
    if (!node || index >= node->lines.size()) return;
    LineRecord& record = node->lines[index];
    const uint32_t number = record.fileLineNumber;
    // Assigning a fresh record drops the strings and dictionary in one step; the number is saved
    // first because this also resets it.
    record = LineRecord();
    record.fileLineNumber = number;
}

// Stores the count as decimal text under the global key, e.g. places 3 becomes the value "3".
void NBFFileLinesNodeSetDecimalPlaces_0_5(NBFFileLinesNodeRef node, uint32_t index,
                                          uint32_t places) {
    std::string text = std::to_string(places);
    NBFFileLinesNodeSetFormattingAttribute(node, index, text.c_str(),
                                           kFormattingAttributesDecimalPlacesKey.c_str());
}

void NBFFileLinesNodeSetTrigonometryMode_0_5(NBFFileLinesNodeRef node, uint32_t index,
                                             uint32_t mode) {
    std::string text = std::to_string(mode);
    NBFFileLinesNodeSetFormattingAttribute(node, index, text.c_str(),
                                           kFormattingAttributesTrigonometryModeKey.c_str());
}

// A null key leaves the current key as it is.
void NBFFileLinesNodeSetBackwardsCompatibilityFormattingAttributesDecimalPlacesKey(
    const char* key) {
    if (key) kFormattingAttributesDecimalPlacesKey = key;
}

void NBFFileLinesNodeSetBackwardsCompatibilityFormattingAttributesTrigonometryModeKey(
    const char* key) {
    if (key) kFormattingAttributesTrigonometryModeKey = key;
}

// Writer and reader report the same version, 0.6.
double NBFFileWriterGetWriterVersion() { return 0.6; }
double NBFFileReaderGetReaderVersion() { return 0.6; }
