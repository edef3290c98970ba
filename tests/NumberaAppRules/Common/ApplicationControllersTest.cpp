/*
 * Exercises the application-wide controllers: observer lists that call a member function on each
 * observer that implements it, app-controller lives begun in order and ended in reverse, the
 * process-wide attribute store, and the texts and mail links of the global actions. The observer
 * tests read the order of calls from the log that Listener writes to. The action-text tests set a
 * known application identity in SetUp and restore the previous one in TearDown, so version and
 * build numbers are predictable.
 */
#include <string>
#include <vector>

#include "AppRulesTestSupport.h"
#include "NBAttributesController.h"
#include "NBGlobalActionTexts.h"
#include "NBInterfaceRules.h"
#include "NBObservableController.h"
#include "NBStandardAppController.h"
#include "NKFunctions.h"

namespace {

// Observers of two messages; the plain observer answers neither.
struct Refreshing {
    virtual ~Refreshing() = default;
    virtual void refresh() = 0;
};
struct Renaming {
    virtual ~Renaming() = default;
    virtual void rename(const std::string& name) = 0;
};

// Implements both messages and logs each one as its name followed by the message, so the log shows
// who heard what, and in which order.
struct Listener : NBObserver, Refreshing, Renaming {
    explicit Listener(std::vector<std::string>& log, std::string name)
        : m_log(log), m_name(std::move(name)) {}
    void refresh() override { m_log.push_back(m_name + " refresh"); }
    void rename(const std::string& name) override { m_log.push_back(m_name + " " + name); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Implements neither message, so notifying has to pass over it.
struct PlainObserver : NBObserver {};

TEST(ObservableController, ObserversHearMessagesInListOrder) {
    std::vector<std::string> log;
    Listener first(log, "first"), second(log, "second");
    PlainObserver plain;
    NBObservableController controller;
    controller.addObserver(&first);
    controller.addObserver(&plain);
    controller.addObserver(&second);
    // The plain observer sits between the two listeners yet leaves no entry, so only observers
    // implementing the selector's interface are called.
    controller.notifyObserversUsingSelector(&Refreshing::refresh);
    // Arguments after the selector are passed on to each call.
    controller.notifyObserversUsingSelector(&Renaming::rename, std::string("x"));
    EXPECT_EQ(log,
              (std::vector<std::string>{"first refresh", "second refresh", "first x", "second x"}));
}

TEST(ObservableController, ADuplicateIsWarnedAboutAndHearsTwiceUntilRemoved) {
    std::vector<std::string> log;
    Listener listener(log, "l");
    NBObservableController controller;
    CapturedDiagnostics diagnostics;
    controller.addObserver(&listener);
    EXPECT_TRUE(diagnostics.messages().empty());
    // A second add warns once and lists the observer twice, which is why one refresh leaves two
    // log entries.
    controller.addObserver(&listener);
    EXPECT_EQ(diagnostics.count("Warning: Adding an observer multiple times"), 1u);
    controller.notifyObserversUsingSelector(&Refreshing::refresh);
    EXPECT_EQ(log.size(), 2u);

    // One removal takes out both listings, leaving the list empty without a warning.
    controller.removeObserver(&listener);
    EXPECT_TRUE(controller.observers().empty());
    EXPECT_EQ(diagnostics.count("Warning: Removing an unlisted observer"), 0u);
    // Removing it again warns once and changes nothing, so the log stays at two entries.
    controller.removeObserver(&listener);
    EXPECT_EQ(diagnostics.count("Warning: Removing an unlisted observer"), 1u);
    controller.notifyObserversUsingSelector(&Refreshing::refresh);
    EXPECT_EQ(log.size(), 2u);
}

// An observer may leave the list while it is being told.
struct Leaving : NBObserver, Refreshing {
    NBObservableController* controller = nullptr;
    int heard = 0;
    // Removes itself mid-notification; the test expects the observer after it to be told all the
    // same.
    void refresh() override {
        ++heard;
        controller->removeObserver(this);
    }
};

TEST(ObservableController, AnObserverMayRemoveItselfWhileTold) {
    NBObservableController controller;
    Leaving a, b;
    a.controller = b.controller = &controller;
    controller.addObserver(&a);
    controller.addObserver(&b);
    controller.notifyObserversUsingSelector(&Refreshing::refresh);
    EXPECT_EQ(a.heard, 1);
    EXPECT_EQ(b.heard, 1);
    EXPECT_TRUE(controller.observers().empty());
}

struct RecordingLife : NBControllerLife {
    RecordingLife(std::vector<std::string>& log, std::string name) : log(log), name(name) {}
    void beginLife() override { log.push_back("begin " + name); }
    void endLife() override { log.push_back("end " + name); }
    std::vector<std::string>& log;
    std::string name;
};

// Keeps the base lifetime hooks, which must add nothing to the log.
struct SilentLife : NBControllerLife {};

struct TestAppController : NBStandardAppController {
    using NBStandardAppController::NBStandardAppController;
    // Hands the base controller the test's own list, null entries included.
    std::vector<NBControllerLife*> controllers() override { return lives; }
    std::vector<NBControllerLife*> lives;
};

TEST(StandardAppController, LivesBeginInOrderAndEndInReverse) {
    std::vector<std::string> log;
    RecordingLife defaults(log, "defaults"), colours(log, "colours"), menu(log, "menu");
    SilentLife mathKeys;
    ManualClock clock(1234.5);
    TestAppController app(&clock);
    // The null entry is skipped and the silent life logs nothing, so only the three recording
    // lives appear: begun in list order and ended in reverse.
    app.lives = {&defaults, &colours, nullptr, &mathKeys, &menu};
    app.beginControllerLives();
    app.endControllerLives();
    EXPECT_EQ(log, (std::vector<std::string>{"begin defaults", "begin colours", "begin menu",
                                             "end menu", "end colours", "end defaults"}));
    // The launch time is read from the injected clock.
    EXPECT_DOUBLE_EQ(app.launchTime(), 1234.5);
}

TEST(StandardAppController, InfoDictionaryNamesTheApplication) {
    const NKApplicationIdentity saved = NKGetApplicationIdentity();
    // Version, identifier and build, which the info dictionary reports under its Creator keys.
    NKSetApplicationIdentity({u"2.1", u"app.numbera", u"210"});
    TestAppController app;
    const auto info = app.appInfoDictionary();
    EXPECT_EQ(info.at(u"CreatorVersion"), u"2.1");
    EXPECT_EQ(info.at(u"CreatorID"), u"app.numbera");
    EXPECT_EQ(info.at(u"CreatorBuild"), u"210");
    // Without an injected clock the launch time is still a positive value.
    EXPECT_GT(app.launchTime(), 0);
    NKSetApplicationIdentity(saved);
}

TEST(AttributesController, StoresValuesByKeyForTheWholeProcess) {
    auto& attributes = NBAttributesController::sharedInstance();
    EXPECT_EQ(&attributes, &NBAttributesController::sharedInstance());
    EXPECT_FALSE(attributes.valueForKey("panel").has_value());
    attributes.setValue(std::string("numerals"), "panel");
    EXPECT_EQ(std::any_cast<std::string>(attributes.valueForKey("panel")), "numerals");
    EXPECT_EQ(attributes.dataSource().count("panel"), 1u);
    // Setting an empty any clears the key rather than storing an empty value.
    attributes.setValue(std::any(), "panel");
    EXPECT_FALSE(attributes.valueForKey("panel").has_value());
}

// Undoes percent escapes, so "%20" becomes a space and "%0A" a newline. A percent sign without two
// characters after it is kept as it is.
std::string decoded(const std::string& escaped) {
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size()) {
            out.push_back(static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(escaped[i]);
        }
    }
    return out;
}

// The application identity is global, so each test sets a known one and puts the process's own
// identity back afterwards.
class GlobalActionTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        m_saved = NKGetApplicationIdentity();
        NKSetApplicationIdentity({u"2.1", u"app.numbera", u"210"});
    }
    void TearDown() override { NKSetApplicationIdentity(m_saved); }
    NKApplicationIdentity m_saved;
};

