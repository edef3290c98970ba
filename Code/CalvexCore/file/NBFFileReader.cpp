// The reader parses the document as a stream: libxml2 tells of each start tag, end tag and run
// of character data, and the reader keeps only what the record being read needs (the text of
// the element it is in, the entries of a dictionary), so no tree of the document is built and
// the parse allocates next to nothing beyond the records themselves.
#include <fcntl.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Diagnostics.h"
#include "NBFFile.h"

namespace {

constexpr size_t kErrorMessageCapacity = 1024;  // including the terminator

std::string_view trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The leading integer of the text, as the C library reads one; nothing when there is none.
std::optional<int64_t> integerOf(std::string_view text) {
    std::string_view digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

// A count or mode: the leading integer when it fits in 32 bits unsigned.
std::optional<uint32_t> unsignedOf(std::string_view text) {
    std::optional<int64_t> value = integerOf(text);
    if (!value || *value < 0 || *value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

double doubleOf(std::string_view text) {
    std::string_view digits = trimmed(text);
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() ? value : 0;
}

// A settings character is its element's whole text: no text, several characters or one
// character beyond 16 bits read as none, never as a piece of the text.
NBFChar onlyCharacterOf(const std::string& text) {
    std::u16string units = NBFUTF8ToUTF16(text);
    if (units.size() != 1 || (units.front() >= 0xD800 && units.front() <= 0xDFFF)) return 0;
    return units.front();
}

void appendError(NBFFileReaderRef reader, const char* message) {
    if (!message) return;
    std::string& buffer = reader->errorMessage;
    size_t room = kErrorMessageCapacity - 1 - std::min(buffer.size(), kErrorMessageCapacity - 1);
    buffer.append(message, std::min(room, std::strlen(message)));
}

// What an open element is to the reader. Only the root "data", its sections and what they
// hold are read; any other element is passed over, though its text still counts towards the
// text of an element around it.
enum class Kind : uint8_t {
    kIgnored,
    kRoot,
    kInfo,
    kSettings,
    kLines,
    // In the info.
    kVersion,
    kMode,
    // In the settings.
    kTrigonometryMode,
    kDecimalPlaces,
    kDecimalPointCharacter,
    kThousandsSeparatorCharacter,
    kMiscellaneous,
    // A line and what it holds.
    kLine,
    kExpression,
    kAnswer,
    kExpectedAnswer,
    kExpectedUnit,
    kFormatting,
    kPrecision,
    kLineTrigonometryMode,
    // In a dictionary (the miscellaneous settings, a line's formatting).
    kItem,
    kKey,
    kValue,
};

// Elements whose text is read: all the character data inside them, nested elements' text
// included, comments and instructions left out.
bool readsText(Kind kind) {
    switch (kind) {
        case Kind::kVersion:
        case Kind::kMode:
        case Kind::kTrigonometryMode:
        case Kind::kDecimalPlaces:
        case Kind::kDecimalPointCharacter:
        case Kind::kThousandsSeparatorCharacter:
        case Kind::kExpression:
        case Kind::kAnswer:
        case Kind::kExpectedAnswer:
        case Kind::kExpectedUnit:
        case Kind::kPrecision:
        case Kind::kLineTrigonometryMode:
        case Kind::kKey:
        case Kind::kValue:
            return true;
        default:
            return false;
    }
}

Kind kindOf(Kind parent, int depth, std::string_view name) {
    switch (parent) {
        case Kind::kIgnored:
            return depth == 1 && name == "data" ? Kind::kRoot : Kind::kIgnored;
        case Kind::kRoot:
            if (name == "info") return Kind::kInfo;
            if (name == "settings") return Kind::kSettings;
            if (name == "lines") return Kind::kLines;
            return Kind::kIgnored;
        case Kind::kInfo:
            if (name == "version") return Kind::kVersion;
            if (name == "mode") return Kind::kMode;
            return Kind::kIgnored;
        case Kind::kSettings:
            if (name == "trig_mode") return Kind::kTrigonometryMode;
            if (name == "dp") return Kind::kDecimalPlaces;
            if (name == "dp_char") return Kind::kDecimalPointCharacter;
            if (name == "th_char") return Kind::kThousandsSeparatorCharacter;
            if (name == "misc") return Kind::kMiscellaneous;
            return Kind::kIgnored;
        case Kind::kLines:
            return name == "line" ? Kind::kLine : Kind::kIgnored;
        case Kind::kLine:
            if (name == "expression") return Kind::kExpression;
            if (name == "answer") return Kind::kAnswer;
            if (name == "expected_ans") return Kind::kExpectedAnswer;
            if (name == "expected_unit") return Kind::kExpectedUnit;
            if (name == "formatting") return Kind::kFormatting;
            if (name == "precision") return Kind::kPrecision;
            if (name == "trig_mode") return Kind::kLineTrigonometryMode;
            return Kind::kIgnored;
        case Kind::kMiscellaneous:
        case Kind::kFormatting:
            return name == "item" ? Kind::kItem : Kind::kIgnored;
        case Kind::kItem:
            if (name == "key") return Kind::kKey;
            if (name == "value") return Kind::kValue;
            return Kind::kIgnored;
        default:
            // Inside an element whose text is read, or one passed over.
            return Kind::kIgnored;
    }
}

// What the parse has met so far, and the records it is making.
struct ParseState {
    NBFFileReaderRef reader = nullptr;
    int32_t refusal = 0;  // a reader error, or 0
    bool stoppedAtLineLimit = false;
    uint32_t lineCount = 0;  // "line" elements of the current "lines" section
    // The start tags that may be lines, counted in the whole file before its parse; taken by
    // the first "lines" section.
    uint32_t expectedLineCount = 0;
    double version = 0;  // of the last "info" section read
    bool rootSeen = false;
    bool rootIsData = false;

    // The open elements' kinds, the root's at 1; deeper than any element read, only the depth
    // is counted (the parser bounds it).
    static constexpr int kKindDepth = 8;
    Kind kinds[kKindDepth] = {};
    int depth = 0;
    Kind kindAt(int at) const { return at < kKindDepth ? kinds[at] : Kind::kIgnored; }
    Kind current() const { return kindAt(depth); }

    // The text of the element being read, while one is open.
    bool gathering = false;
    std::string text;

    // The info and settings being read, which replace the reader's when their element ends.
    double infoVersion = 0;
    bool infoIsTest = false;
    std::unique_ptr<NBFFileSettingsNode> settings;
    // The dictionary being read and its current item.
    std::vector<NBFFileDictionary::value_type> entries;
    std::optional<std::string> key, value;
    // The line being read, and the source lines of its element and of its first child.
    LineRecord line;
    uint32_t lineElementSourceLine = 0;
    std::optional<uint32_t> firstChildSourceLine;

    bool reading() const { return !refusal && !stoppedAtLineLimit; }
};

ParseState* stateOf(void* context) {
    return static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

uint32_t sourceLineOf(void* context) {
    const int line = xmlSAX2GetLineNumber(context);
    return line > 0 ? static_cast<uint32_t>(line) : 0;
}

// A line's source line is that of its element's first child, as the parser stood when it met
// it; character data sections carry none and leave the element's own.
void noteChildOfLine(ParseState* state, void* context, bool carriesLine) {
    if (state->current() != Kind::kLine || state->firstChildSourceLine) return;
    state->firstChildSourceLine =
        carriesLine ? sourceLineOf(context) : state->lineElementSourceLine;
}

void parserError(void* context, xmlErrorPtr error) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (!parser || !error) return;
    auto* state = static_cast<ParseState*>(parser->_private);
    // Stopping the parse is reported as an error of its own; the refusal says it.
    if ((state->refusal || state->stoppedAtLineLimit) && error->code == XML_ERR_USER_STOP) return;
    if (!state->reader->damagedLine && error->line > 0)
        state->reader->damagedLine = static_cast<uint32_t>(error->line);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "line %d: ", error->line);
    appendError(state->reader, prefix);
    appendError(state->reader, error->message ? error->message : "parser error\n");
}

void refuse(xmlParserCtxtPtr parser, int32_t code, const char* message) {
    auto* state = static_cast<ParseState*>(parser->_private);
    if (state->refusal) return;
    state->refusal = code;
    if (code == NBFFileErrorInvalidDocument && !state->reader->damagedLine)
        state->reader->damagedLine = sourceLineOf(parser);
    appendError(state->reader, message);
    xmlStopParser(parser);
}

// Told of every document type declaration, before any declaration inside it is read. A
// document never carries one: refusing it keeps entity declarations (and with them expansion
// bombs and external entities) out of the parse altogether.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    refuse(static_cast<xmlParserCtxtPtr>(context), NBFFileErrorInvalidDocument,
           "Document type declarations are not accepted\n");
}

// Counts the lines of each "lines" section of the root as they come, so a document with too
// many is refused before more of it is read, and starts the records the element opens.
void startElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                  const xmlChar**, int, int, const xmlChar**) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    ParseState* state = stateOf(context);
    if (!state->reading()) return;
    noteChildOfLine(state, context, true);
    const Kind parent = state->current();
    if (++state->depth == 1) state->rootSeen = true;
    const Kind kind = state->depth < ParseState::kKindDepth
                          ? kindOf(parent, state->depth, reinterpret_cast<const char*>(localName))
                          : Kind::kIgnored;
    if (state->depth < ParseState::kKindDepth) state->kinds[state->depth] = kind;
    if (readsText(kind)) {
        state->gathering = true;
        state->text.clear();
        return;
    }
    switch (kind) {
        case Kind::kRoot:
            state->rootIsData = true;
            break;
        case Kind::kInfo:
            state->infoVersion = 0;
            state->infoIsTest = false;
            break;
        case Kind::kSettings:
            state->settings.reset(NBFFileSettingsNodeCreate());
            break;
        case Kind::kLines:
            // Each lines section read replaces the reader's earlier one.
            state->lineCount = 0;
            NBFFileLinesNodeFree(state->reader->lines);
            state->reader->lines = NBFFileLinesNodeCreate();
            // Room for the lines the file may hold, once: grown through every doubling, the
            // records of a long document were moved again and again.
            state->reader->lines->lines.reserve(
                std::exchange(state->expectedLineCount, uint32_t{0}));
            break;
        case Kind::kLine:
            ++state->lineCount;
            if (state->lineCount > state->reader->lineLimit) {
                // The lines wanted are read: the rest of the file is left as it is.
                state->stoppedAtLineLimit = true;
                xmlStopParser(parser);
            } else if (state->lineCount > kNBFFileReaderMaximumLineCount) {
                refuse(parser, NBFFileErrorTooManyLines, "Too many lines\n");
            }
            state->line = LineRecord();
            state->lineElementSourceLine = sourceLineOf(context);
            state->firstChildSourceLine.reset();
            break;
        case Kind::kMiscellaneous:
        case Kind::kFormatting:
            state->entries.clear();
            break;
        case Kind::kItem:
            state->key.reset();
            state->value.reset();
            break;
        default:
            break;
    }
}

