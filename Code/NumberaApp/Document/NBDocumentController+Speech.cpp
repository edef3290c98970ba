// Speaking lines and answers through the desktop's speech engine.
#include <QTextCursor>
#include <QTextDocument>
#include <QTextToSpeech>

#include "NBDocumentController.h"
#include "NBSpeechText.h"
#include "NBTextAttachment.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NBWords.h"
#include "NCLineCollection.h"
#include "NSLocalizedString.h"

bool NBDocumentController::speechAvailable() {
    // Without an engine plugin nothing can speak.
    static const bool available = !QTextToSpeech::availableEngines().isEmpty();
    return available;
}

QString NBDocumentController::speechStringForKeyLines() const {
    std::vector<NBSpokenLine> lines;
    for (uint64_t index : keyOrSelectedLines().indexes()) {
        NBSpokenLine line;
        line.index = index;
        // A reference is spoken as the answer it shows.
        line.text = m_textViewController->detokenizedTextOfLine(index);
        line.answer = m_answerColumnController->formattedResultOnLine(index);
        lines.push_back(std::move(line));
    }
    // Symbols are spoken as the words of the operator lists ("×" as "times").
    return QString::fromStdU16String(speechStringForLines(lines, NBWords::speechWords(),
                                                          u" " + NSLocalizedString(u"is") + u" "));
}

bool NBDocumentController::isSpeaking() const {
    return m_speechSynthesizer && m_speechSynthesizer->state() == QTextToSpeech::Speaking;
}

namespace {

QTextToSpeech* synthesizer(QTextToSpeech*& kept, QObject* owner) {
    if (kept) return kept;
    kept = new QTextToSpeech(owner);
    // The desktop's preferred engine can be unusable (speech-dispatcher's, with no daemon
    // running): another installed engine speaks instead.
    if (kept->state() == QTextToSpeech::Error) {
        for (const QString& engine : QTextToSpeech::availableEngines()) {
            if (engine == kept->engine()) continue;
            auto* other = new QTextToSpeech(engine, owner);
            if (other->state() == QTextToSpeech::Error) {
                delete other;
                continue;
            }
            delete kept;
            kept = other;
            break;
        }
    }
    return kept;
}

}  // namespace

void NBDocumentController::startSpeaking() {
    if (!speechAvailable() || !m_textView) return;
    // The selected text, or all of it, as it reads: references as their answers.
    const QTextCursor selection = m_textView->textCursor();
    const int from = selection.hasSelection() ? selection.selectionStart() : 0;
    const int to = selection.hasSelection() ? selection.selectionEnd()
                                            : m_textView->document()->characterCount() - 1;
    synthesizer(m_speechSynthesizer, this)->stop();
    m_speechSynthesizer->say(QString::fromStdU16String(NBDetokenizedText(
        m_textView->document(), from, to, 1, m_textViewController->textAttachmentController())));
}

void NBDocumentController::speakSelectedLines() {
    if (!speechAvailable()) return;
    synthesizer(m_speechSynthesizer, this)->stop();
    m_speechSynthesizer->say(speechStringForKeyLines());
}

void NBDocumentController::speakAnswer(int tag) {
    if (!speechAvailable()) return;
    const int64_t line = tag == -1 ? m_keyLineNumber : tag;
    if (line < 0) return;
    synthesizer(m_speechSynthesizer, this)
        ->say(QString::fromStdU16String(
            m_answerColumnController->formattedResultOnLine(static_cast<uint64_t>(line))));
}

void NBDocumentController::stopSpeech() {
    if (m_speechSynthesizer) m_speechSynthesizer->stop();
}
