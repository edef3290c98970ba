// The text of a PDF page as a reader sees it: lines of words, left to right, and whether an
// answer stands whole at the end of a line (the answers' column is the rightmost).
#ifndef NUMBERA_TESTS_PDF_TEXT_H
#define NUMBERA_TESTS_PDF_TEXT_H

#include <poppler-qt6.h>

#include <QRectF>
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace PDFText {

// A run of words at one height of a page, left to right.
struct Line {
    double top = 0, bottom = 0;
    std::vector<std::pair<std::string, QRectF>> words;
};

// The lines of text of a page: words whose boxes share most of their height.
inline std::vector<Line> linesOf(Poppler::Page& page) {
    std::vector<Line> lines;
    for (const auto& box : page.textList()) {
        const QRectF rect = box->boundingBox();
        auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) {
            const double overlap = std::min(l.bottom, rect.bottom()) - std::max(l.top, rect.top());
            return overlap > 0.5 * std::min(l.bottom - l.top, rect.height());
        });
        if (line == lines.end()) {
            lines.push_back({rect.top(), rect.bottom(), {}});
            line = lines.end() - 1;
        }
        line->top = std::min(line->top, rect.top());
        line->bottom = std::max(line->bottom, rect.bottom());
        line->words.emplace_back(box->text().toStdString(), rect);
    }
    for (Line& line : lines)
        std::sort(line.words.begin(), line.words.end(),
                  [](const auto& a, const auto& b) { return a.second.left() < b.second.left(); });
    return lines;
}

// The words of a text, as a PDF's text splits them.
inline std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::stringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Where the answer stands at the end of the line (its first word's box), if it does.
inline std::optional<QRectF> answerAtEnd(const Line& line, const std::vector<std::string>& answer) {
    if (answer.empty() || line.words.size() < answer.size()) return std::nullopt;
    const size_t from = line.words.size() - answer.size();
    for (size_t i = 0; i < answer.size(); ++i)
        if (line.words[from + i].first != answer[i]) return std::nullopt;
    return line.words[from].second;
}

// The answers of a document, found at the ends of lines of text: looked up by their last word.
class Answers {
  public:
    explicit Answers(const std::vector<std::string>& answers) {
        for (const std::string& answer : answers) {
            if (m_expected[answer]++ > 0) continue;
            std::vector<std::string> words = wordsOf(answer);
            if (!words.empty()) m_byLastWord[words.back()].emplace_back(answer, std::move(words));
        }
    }
    // How many lines of the document show each answer.
    const std::map<std::string, int>& expected() const { return m_expected; }
    // The answer the line ends with (the longest, when several do) and its first word's box.
    std::optional<std::pair<std::string, QRectF>> atEndOf(const Line& line) const {
        if (line.words.empty()) return std::nullopt;
        const auto candidates = m_byLastWord.find(line.words.back().first);
        if (candidates == m_byLastWord.end()) return std::nullopt;
        std::optional<std::pair<std::string, QRectF>> found;
        size_t longest = 0;
        for (const auto& [answer, words] : candidates->second)
            if (const auto at = answerAtEnd(line, words); at && words.size() > longest) {
                found = {answer, *at};
                longest = words.size();
            }
        return found;
    }

  private:
    std::map<std::string, int> m_expected;
    std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>>
        m_byLastWord;
};

// The answers of a text export ("expression = answer" a line), of the lines that have one.
inline std::vector<std::string> answersOfTextExport(const std::string& text) {
    std::vector<std::string> answers;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.rfind(" = ");
        if (at != std::string::npos && at + 3 < line.size()) answers.push_back(line.substr(at + 3));
    }
    return answers;
}

}  // namespace PDFText

#endif