// Reads what the element held into its record as the element ends, in the document's order.
void endElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    ParseState* state = stateOf(context);
    if (!state->reading() || state->depth == 0) return;
    const Kind kind = state->current();
    --state->depth;
    if (readsText(kind)) state->gathering = false;
    NBFFileReaderRef reader = state->reader;
    LineRecord& line = state->line;
    const bool newLayout = state->version > 0.5;
    const bool isTest = NBFFileInfoNodeIsEvaluationTest(reader->info);
    NBFFileSettingsNode* settings = state->settings.get();
    switch (kind) {
        case Kind::kVersion:
            state->infoVersion = doubleOf(state->text);
            break;
        case Kind::kMode:
            if (state->text == "test") state->infoIsTest = true;
            break;
        case Kind::kInfo:
            NBFFileInfoNodeFree(reader->info);
            reader->info = NBFFileInfoNodeCreate();
            if (state->infoIsTest) NBFFileInfoNodeSetIsEvaluationTest(reader->info, true);
            NBFFileInfoNodeSetVersion(reader->info, state->infoVersion);
            state->version = state->infoVersion;
            break;
        case Kind::kTrigonometryMode:
            if (auto mode = unsignedOf(state->text)) settings->trigonometryMode = *mode;
            break;
        case Kind::kDecimalPlaces:
            if (auto places = unsignedOf(state->text)) settings->decimalPlaces = *places;
            break;
        case Kind::kDecimalPointCharacter:
            settings->decimalPointChar = onlyCharacterOf(state->text);
            break;
        case Kind::kThousandsSeparatorCharacter:
            settings->thousandsSeparatorChar = onlyCharacterOf(state->text);
            break;
        case Kind::kMiscellaneous:
            settings->misc = NBFFileDictionary::fromEntries(std::move(state->entries));
            state->entries.clear();
            break;
        case Kind::kSettings:
            NBFFileSettingsNodeFree(reader->settings);
            reader->settings = state->settings.release();
            break;
        case Kind::kItem:
            if (state->key && state->value)
                state->entries.emplace_back(std::move(*state->key), std::move(*state->value));
            break;
        case Kind::kKey:
            state->key = std::move(state->text);
            break;
        case Kind::kValue:
            state->value = std::move(state->text);
            break;
        case Kind::kExpression:
            line.expression = std::move(state->text);
            break;
        case Kind::kAnswer:
            line.answer = std::move(state->text);
            break;
        case Kind::kExpectedAnswer:
            if (isTest) line.expectedAnswer = std::move(state->text);
            break;
        case Kind::kExpectedUnit:
            if (isTest) line.expectedUnit = std::move(state->text);
            break;
        case Kind::kFormatting:
            if (newLayout)
                line.formattingAttributes =
                    NBFFileDictionary::fromEntries(std::move(state->entries));
            state->entries.clear();
            break;
        case Kind::kPrecision:
            if (newLayout) break;
            if (auto places = unsignedOf(state->text))
                line.formattingAttributes[kFormattingAttributesDecimalPlacesKey] =
                    std::to_string(*places);
            break;
        case Kind::kLineTrigonometryMode:
            if (newLayout) break;
            if (auto mode = unsignedOf(state->text))
                line.formattingAttributes[kFormattingAttributesTrigonometryModeKey] =
                    std::to_string(*mode);
            break;
        case Kind::kLine:
            line.fileLineNumber =
                state->firstChildSourceLine.value_or(state->lineElementSourceLine);
            reader->lines->lines.push_back(std::move(line));
            line = LineRecord();
            break;
        default:
            break;
    }
}

