// A speech engine for the tests' desktop: it speaks nothing, and appends each text it is given
// to speak, one line each, to the file named by NUMBERA_TEST_SPEECH_LOG. Found before the
// system's engines (its priority is higher) when its folder is in QT_PLUGIN_PATH, so that a
// test reads what the program handed to the desktop's speech engine. With NUMBERA_TEST_SPEECH_FAILS
// set it fails as an engine without a sound device does: it takes the text, then turns to its
// error state.
#include <QFile>
#include <QLocale>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QTimer>
#include <QVoice>

namespace {

class TestSpeechEngine : public QTextToSpeechEngine {
    Q_OBJECT

  public:
    using QTextToSpeechEngine::QTextToSpeechEngine;

    QList<QLocale> availableLocales() const override { return {QLocale(QLocale::English)}; }
    QList<QVoice> availableVoices() const override { return {}; }

    void say(const QString& text) override {
        QFile log(qEnvironmentVariable("NUMBERA_TEST_SPEECH_LOG"));
        if (log.open(QIODevice::Append)) log.write(text.toUtf8() + '\n');
        if (!qEnvironmentVariableIsEmpty("NUMBERA_TEST_SPEECH_FAILS")) {
            QTimer::singleShot(100, this, [this] {
                m_error = QTextToSpeech::ErrorReason::Playback;
                setState(QTextToSpeech::Error);
            });
            return;
        }
        setState(QTextToSpeech::Speaking);
        // As long as a short sentence takes to say.
        QTimer::singleShot(1500, this, [this] { setState(QTextToSpeech::Ready); });
    }
    void stop(QTextToSpeech::BoundaryHint) override { setState(QTextToSpeech::Ready); }
    void pause(QTextToSpeech::BoundaryHint) override { setState(QTextToSpeech::Paused); }
    void resume() override { setState(QTextToSpeech::Speaking); }

    double rate() const override { return 0; }
    bool setRate(double) override { return true; }
    double pitch() const override { return 0; }
    bool setPitch(double) override { return true; }
    QLocale locale() const override { return QLocale(QLocale::English); }
    bool setLocale(const QLocale&) override { return true; }
    double volume() const override { return 1; }
    bool setVolume(double) override { return true; }
    QVoice voice() const override { return {}; }
    bool setVoice(const QVoice&) override { return true; }
    QTextToSpeech::State state() const override { return m_state; }
    QTextToSpeech::ErrorReason errorReason() const override { return m_error; }
    QString errorString() const override {
        return m_error == QTextToSpeech::ErrorReason::NoError ? QString()
                                                              : QStringLiteral("no sound device");
    }

  private:
    void setState(QTextToSpeech::State state) {
        if (state == m_state) return;
        m_state = state;
        emit stateChanged(state);
    }

    QTextToSpeech::State m_state = QTextToSpeech::Ready;
    QTextToSpeech::ErrorReason m_error = QTextToSpeech::ErrorReason::NoError;
};

}  // namespace

class TestSpeechEnginePlugin : public QObject, public QTextToSpeechPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "TestSpeechEngine.json")
    Q_INTERFACES(QTextToSpeechPlugin)

  public:
    QTextToSpeechEngine* createTextToSpeechEngine(const QVariantMap&, QObject* parent,
                                                  QString*) const override {
        return new TestSpeechEngine(parent);
    }
};

#include "TestSpeechEngine.moc"