TEST_F(GlobalActionTexts, VersionTextNamesVersionAndBuild) {
    EXPECT_EQ(NBGlobalActionTexts::versionText(), u"2.1 (Build 210)");
    NKSetApplicationIdentity({});
    // With an empty identity the fixed wording stays around the empty version and build.
    EXPECT_EQ(NBGlobalActionTexts::versionText(), u" (Build )");
}

TEST_F(GlobalActionTexts, FeedbackMailCarriesSubjectAndBodyEscaped) {
    const std::string url = NBGlobalActionTexts::feedbackMailURL();
    const std::string prefix = "mailto:feedback@numbera.app?SUBJECT=Numbera%202%20Feedback&BODY=";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::string body = url.substr(prefix.size());
    // None of these characters may appear unescaped in the body, since each would break the query
    // of the mail link or end it early.
    EXPECT_EQ(body.find_first_of(" \n&?=#"), std::string::npos) << body;
    // Decoded, the body carries the version and build from the identity set in SetUp.
    EXPECT_EQ(decoded(body), "Feedback for Numbera 2.1 (Build 210):\n\ninsert feedback here...");
}

TEST_F(GlobalActionTexts, BugReportNamesTheSystemAndVersion) {
    const std::string url = NBGlobalActionTexts::bugReportMailURL();
    const std::string prefix = "mailto:bugs@numbera.app?SUBJECT=Numbera%202%20Bug%20Report&BODY=";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::string body = decoded(url.substr(prefix.size()));
    EXPECT_EQ(body.rfind("Hello,\n\nI seem to have found a bug!\n\nShort description\n", 0), 0u);
    // The body ends with the system version and processor type that the interface rules report, so
    // the expected ending is built from those same calls.
    const std::string system = NBUtf8(operatingSystemVersion());
    const std::string processor = NBUtf8(processorType());
    const std::string ending =
        "My Computer\nMac OS " + system + "\nProcessor: " + processor + "\nNumbera 2.1 (Build 210)";
    // Guards the substr below, which would otherwise start before the beginning of the body.
    ASSERT_GE(body.size(), ending.size());
    EXPECT_EQ(body.substr(body.size() - ending.size()), ending);
}

TEST(GlobalActionAddresses, IntroductionMovieIsOnTheWebHost) {
    EXPECT_EQ(NBGlobalActionTexts::introductionMovieURL(),
              "https://numbera.app/numbera/videos/introduction");
}

}  // namespace
