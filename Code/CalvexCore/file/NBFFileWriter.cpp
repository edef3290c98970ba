#include <libxml/xmlwriter.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "Diagnostics.h"
#include "FileWriter.h"
#include "NBFFile.h"

namespace {

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The machine form of a version: shortest round-trip text, independent of the C locale.
std::string versionText(double version) {
    char digits[32];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, version);
    return error == std::errc() ? std::string(digits, end) : "0";
}

bool element(xmlTextWriterPtr writer, const char* name, const std::string& text) {
    return xmlTextWriterWriteElement(writer, X(name), X(text.c_str())) >= 0;
}

bool dictionaryElement(xmlTextWriterPtr writer, const char* name,
                       const NBFFileDictionary& dictionary) {
    if (xmlTextWriterStartElement(writer, X(name)) < 0) return false;
    for (const auto& [key, value] : dictionary) {
        if (xmlTextWriterStartElement(writer, X("item")) < 0) return false;
        if (!element(writer, "key", key) || !element(writer, "value", value)) return false;
        if (xmlTextWriterEndElement(writer) < 0) return false;
    }
    // A full end keeps an empty dictionary as a start and end tag pair.
    return xmlTextWriterFullEndElement(writer) >= 0;
}

std::string characterText(NBFChar character) {
    char* utf8 = NBFCharGetUTF8(character);
    std::string text = utf8 ? utf8 : "";
    std::free(utf8);
    return text;
}

bool writeInfo(xmlTextWriterPtr writer, NBFFileInfoNodeRef info) {
    if (xmlTextWriterWriteComment(writer, X(" General document info section ")) < 0) return false;
    if (xmlTextWriterStartElement(writer, X("info")) < 0) return false;
    if (!element(writer, "version", versionText(NBFFileInfoNodeGetVersion(info)))) return false;
    if (NBFFileInfoNodeIsEvaluationTest(info) && !element(writer, "mode", "test")) return false;
    return xmlTextWriterEndElement(writer) >= 0;
}

bool writeSettings(xmlTextWriterPtr writer, NBFFileSettingsNodeRef settings) {
    if (xmlTextWriterWriteString(writer, X("\n")) < 0) return false;
    if (xmlTextWriterWriteComment(writer, X("Document specific settings section ")) < 0)
        return false;
    if (xmlTextWriterStartElement(writer, X("settings")) < 0) return false;
    if (settings) {
        if (settings->decimalPlaces != 65535 &&
            !element(writer, "dp", std::to_string(settings->decimalPlaces)))
            return false;
        if (settings->trigonometryMode != 0 &&
            !element(writer, "trig_mode",
                     std::to_string(static_cast<int32_t>(settings->trigonometryMode))))
            return false;
        if (settings->decimalPointChar != 0 &&
            !element(writer, "dp_char", characterText(settings->decimalPointChar)))
            return false;
        if (settings->thousandsSeparatorChar != 0 &&
            !element(writer, "th_char", characterText(settings->thousandsSeparatorChar)))
            return false;
        if (settings->misc && !dictionaryElement(writer, "misc", *settings->misc)) return false;
    }
    return xmlTextWriterEndElement(writer) >= 0;
}

// The entity the text writer puts for a character of element content; null for none.
const char* entityOf(char character) {
    switch (character) {
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '&':
            return "&amp;";
        case '"':
            return "&quot;";
        case '\r':
            return "&#13;";
        default:
            return nullptr;
    }
}

// Text as the text writer escapes element content. The text writer takes C strings: a text
// ends at its first NUL, which no XML document may carry.
void appendEscaped(std::string& out, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    size_t plain = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char* entity = entityOf(text[at]);
        if (!entity) continue;
        out.append(text.data() + plain, at - plain);
        out += entity;
        plain = at + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

bool writeRaw(xmlTextWriterPtr writer, const std::string& text) {
    return xmlTextWriterWriteRawLen(writer, X(text.c_str()), static_cast<int>(text.size())) >= 0;
}

void appendElement(std::string& out, std::string_view indent, std::string_view name,
                   const std::string& text) {
    out += indent;
    out += '<';
    out += name;
    out += '>';
    appendEscaped(out, text);
    out += "</";
    out += name;
    out += ">\n";
}

}  // namespace