void characters(void* context, const xmlChar* characters, int length) {
    ParseState* state = stateOf(context);
    if (!state->reading()) return;
    noteChildOfLine(state, context, true);
    if (state->gathering)
        state->text.append(reinterpret_cast<const char*>(characters), static_cast<size_t>(length));
}

void characterData(void* context, const xmlChar* characters, int length) {
    ParseState* state = stateOf(context);
    if (!state->reading()) return;
    noteChildOfLine(state, context, false);
    if (state->gathering)
        state->text.append(reinterpret_cast<const char*>(characters), static_cast<size_t>(length));
}

void comment(void* context, const xmlChar*) {
    ParseState* state = stateOf(context);
    if (state->reading()) noteChildOfLine(state, context, true);
}

void instruction(void* context, const xmlChar*, const xmlChar*) {
    ParseState* state = stateOf(context);
    if (state->reading()) noteChildOfLine(state, context, true);
}

// An entity reference the parser leaves unexpanded adds no text.
void reference(void*, const xmlChar*) {}

// The bytes a read of the first lines takes from the file at a time.
constexpr size_t kPieceSize = 256 * 1024;

// Whether the file holds more start tags named "line" than the bound, comments, character data
// sections and processing instructions passed over: never fewer than the parser would meet
// there, and found at the speed of a byte search rather than a parse, a piece at a time. None
// when the file cannot be read.
std::optional<bool> holdsMoreLineTags(int descriptor, uint64_t bound) {
    enum Mode : size_t { kMarkup, kComment, kCharacterData, kInstruction };
    static constexpr std::string_view kEnds[] = {"", "-->", "]]>", "?>"};
    // The longest look past a "<" that decides what it opens: "![CDATA[" and one more.
    constexpr size_t kLookahead = 9;
    Mode mode = kMarkup;
    uint64_t count = 0;
    std::string text;  // what is not decided yet, then the next piece
    std::vector<char> piece(kPieceSize);
    off_t offset = 0;
    for (;;) {
        const ssize_t read = ::pread(descriptor, piece.data(), piece.size(), offset);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::nullopt;
        offset += read;
        const bool last = read == 0;
        text.append(piece.data(), static_cast<size_t>(read));
        size_t at = 0;
        for (;;) {
            if (mode != kMarkup) {
                const std::string_view end = kEnds[mode];
                const size_t found = text.find(end, at);
                if (found == std::string::npos) {
                    // An end cut by the piece's end is found with the next piece.
                    at = std::max(at, text.size() - std::min(text.size(), end.size() - 1));
                    break;
                }
                at = found + end.size();
                mode = kMarkup;
                continue;
            }
            const size_t open = text.find('<', at);
            if (open == std::string::npos) {
                at = text.size();
                break;
            }
            if (!last && text.size() - open <= kLookahead) {
                at = open;
                break;
            }
            const std::string_view rest = std::string_view(text).substr(open + 1);
            if (rest.substr(0, 3) == "!--") {
                mode = kComment;
                at = open + 4;
            } else if (rest.substr(0, 8) == "![CDATA[") {
                mode = kCharacterData;
                at = open + 9;
            } else if (rest.substr(0, 1) == "?") {
                mode = kInstruction;
                at = open + 2;
            } else {
                if (rest.size() > 4 && rest.substr(0, 4) == "line" &&
                    (rest[4] == '>' || rest[4] == '/' || rest[4] == ' ' || rest[4] == '\t' ||
                     rest[4] == '\n' || rest[4] == '\r') &&
                    ++count > bound)
                    return true;
                at = open + 1;
            }
        }
        text.erase(0, at);
        if (last) return false;
    }
}

