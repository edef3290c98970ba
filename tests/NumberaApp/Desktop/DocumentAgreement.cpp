#include "DocumentAgreement.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

namespace Desktop {

std::optional<std::vector<FileLine>> fileLinesFromCSV(const std::string& csv) {
    std::vector<FileLine> lines;
    size_t at = 0;
    const auto field = [&](std::string& into) {
        if (at >= csv.size() || csv[at] != '"') return false;
        for (++at; at < csv.size(); ++at) {
            if (csv[at] != '"') {
                into += csv[at];
            } else if (at + 1 < csv.size() && csv[at + 1] == '"') {
                into += '"';
                ++at;
            } else {
                ++at;
                return true;
            }
        }
        return false;
    };
    while (at < csv.size()) {
        FileLine line;
        if (!field(line.expression) || at >= csv.size() || csv[at++] != ',' || !field(line.answer))
            return std::nullopt;
        lines.push_back(std::move(line));
        if (at < csv.size() && csv[at++] != '\n') return std::nullopt;
    }
    return lines;
}

namespace {

// An element's text with XML's escapes read: the named five and character numbers.
std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t end = text[at] == '&' ? text.find(';', at) : std::string::npos;
        if (end == std::string::npos) {
            out += text[at];
            continue;
        }
        const std::string name = text.substr(at + 1, end - at - 1);
        static const std::pair<const char*, char> named[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto& [entity, character] : named)
            if (name == entity) {
                out += character;
                known = true;
            }
        if (!known && name.size() > 1 && name[0] == '#') {
            const unsigned long code = name[1] == 'x' ? std::stoul(name.substr(2), nullptr, 16)
                                                      : std::stoul(name.substr(1));
            // As UTF-8.
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            known = true;
        }
        if (!known) {
            out += text[at];
            continue;
        }
        at = end;
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> storedExpressions(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    // Each line element, its expression element when it has one: an empty line has none.
    std::vector<std::string> lines;
    for (size_t at = text.find("<lines>"); at != std::string::npos;) {
        const size_t element = text.find("<line", at);
        if (element == std::string::npos) break;
        const size_t tagEnd = text.find('>', element);
        if (tagEnd == std::string::npos) return std::nullopt;
        const char after = text[element + 5];
        if (after != '>' && after != '/' && after != ' ') {
            at = tagEnd;  // <lines>
            continue;
        }
        lines.emplace_back();
        if (text[tagEnd - 1] == '/') {
            at = tagEnd;
            continue;
        }
        const size_t lineEnd = text.find("</line>", tagEnd);
        if (lineEnd == std::string::npos) return std::nullopt;
        const std::string body = text.substr(tagEnd + 1, lineEnd - tagEnd - 1);
        const std::string open = "<expression>", close = "</expression>";
        const size_t begin = body.find(open);
        const size_t end = begin == std::string::npos ? begin : body.find(close, begin);
        if (end != std::string::npos)
            lines.back() = unescaped(body.substr(begin + open.size(), end - begin - open.size()));
        at = lineEnd + 7;
    }
    return lines;
}

std::vector<std::string> withReferencesFollowing(const std::vector<std::string>& lines,
                                                 const std::function<long(long)>& place) {
    std::vector<std::string> moved;
    moved.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i];
        const long self = static_cast<long>(i);
        std::string out;
        size_t at = 0;
        for (;;) {
            const size_t reference = text.find("(___", at);
            if (reference == std::string::npos) break;
            const bool relative = text.compare(reference, 13, "(___rel_line(") == 0;
            const bool absolute = text.compare(reference, 13, "(___abs_line(") == 0;
            const size_t number = reference + 13;
            const size_t close = text.find("))", number);
            long value = 0;
            size_t used = 0;
            if ((relative || absolute) && close != std::string::npos) {
                try {
                    value = std::stol(text.substr(number, close - number), &used);
                } catch (const std::exception&) {
                    used = 0;
                }
            }
            if (used == 0 || used != close - number) {
                out += text.substr(at, reference + 1 - at);
                at = reference + 1;
                continue;
            }
            const long target = relative ? self + value : value;
            const long renumbered = relative ? place(target) - place(self) : place(target);
            out += text.substr(at, number - at) + std::to_string(renumbered);
            at = close;
        }
        moved.push_back(out + text.substr(at));
    }
    return moved;
}