// One "line" element, laid out exactly as the text writer lays it out at its depth.
void NBFFileAppendLineElement(std::string& out, const LineRecord& record) {
    out += "\t\t<line>\n";
    if (record.expression) appendElement(out, "\t\t\t", "expression", *record.expression);
    if (record.answer) appendElement(out, "\t\t\t", "answer", *record.answer);
    // A line without formatting of its own carries no formatting element: readers take its
    // absence as no formatting, and a long document of plain lines stays small.
    if (!record.formattingAttributes.empty()) {
        out += "\t\t\t<formatting>\n";
        for (const auto& [key, value] : record.formattingAttributes) {
            out += "\t\t\t\t<item>\n";
            appendElement(out, "\t\t\t\t\t", "key", key);
            appendElement(out, "\t\t\t\t\t", "value", value);
            out += "\t\t\t\t</item>\n";
        }
        out += "\t\t\t</formatting>\n";
    }
    out += "\t\t</line>\n";
}

namespace {

// The lines are the bulk of a document: they are laid out here and handed to the text writer
// in large pieces, not as some forty writer calls per line.
bool writeLines(xmlTextWriterPtr writer, NBFFileWriterRef file) {
    if (xmlTextWriterWriteString(writer, X("\n")) < 0) return false;
    if (xmlTextWriterWriteComment(writer, X(" Main body ")) < 0) return false;
    if (xmlTextWriterStartElement(writer, X("lines")) < 0) return false;
    const NBFFileLinesNodeRef lines = file->lines;
    const bool laidOut = file->lineElements && file->lineElements->byteCount() > 0;
    if (laidOut || (!file->lineElements && lines && !lines->lines.empty())) {
        constexpr size_t kPiece = 256 * 1024;
        // The line break after the open tag and, at the end, the indent of the close tag are
        // what the text writer itself puts around children.
        std::string piece = "\n";
        piece.reserve(kPiece + 4096);
        bool written = true;
        auto flushWhenFull = [&] {
            if (piece.size() < kPiece || !written) return;
            written = writeRaw(writer, piece);
            piece.clear();
        };
        if (laidOut) {
            file->lineElements->forEach([&](std::string_view element) {
                piece += element;
                flushWhenFull();
            });
        } else {
            for (const LineRecord& record : lines->lines) {
                NBFFileAppendLineElement(piece, record);
                flushWhenFull();
            }
        }
        piece += "\t";
        if (!written || !writeRaw(writer, piece)) return false;
    }
    return xmlTextWriterFullEndElement(writer) >= 0;
}

bool fail(int number, const std::string& message, int* errorNumber, std::string* errorMessage) {
    if (errorNumber) *errorNumber = number;
    if (errorMessage) *errorMessage = message;
    return false;
}

}  // namespace

NBFFileWriterRef NBFFileWriterCreate() { return new NBFFileWriter(); }
void NBFFileWriterFree(NBFFileWriterRef writer) { delete writer; }

void NBFFileWriterSetInfoNode(NBFFileWriterRef writer, NBFFileInfoNodeRef node) {
    if (writer) writer->info = node;
}

void NBFFileWriterSetSettingsNode(NBFFileWriterRef writer, NBFFileSettingsNodeRef node) {
    if (writer) writer->settings = node;
}

void NBFFileWriterSetLinesNode(NBFFileWriterRef writer, NBFFileLinesNodeRef node) {
    if (writer) writer->lines = node;
}

void NBFFileWriterSetLineElements(NBFFileWriterRef writer,
                                  std::shared_ptr<const NBFFileLineElements> elements) {
    if (writer) writer->lineElements = std::move(elements);
}