// The "<line" openings of the text, a bound on its line elements, up to the most a document
// holds: a hint for the room of the records, which a wrong one costs nothing but room.
uint32_t possibleLineCount(std::string_view text) {
    static constexpr std::string_view kOpening = "<line";
    uint32_t count = 0;
    for (size_t at = text.find(kOpening);
         at != std::string_view::npos && count < kNBFFileReaderMaximumLineCount;
         at = text.find(kOpening, at + kOpening.size()))
        ++count;
    return count;
}

// The file's bytes, held outside the allocator's heap: a large block freed there makes the
// allocator sweep every small block the parse left behind.
class FileBytes {
  public:
    explicit FileBytes(size_t size) : m_size(size) {
        void* block =
            size ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                 : MAP_FAILED;
        m_data = block == MAP_FAILED ? nullptr : static_cast<char*>(block);
    }
    ~FileBytes() {
        if (m_data) ::munmap(m_data, m_size);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    char* data() const { return m_data; }
    size_t size() const { return m_size; }

  private:
    size_t m_size;
    char* m_data;
};

// The whole file, or false when it cannot be read in full.
bool readAll(int descriptor, FileBytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count =
            ::pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

bool failWith(int32_t code, int32_t* error) {
    if (error) *error = code;
    return false;
}

}  // namespace

void NBFFileReaderInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlLineNumbersDefault(1);
    });
}