std::vector<std::string> copiedLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

namespace {

// A declaration whose typed value is its answer is copied without it ("x = 5").
bool isDeclarationRepeatingItsAnswer(const std::string& expression, const std::string& answer) {
    const size_t equals = expression.find('=');
    if (equals == std::string::npos) return false;
    std::string value = expression.substr(equals + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return value == answer;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// What a reference typed by line number shows: the line's answer, the infinity sign on its own
// line, else the line it names.
std::string shownForLineNumber(unsigned long long number, size_t lineIndex,
                               const std::vector<std::string>& answers) {
    if (number - 1 == lineIndex) return "\u221E";
    if (number - 1 < answers.size() && !answers[number - 1].empty()) return answers[number - 1];
    return "Line " + std::to_string(number);
}

// A number as an answer is written, from a place of a text: digits grouped by commas, a
// fraction after a full stop, a power of ten after "×10^". Its digits without grouping or point,
// and the power of ten of its last digit.
struct WrittenNumber {
    size_t length = 0;
    std::string digits;
    long long lastDigitPower = 0;
};

std::optional<WrittenNumber> writtenNumberAt(const std::string& text, size_t at) {
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return std::nullopt;
    if (at > 0 && (std::isdigit(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '.' ||
                   text[at - 1] == ','))
        return std::nullopt;
    WrittenNumber number;
    size_t end = at;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 (text[end] == ',' && end + 1 < text.size() &&
                                  std::isdigit(static_cast<unsigned char>(text[end + 1]))))) {
        if (text[end] != ',') number.digits += text[end];
        ++end;
    }
    if (end + 1 < text.size() && text[end] == '.' &&
        std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
        for (++end; end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
             ++end) {
            number.digits += text[end];
            --number.lastDigitPower;
        }
    }
    const std::string power = "\u00D710^";
    if (text.compare(end, power.size(), power) == 0) {
        size_t digits = end + power.size();
        const bool negative = digits < text.size() && text[digits] == '-';
        if (negative) ++digits;
        size_t last = digits;
        while (last < text.size() && std::isdigit(static_cast<unsigned char>(text[last]))) ++last;
        if (last > digits && last - digits < 6) {
            const long long exponent = std::stoll(text.substr(digits, last - digits));
            number.lastDigitPower += negative ? -exponent : exponent;
            end = last;
        }
    }
    number.length = end - at;
    return number;
}

// Whether two written numbers are the same value as each shows it: the answer column writes a
// number from as many digits as its preferences say in the notation of a power of ten, where the
// file, read without those preferences, may write all its digits. The one written with fewer
// digits is the other rounded to them.
bool sameShownValue(const WrittenNumber& a, const WrittenNumber& b) {
    const auto strip = [](WrittenNumber n) {
        const size_t first = n.digits.find_first_not_of('0');
        n.digits = first == std::string::npos ? "0" : n.digits.substr(first);
        while (n.digits.size() > 1 && n.digits.back() == '0') {
            n.digits.pop_back();
            ++n.lastDigitPower;
        }
        return n;
    };
    const WrittenNumber x = strip(a), y = strip(b);
    const WrittenNumber& shorter = x.digits.size() <= y.digits.size() ? x : y;
    const WrittenNumber& longer = x.digits.size() <= y.digits.size() ? y : x;
    // The longer one's leading digits, rounded half up, at the shorter one's last power: none
    // of them kept when the rounding carries into a new leading digit (9.996 is 10, its zero
    // not written).
    const long long keep = static_cast<long long>(longer.digits.size()) -
                           (shorter.lastDigitPower - longer.lastDigitPower);
    if (keep < 0 || keep > static_cast<long long>(longer.digits.size())) return false;
    std::string rounded = longer.digits.substr(0, static_cast<size_t>(keep));
    if (static_cast<size_t>(keep) < longer.digits.size() && longer.digits[keep] >= '5') {
        size_t at = rounded.size();
        while (at > 0 && rounded[at - 1] == '9') rounded[--at] = '0';
        if (at == 0)
            rounded.insert(rounded.begin(), '1');
        else
            ++rounded[at - 1];
    }
    WrittenNumber roundedNumber{0, rounded, shorter.lastDigitPower};
    const WrittenNumber r = strip(roundedNumber);
    return r.digits == shorter.digits && r.lastDigitPower == shorter.lastDigitPower;
}

// Whether the window's copy of a line reads as the file's text from these places on. A reference
// typed by line number that is still text ("line3": its line has not been left since) reads as
// what its token would show; the digits of a token's answer may follow it ("line3" before a
// token showing 5 copies as "line35"), so each length of its number is tried.
bool readsAs(const std::string& copied, size_t i, const std::string& file, size_t j,
             size_t lineIndex, const std::vector<std::string>& answers) {
    while (i < copied.size()) {
        // The engine reads the reference after a word too ("hoursline3"), so a letter before
        // it does not rule it out.
        const bool reference = i + 4 < copied.size() && std::tolower(copied[i]) == 'l' &&
                               std::tolower(copied[i + 1]) == 'i' &&
                               std::tolower(copied[i + 2]) == 'n' &&
                               std::tolower(copied[i + 3]) == 'e' &&
                               std::isdigit(static_cast<unsigned char>(copied[i + 4]));
        if (reference) {
            size_t end = i + 4;
            while (end < copied.size() && std::isdigit(static_cast<unsigned char>(copied[end])))
                ++end;
            for (size_t digits = 1; digits <= end - i - 4 && digits <= 9; ++digits) {
                const unsigned long long number = std::stoull(copied.substr(i + 4, digits));
                if (number == 0) break;
                const std::string shown = shownForLineNumber(number, lineIndex, answers);
                if (file.compare(j, shown.size(), shown) == 0 &&
                    readsAs(copied, i + 4 + digits, file, j + shown.size(), lineIndex, answers))
                    return true;
            }
        }
        // A number the window writes in another notation than the file.
        const std::optional<WrittenNumber> shownNumber = writtenNumberAt(copied, i);
        const std::optional<WrittenNumber> keptNumber = writtenNumberAt(file, j);
        // The file's number may run on into the answer a typed reference after it shows
        // ("79008.35line7" against "79008.35386"): when the rest does not read alike, the
        // characters are compared one by one instead.
        if (shownNumber && keptNumber &&
            copied.compare(i, shownNumber->length, file, j, keptNumber->length) != 0 &&
            sameShownValue(*shownNumber, *keptNumber) &&
            readsAs(copied, i + shownNumber->length, file, j + keptNumber->length, lineIndex,
                    answers))
            return true;
        if (j >= file.size() || copied[i] != file[j]) return false;
        ++i;
        ++j;
    }
    return j == file.size();
}

}  // namespace

std::string disagreement(const ShownDocument& shown, const std::vector<FileLine>& given) {
    std::ostringstream out;
    // All of a text selected ends at the start of its last line: an empty last line is not
    // among the selected lines the window copies.
    std::vector<FileLine> file = given;
    if (file.size() == shown.expressionsAndResults.size() + 1 && file.back().expression.empty() &&
        file.back().answer.empty())
        file.pop_back();
    const size_t lines =
        std::max({shown.expressionsAndResults.size(), shown.results.size(), file.size()});
    if (shown.expressionsAndResults.size() != file.size() || shown.results.size() != file.size())
        out << "the window shows " << shown.expressionsAndResults.size() << " lines ("
            << shown.results.size() << " answers), the file holds " << file.size() << "\n";
    for (size_t i = 0; i < lines; ++i) {
        const std::string none = "(no line)";
        const std::string& copied =
            i < shown.expressionsAndResults.size() ? shown.expressionsAndResults[i] : none;
        const std::string& answer = i < shown.results.size() ? shown.results[i] : none;
        const FileLine kept = i < file.size() ? file[i] : FileLine{none, none};
        const bool sameAnswer = readsAs(answer, 0, kept.answer, 0, i, {});
        const auto reads = [&](const std::string& text) {
            return readsAs(copied, 0, text, 0, i, shown.results);
        };
        const bool sameLine =
            reads(kept.answer.empty() ? kept.expression : kept.expression + " = " + kept.answer) ||
            (reads(kept.expression) && isDeclarationRepeatingItsAnswer(copied, kept.answer));
        if (sameAnswer && sameLine) continue;
        out << "line " << i + 1 << ": the window shows " << quoted(copied) << " answering "
            << quoted(answer) << "; the file holds " << quoted(kept.expression) << " answering "
            << quoted(kept.answer) << "\n";
    }
    return out.str();
}

}  // namespace Desktop