namespace {

// About what a document takes: its lines' texts and formatting plus their layout.
size_t estimatedSize(NBFFileWriterRef writer) {
    size_t size = 4096;
    if (writer->lineElements) return size + writer->lineElements->byteCount();
    const NBFFileLinesNodeRef lines = writer->lines;
    if (!lines) return size;
    for (const LineRecord& record : lines->lines) {
        size += 64;
        if (record.expression) size += record.expression->size() + 40;
        if (record.answer) size += record.answer->size() + 32;
        for (const auto& [key, value] : record.formattingAttributes)
            size += key.size() + value.size() + 80;
    }
    return size;
}

struct BufferFree {
    void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};
using Buffer = std::unique_ptr<xmlBuffer, BufferFree>;

// The whole document in a buffer of the text writer's; none when the writer fails.
Buffer documentBuffer(NBFFileWriterRef writer) {
    if (!writer) return nullptr;
    Buffer buffer(xmlBufferCreateSize(estimatedSize(writer)));
    // The default exact scheme reallocates on every append: quadratic for large documents.
    if (buffer) xmlBufferSetAllocationScheme(buffer.get(), XML_BUFFER_ALLOC_DOUBLEIT);
    xmlTextWriterPtr textWriter = buffer ? xmlNewTextWriterMemory(buffer.get(), 0) : nullptr;
    if (!textWriter || xmlTextWriterSetIndent(textWriter, 1) < 0 ||
        xmlTextWriterSetIndentString(textWriter, X("\t")) < 0 ||
        xmlTextWriterStartDocument(textWriter, "1.0", "UTF-8", nullptr) < 0) {
        Diagnostics::error("Error creating buffer, writer and starting document");
        if (textWriter) xmlFreeTextWriter(textWriter);
        return nullptr;
    }
    bool written = xmlTextWriterStartElement(textWriter, X("data")) >= 0 &&
                   writeInfo(textWriter, writer->info) &&
                   writeSettings(textWriter, writer->settings) && writeLines(textWriter, writer) &&
                   xmlTextWriterEndDocument(textWriter) >= 0;
    // Freeing the writer flushes it into the buffer.
    xmlFreeTextWriter(textWriter);
    return written ? std::move(buffer) : nullptr;
}

std::string_view contentOf(const Buffer& buffer) {
    return std::string_view(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                            static_cast<size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace

bool NBFFileWriterWriteToBuffer(NBFFileWriterRef writer, std::string& out) {
    Buffer buffer = documentBuffer(writer);
    if (!buffer) return false;
    out.assign(contentOf(buffer));
    return true;
}

bool NBFFileWriterWriteFile(NBFFileWriterRef writer, const char* path, int* errorNumber,
                            std::string* errorMessage) {
    if (!writer || !path || !*path)
        return fail(EINVAL, "no file was named", errorNumber, errorMessage);
    Buffer buffer = documentBuffer(writer);
    if (!buffer)
        return fail(ENOMEM, "Error creating buffer, writer and starting document", errorNumber,
                    errorMessage);
    std::string_view document = contentOf(buffer);
    // What the writer writes the reader reads back: a document beyond the size the reader
    // accepts is not written at all.
    if (document.size() > kNBFFileReaderMaximumFileSize)
        return fail(EFBIG, NBFFileRefusalReason(NBFFileErrorTooLarge), errorNumber, errorMessage);
    FileWriter::Error error;
    if (FileWriter::write(path, document, &error)) return true;
    Diagnostics::errorf("NBFFileWriter: err: %d could not write file at path: '%s'", error.number,
                        path);
    return fail(error.number, error.reason, errorNumber, errorMessage);
}

size_t NBFFileRemoveStaleTemporaryFiles(const char* path) {
    return path ? FileWriter::removeStaleTemporaryFiles(path) : 0;
}