NBFFileReaderRef NBFFileReaderCreate(const char* path) {
    auto* reader = new NBFFileReader();
    if (path) reader->path = path;
    return reader;
}

void NBFFileReaderFree(NBFFileReaderRef reader) {
    if (!reader) return;
    NBFFileInfoNodeFree(reader->info);
    NBFFileSettingsNodeFree(reader->settings);
    NBFFileLinesNodeFree(reader->lines);
    delete reader;
}

NBFFileInfoNodeRef NBFFileReaderGetInfoNode(NBFFileReaderRef reader) {
    return reader ? reader->info : nullptr;
}

NBFFileSettingsNodeRef NBFFileReaderGetSettingsNode(NBFFileReaderRef reader) {
    return reader ? reader->settings : nullptr;
}

NBFFileLinesNodeRef NBFFileReaderGetLinesNode(NBFFileReaderRef reader) {
    return reader ? reader->lines : nullptr;
}

const char* NBFFileReaderGetErrorMessageReference(NBFFileReaderRef reader) {
    return reader ? reader->errorMessage.c_str() : "";
}

bool NBFFileReaderReadFile(NBFFileReaderRef reader, int32_t* error) {
    if (!reader) return failWith(NBFFileErrorCannotOpen, error);
    NBFFileReaderInit();
    reader->stoppedAtLineLimit = false;
    reader->damagedLine = 0;
    // Never waits: opening a pipe for reading blocks until a writer comes, and a device may
    // never answer. Only a regular file is read.
    int descriptor = ::open(reader->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return failWith(NBFFileErrorCannotOpen, error);
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat kind;
    if (::fstat(descriptor, &kind) != 0 || !S_ISREG(kind.st_mode)) {
        appendError(reader, "Not a regular file\n");
        return failWith(NBFFileErrorCannotOpen, error);
    }

    // A UTF-8 byte-order mark may stand before the declaration; the parser passes over it.
    char head[8] = {};
    ssize_t headLength;
    do {
        headLength = ::pread(descriptor, head, sizeof head, 0);
    } while (headLength < 0 && errno == EINTR);
    if (headLength < 0) return failWith(NBFFileErrorCannotOpen, error);
    std::string_view start(head, static_cast<size_t>(headLength));
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    if (start.substr(0, 5) != "<?xml") return failWith(NBFFileErrorNotXML, error);

    // The whole file, refused beyond the size no document reaches.
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return failWith(NBFFileErrorCannotOpen, error);
    if (status.st_size < 0 ||
        static_cast<uint64_t>(status.st_size) > kNBFFileReaderMaximumFileSize) {
        appendError(reader, "File too large\n");
        return failWith(NBFFileErrorTooLarge, error);
    }
    // Never XML_PARSE_NOENT, DTDLOAD or HUGE: no entity is substituted or fetched, and the
    // parser's own depth and size limits stay in force. Whitespace-only text is kept. The bytes
    // are UTF-8 whatever the declaration says; read so by ignoring it rather than by naming the
    // encoding, which makes the parser decode through a buffer that refuses documents beyond
    // ten megabytes as a "huge input lookup".
    const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
    ParseState state;
    state.reader = reader;
    auto prepare = [&](xmlParserCtxtPtr parser) {
        parser->_private = &state;
        parser->sax->serror = parserError;
        parser->sax->internalSubset = refuseDocumentType;
        parser->sax->startElementNs = startElement;
        parser->sax->endElementNs = endElement;
        // Whitespace goes where other text goes, as it does while blanks are kept.
        parser->sax->characters = characters;
        parser->sax->ignorableWhitespace = characters;
        parser->sax->cdataBlock = characterData;
        parser->sax->comment = comment;
        parser->sax->processingInstruction = instruction;
        parser->sax->reference = reference;
    };
    xmlDocPtr document = nullptr;
    // A read of the first lines only: the file is fed to the parser piece by piece until they
    // are read, so neither the file nor the parser's copy of it is ever held whole.
    const bool limited = reader->lineLimit < kNBFFileReaderMaximumLineCount;
    if (limited) {
        xmlParserCtxtPtr parser =
            xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, reader->path.c_str());
        if (!parser) return failWith(NBFFileErrorInvalidDocument, error);
        xmlCtxtUseOptions(parser, options);
        prepare(parser);
        std::vector<char> piece(kPieceSize);
        off_t offset = 0;
        bool failed = false;
        while (!state.refusal && !state.stoppedAtLineLimit) {
            ssize_t count = ::pread(descriptor, piece.data(), piece.size(), offset);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                failed = true;
                break;
            }
            offset += count;
            const bool last = count == 0;
            if (xmlParseChunk(parser, piece.data(), static_cast<int>(count), last ? 1 : 0) != 0 &&
                !state.stoppedAtLineLimit)
                break;
            if (last) break;
        }
        document = parser->myDoc;
        if (!parser->wellFormed || failed || state.stoppedAtLineLimit) {
            xmlFreeDoc(document);
            document = nullptr;
        }
        parser->myDoc = nullptr;
        xmlFreeParserCtxt(parser);
        if (failed) return failWith(NBFFileErrorCannotOpen, error);
    } else {
        FileBytes bytes(static_cast<size_t>(status.st_size));
        if (!bytes.data() || !readAll(descriptor, bytes))
            return failWith(NBFFileErrorCannotOpen, error);
        state.expectedLineCount = possibleLineCount(std::string_view(bytes.data(), bytes.size()));
        xmlParserCtxtPtr parser = xmlNewParserCtxt();
        if (!parser) return failWith(NBFFileErrorInvalidDocument, error);
        prepare(parser);
        document = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()),
                                     reader->path.c_str(), nullptr, options);
        xmlFreeParserCtxt(parser);
    }
    struct DocumentFreer {
        xmlDocPtr document;
        ~DocumentFreer() { xmlFreeDoc(document); }
    } freer{document};
    // A failed read leaves no records: what was read before the failure is not the document.
    auto refused = [&](int32_t code) {
        NBFFileInfoNodeFree(reader->info);
        NBFFileSettingsNodeFree(reader->settings);
        NBFFileLinesNodeFree(reader->lines);
        reader->info = nullptr;
        reader->settings = nullptr;
        reader->lines = nullptr;
        return failWith(code, error);
    };
    if (state.refusal) return refused(state.refusal);
    // Stopped within the root's lines: the records read are the document's first lines. A
    // document of too many lines is still refused, as a whole read would refuse it.
    if (state.stoppedAtLineLimit) {
        const std::optional<bool> tooMany =
            holdsMoreLineTags(descriptor, kNBFFileReaderMaximumLineCount);
        if (!tooMany) return refused(NBFFileErrorCannotOpen);
        if (*tooMany) {
            appendError(reader, "Too many lines\n");
            return refused(NBFFileErrorTooManyLines);
        }
        reader->stoppedAtLineLimit = true;
        return true;
    }
    if (!document) return refused(NBFFileErrorInvalidDocument);

    // The document tells of a type declaration too, however it was met.
    if (!state.rootSeen || document->intSubset || document->extSubset) {
        if (!state.rootSeen)
            Diagnostics::errorf("File load error: no root element found: %s", reader->path.c_str());
        return refused(NBFFileErrorInvalidDocument);
    }
    if (!state.rootIsData) {
        Diagnostics::errorf("File load error: document of the wrong type, root node != %s", "data");
        return refused(NBFFileErrorInvalidDocument);
    }
    return true;
}

std::string NBFFileGroupedCount(uint64_t number) {
    std::string digits = std::to_string(number);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string NBFFileRefusalReason(int32_t error, uint32_t damagedLine) {
    switch (error) {
        case NBFFileErrorNotXML:
            return "not a Numbera document";
        case NBFFileErrorTooLarge:
            return "too large to open (more than " +
                   NBFFileGroupedCount(kNBFFileReaderMaximumFileSize / (1024 * 1024)) + " MB)";
        case NBFFileErrorTooManyLines:
            return "too many lines (more than " +
                   NBFFileGroupedCount(kNBFFileReaderMaximumLineCount) + ")";
        case NBFFileErrorTooMuchText:
            return "too much text to evaluate (more than " +
                   NBFFileGroupedCount(kNBFFileMaximumEvaluatedTextLength) + " characters)";
        case NBFFileErrorCannotOpen:
            return "it cannot be read";
        default:
            if (damagedLine)
                return "not a valid Numbera document (damaged at line " +
                       NBFFileGroupedCount(damagedLine) + ")";
            return "not a valid Numbera document";
    }
}
