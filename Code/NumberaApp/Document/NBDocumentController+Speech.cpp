// Speaking lines and answers through the desktop's speech engine.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextToSpeech>
#include <algorithm>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBDocumentController.h"
#include "NBInterfaceHelpers.h"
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

namespace {

// An engine that failed to speak in this session; its problem stays known.
bool& engineFailed() {
    static bool failed = false;
    return failed;
}

// Whether a sound server or a sound card is there for an engine that plays through them: the
// server's socket in the runtime folder, a server named in the environment, or a card of the
// kernel's.
bool soundOutputPresent() {
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && (QFile::exists(runtime + QStringLiteral("/pulse/native")) ||
                               QFile::exists(runtime + QStringLiteral("/pipewire-0"))))
        return true;
    QFile cards(QStringLiteral("/proc/asound/cards"));
    if (!cards.open(QIODevice::ReadOnly)) return false;
    const QByteArray listed = cards.readAll().trimmed();
    return !listed.isEmpty() && !listed.contains("no soundcards");
}

}  // namespace

QString NBDocumentController::speechProblem() {
    if (!speechAvailable())
        return NBAppResources::toQString(NSLocalizedString(u"No speech engine is installed"));
    if (engineFailed())
        return NBAppResources::toQString(NSLocalizedString(u"The speech engine failed"));
    // Debian's engines play through the sound system; one of another kind may not need it.
    const QStringList engines = QTextToSpeech::availableEngines();
    const bool playsSound = std::all_of(engines.begin(), engines.end(), [](const QString& engine) {
        return engine == QLatin1String("speechd") || engine == QLatin1String("flite");
    });
    if (playsSound && !soundOutputPresent())
        return NBAppResources::toQString(NSLocalizedString(u"No sound output"));
    return QString();
}

void NBDocumentController::tellSpeechProblem(const QString& problem) {
    static QSet<QString> told;
    if (problem.isEmpty() || told.contains(problem)) return;
    told.insert(problem);
    Diagnostics::error("Warning: speech cannot be heard: " + problem.toStdString());
    QWidget* window = m_textView ? m_textView->window() : nullptr;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, QString(),
                        NBAppResources::toQString(NSLocalizedString(u"Speech cannot be heard: %@."))
                            .replace(QStringLiteral("%@"), problem.toLower()),
                        QMessageBox::Ok, window);
    alert->setInformativeText(NBAppResources::toQString(NSLocalizedString(
        u"Speech needs a speech engine (speech-dispatcher with a voice) and a sound output: a "
        u"running sound server or a sound device.")));
    alert->setObjectName(QStringLiteral("speechProblemAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    NBOpenInFront(alert);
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

void NBDocumentController::say(const QString& text) {
    if (const QString problem = speechProblem(); !problem.isEmpty()) {
        tellSpeechProblem(problem);
        return;
    }
    QTextToSpeech* speech = synthesizer(m_speechSynthesizer, this);
    if (speech->state() == QTextToSpeech::Error) {
        engineFailed() = true;
        tellSpeechProblem(speechProblem());
        return;
    }
    // An engine that fails while it speaks is told once too.
    if (!speech->property("watched").toBool()) {
        speech->setProperty("watched", true);
        connect(speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state != QTextToSpeech::Error) return;
            engineFailed() = true;
            tellSpeechProblem(speechProblem());
        });
    }
    speech->say(text);
}

void NBDocumentController::startSpeaking() {
    if (!speechAvailable() || !m_textView) return;
    // The selected text, or all of it, as it reads: references as their answers.
    const QTextCursor selection = m_textView->textCursor();
    const int from = selection.hasSelection() ? selection.selectionStart() : 0;
    const int to = selection.hasSelection() ? selection.selectionEnd()
                                            : m_textView->document()->characterCount() - 1;
    stopSpeech();
    say(QString::fromStdU16String(NBDetokenizedText(
        m_textView->document(), from, to, 1, m_textViewController->textAttachmentController())));
}

void NBDocumentController::speakSelectedLines() {
    if (!speechAvailable()) return;
    stopSpeech();
    say(speechStringForKeyLines());
}

void NBDocumentController::speakAnswer(int tag) {
    if (!speechAvailable()) return;
    const int64_t line = tag == -1 ? m_keyLineNumber : tag;
    if (line < 0) return;
    say(QString::fromStdU16String(
        m_answerColumnController->formattedResultOnLine(static_cast<uint64_t>(line))));
}

void NBDocumentController::stopSpeech() {
    if (m_speechSynthesizer) m_speechSynthesizer->stop();
}
