// The preferences window: its panes and their titles, the resize that keeps the top edge, the
// pane remembered, the number signs that never become equal (and re-format the documents at
// once), the decimal places capped at 50 with an alert, the restart notices, the syntax
// colours and the pane content installed from outside.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBColorManager.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBEnvironmentController.h"
#include "NBLocalizationHelper.h"
#include "NBMenuController.h"
#include "NBPreferencesWindowController.h"
#include "NBTextView.h"
#include "NBUserDefaultsController.h"
#include "NKEnvironment.h"
#include "NotificationCenter.h"
#include "QtSettings.h"

namespace {

// The pane identifiers in toolbar order; the titles test pairs them by index with its label list.
const QStringList kPanes = {NBPrefPaneGeneral, NBPrefPaneEditing, NBPrefPaneUnits,
                            NBPrefPaneNumbers, NBPrefPaneStyle,   NBPrefPaneMathKey,
                            NBPrefPaneLanguage};

// The fixture turns the welcome window off and counts each NBSimpleLocaleChanged post in m_posted.
// This lets a sign change be seen to post once, and a repeated or refused one to post nothing.
class PreferencesWindow : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        m_localeChanges = NotificationCenter::defaultCenter().addObserver(
            NBSimpleLocaleChanged, nullptr, nullptr, [this](const NSNotification&) { ++m_posted; });
    }
    void TearDown() override {
        // The observer's lambda captures this, so it is removed before the fixture goes away,
        // preventing a later post from reaching a destroyed test object.
        NotificationCenter::defaultCenter().removeObserver(m_localeChanges);
        AppTest::TearDown();
    }

    // Launches only when no application is running yet, so a test that launched and made documents
    // first keeps them. The transition is finished so that size and title checks see the final
    // pane.
    NBPreferencesWindowController& showPreferences() {
        if (!app()) launch();
        NBPreferencesWindowController& preferences = app()->preferencesController();
        preferences.show();
        preferences.finishTransition();
        return preferences;
    }
    // Completes the fade at once, so the window's title, height and current pane are already final
    // when the test reads them.
    static void switchTo(NBPreferencesWindowController& preferences, const QString& pane) {
        preferences.switchToPaneWithIdentifier(pane);
        preferences.finishTransition();
    }
    // Looks up a field by object name in the Numbers pane only; it returns nullptr when there is
    // none, which the tests assert against.
    static QLineEdit* field(NBPreferencesWindowController& preferences, const char* name) {
        return preferences.paneView(NBPrefPaneNumbers)->findChild<QLineEdit*>(name);
    }
    // Types into the field as the user does and ends the edit with Return.
    static void enter(QLineEdit* field, const QString& text) {
        // Selecting first makes the typed text replace the whole value instead of being inserted
        // into it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // Delivers queued updates, such as the other sign field changing, before the test reads
        // them.
        QCoreApplication::processEvents();
    }
    static std::u16string sign(const char* key) {
        // An absent key reads as an empty string.
        return NBUserDefaultsController::stringForKey(key).value_or(u"");
    }

    int m_posted = 0;
    NotificationObserver m_localeChanges;
};

TEST_F(PreferencesWindow, HasItsPanesInOrderAndTitlesTheWindowWithThePanesLabel) {
    NBPreferencesWindowController& preferences = showPreferences();
    QStringList toolbar;
    // The toolbar actions carry the pane identifiers as object names, in toolbar order.
    for (QAction* item : preferences.toolbar()->actions()) toolbar << item->objectName();
    EXPECT_EQ(toolbar, kPanes);
    EXPECT_EQ(preferences.toolbar()->objectName(), "NUMBERA-two");
    const QStringList labels = {"General", "Editing", "Units",   "Formatting",
                                "Styling", "MathKey", "Language"};
    for (int i = 0; i < kPanes.size(); ++i) {
        switchTo(preferences, kPanes[i]);
        EXPECT_EQ(preferences.window()->windowTitle(), labels[i]);
        EXPECT_EQ(preferences.currentPaneView(), preferences.paneView(kPanes[i]));
        EXPECT_TRUE(preferences.currentPaneView()->isVisible()) << kPanes[i].toStdString();
        saveScreenshot(preferences.window(), "prefs-pane-" + labels[i].toLower());
    }
    // The panes were made once, on the first switch.
    EXPECT_TRUE(preferences.loadedNibs());
    // Keeping the widget pointer shows that switching back reuses the pane rather than rebuilding
    // it.
    QWidget* general = preferences.paneView(NBPrefPaneGeneral);
    switchTo(preferences, NBPrefPaneGeneral);
    EXPECT_EQ(preferences.paneView(NBPrefPaneGeneral), general);
    // An unknown identifier yields no pane and an empty label, with no error.
    EXPECT_EQ(preferences.paneView("NBPrefPaneNoSuchPane"), nullptr);
    EXPECT_TRUE(preferences.preferencesLabelForPaneIdentifier(preferences, "nope").isEmpty());
}

TEST_F(PreferencesWindow, SwitchingResizesWithTheTopEdgeInPlaceAndFadesTheNewPaneIn) {
    NBPreferencesWindowController& preferences = showPreferences();
    switchTo(preferences, NBPrefPaneGeneral);
    QMainWindow* window = preferences.window();
    // The top edge and height are captured while General is shown, to compare after the switch.
    const int top = window->geometry().top();
    const int generalHeight = window->height();
    // Called without finishTransition so the fade can be observed while it runs.
    preferences.switchToPaneWithIdentifier(NBPrefPaneNumbers);
    // The new pane is on its way in, not yet at full opacity.
    EXPECT_TRUE(preferences.transitionView()->inTransition());
    ASSERT_TRUE(pumpEventsUntil([&] { return !preferences.transitionView()->inTransition(); }));
    const int toolbar = preferences.toolbar()->sizeHint().height();
    // Once the fade ends, the window height is the pane's height plus the toolbar's hint height,
    // and the top edge stays where it was.
    EXPECT_EQ(window->height(), preferences.paneView(NBPrefPaneNumbers)->height() + toolbar);
    EXPECT_NE(window->height(), generalHeight);
    EXPECT_EQ(window->geometry().top(), top);

    // The pane already shown: nothing happens.
    preferences.switchToPaneWithIdentifier(NBPrefPaneNumbers);
    EXPECT_FALSE(preferences.transitionView()->inTransition());
    // An unknown pane changes nothing.
    preferences.switchToPaneWithIdentifier("NBPrefPaneNoSuchPane");
    EXPECT_EQ(preferences.currentPaneIdentifier(), NBPrefPaneNumbers);
}

TEST_F(PreferencesWindow, TheLastPaneShowsAgainAfterARelaunch) {
    NBPreferencesWindowController& first = showPreferences();
    switchTo(first, NBPrefPaneStyle);
    first.window()->close();
    // Once the window is deleted, the QPointer turns null, which shows the relaunch tore down the
    // old window.
    QPointer<QMainWindow> firstWindow = first.window();
    launch();  // a fresh application with the same settings
    EXPECT_TRUE(firstWindow.isNull());
    NBPreferencesWindowController& second = showPreferences();
    // The last pane comes back from the saved settings, with its title.
    EXPECT_EQ(second.currentPaneIdentifier(), NBPrefPaneStyle);
    EXPECT_EQ(second.window()->windowTitle(), "Styling");
}

TEST_F(PreferencesWindow, EqualSignsMoveTheOtherAsideAndDocumentsReformatAtOnce) {
    NBAppController& app = launch();
    NBDocumentWindow* document = app.documents().newDocument();
    QTest::keyClicks(document->textView(), "1234.5");
    // With the default signs, the typed 1234.5 is answered as 1,234.5.
    ASSERT_EQ(answerTexts(document->document()), QStringList({"1,234.5"}));

    NBPreferencesWindowController& preferences = showPreferences();
    switchTo(preferences, NBPrefPaneNumbers);
    QLineEdit* decimal = field(preferences, "decimalPointSignField");
    QLineEdit* thousands = field(preferences, "thousandsSeparatorSignField");
    ASSERT_NE(decimal, nullptr);
    ASSERT_NE(thousands, nullptr);

    // A comma as decimal sign would equal the comma thousands separator, so the separator is moved
    // to a full stop and a single change is posted.
    enter(decimal, ",");
    EXPECT_EQ(sign(NBDecimalPointSign), u",");
    EXPECT_EQ(sign(NBThousandsSeperatorSign), u".");
    EXPECT_EQ(thousands->text(), ".");
    EXPECT_EQ(m_posted, 1);
    ASSERT_TRUE(pumpEventsUntil([&] {
        return answerTexts(document->document()) == QStringList({"1.234,5"});
    })) << answerTexts(document->document()).join('|').toStdString();
    // The expression text itself is rewritten with the new sign, 1234.5 becoming 1234,5, not only
    // the answer.
    EXPECT_EQ(blockTexts(*document->textView()), QStringList({"1234,5"}));
    saveScreenshot(preferences.window(), "prefs-formatting-decimal-comma");

    // Going the other way swaps the two signs back and posts a second change.
    enter(thousands, ",");
    EXPECT_EQ(sign(NBThousandsSeperatorSign), u",");
    EXPECT_EQ(sign(NBDecimalPointSign), u".");
    EXPECT_EQ(decimal->text(), ".");
    EXPECT_EQ(m_posted, 2);
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return answerTexts(document->document()) == QStringList({"1,234.5"}); }));

    // A space is a sign too; the same sign again posts nothing new.
    enter(thousands, " ");
    EXPECT_EQ(sign(NBThousandsSeperatorSign), u" ");
    EXPECT_EQ(sign(NBDecimalPointSign), u".");
    EXPECT_EQ(m_posted, 3);
    enter(thousands, " ");
    EXPECT_EQ(m_posted, 3);
}

// A space and an apostrophe are refused as a decimal sign, though both are later accepted as a
// thousands separator. Each refusal keeps "." in the setting and the field, shows the error label
// and posts nothing.
TEST_F(PreferencesWindow, ADigitOrLetterIsRefusedAsASignAndAnEmptiedFieldTakesTheLocales) {
    NBPreferencesWindowController& preferences = showPreferences();
    switchTo(preferences, NBPrefPaneNumbers);
    QLineEdit* decimal = field(preferences, "decimalPointSignField");
    QLabel* error = preferences.paneView(NBPrefPaneNumbers)->findChild<QLabel*>("separatorError");
    for (const QString& refused : QStringList({"5", "a", ",,", "'", " "})) {
        enter(decimal, refused);
        EXPECT_EQ(sign(NBDecimalPointSign), u".") << refused.toStdString();
        EXPECT_EQ(decimal->text(), ".");
        EXPECT_TRUE(error->isVisible());
    }
    EXPECT_EQ(m_posted, 0);
    // The message shows whole: the pane grows to hold it rather than squeeze its rows.
    QWidget* pane = preferences.paneView(NBPrefPaneNumbers);
    // The error label must reach its height-for-width, lie wholly inside the pane, and the window
    // must be at least as tall as the pane.
    ASSERT_TRUE(pumpEventsUntil([&] {
        return error->height() >= error->heightForWidth(error->width()) &&
               pane->rect().contains(QRect(error->mapTo(pane, QPoint(0, 0)), error->size())) &&
               preferences.window()->height() >= pane->height();
    })) << error->height()
        << " " << error->heightForWidth(error->width());
    // The field keeps at least its size-hint height while the message shows.
    EXPECT_GE(decimal->height(), decimal->sizeHint().height());
    saveScreenshot(preferences.window(), "prefs-formatting-sign-refused");

    enter(decimal, ",");
    // A valid sign hides the error again.
    EXPECT_FALSE(error->isVisible());
    // An emptied field, ended with Return, stores the locale's decimal sign instead of an empty
    // one.
    decimal->clear();
    QTest::keyClick(decimal, Qt::Key_Return);
    // The test runs under a locale whose decimal sign is ".".
    EXPECT_EQ(sign(NBDecimalPointSign), QLocale().decimalPoint().toStdU16String());

    // An apostrophe groups thousands.
    QLineEdit* thousands = field(preferences, "thousandsSeparatorSignField");
    enter(thousands, "'");
    EXPECT_EQ(sign(NBThousandsSeperatorSign), u"'");
}

TEST_F(PreferencesWindow, AHandEditedDigitAsDecimalSignCorruptsNoAnswer) {
    NBAppController& app = launch();
    NBDocumentWindow* document = app.documents().newDocument();
    // Writes a digit as decimal sign straight into the settings, bypassing the field's refusal,
    // then posts the change by hand.
    settings().setObject(NBDecimalPointSign, std::u16string(u"1"));
    NotificationCenter::defaultCenter().post(NBSimpleLocaleChanged);
    pumpEventsFor(20);
    QTest::keyClicks(document->textView(), "10/4");
    // The answer must still read 2.5 with a full stop, so a digit sign never reaches the answer.
    EXPECT_EQ(answerTexts(document->document()), QStringList({"2.5"}));
}

TEST_F(PreferencesWindow, MoreThanFiftyDecimalPlacesShowsTheAlertAndFifty) {
    NBPreferencesWindowController& preferences = showPreferences();
    switchTo(preferences, NBPrefPaneNumbers);
    QLineEdit* precision = field(preferences, "precisionField");
    ASSERT_NE(precision, nullptr);
    // Two decimal places is the starting value.
    EXPECT_EQ(precision->text(), "2");

    expectModalDialog(true);
    // 60 is more than the cap: the field and the setting both become 50, and the alert is shown.
    enter(precision, "60");
    EXPECT_EQ(precision->text(), "50");
    EXPECT_EQ(NBUserDefaultsController::integerForKey(NBDefaultPrecision), 50);
    auto* alert = preferences.window()->findChild<QMessageBox*>("precisionAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Numbera doesn't support that level of accuracy");
    EXPECT_EQ(alert->informativeText(), "The maximum level of accuracy is 50 decimal places.");
    saveScreenshot(alert, "prefs-precision-alert");
    alert->accept();
    expectModalDialog(false);

    enter(precision, "7");
    EXPECT_EQ(NBUserDefaultsController::integerForKey(NBDefaultPrecision), 7);
    // A non-number is refused: the setting stays 7 and the field shows 7 again.
    enter(precision, "x");
    EXPECT_EQ(NBUserDefaultsController::integerForKey(NBDefaultPrecision), 7);
    EXPECT_EQ(precision->text(), "7");
    // An emptied field stores -1 and stays empty.
    precision->clear();
    QTest::keyClick(precision, Qt::Key_Return);
    EXPECT_EQ(NBUserDefaultsController::integerForKey(NBDefaultPrecision), -1);
    EXPECT_EQ(precision->text(), "");
}

TEST_F(PreferencesWindow, TheNotationNoteFollowsTheThreshold) {
    NBPreferencesWindowController& preferences = showPreferences();
    switchTo(preferences, NBPrefPaneNumbers);
    auto* note =
        preferences.paneView(NBPrefPaneNumbers)->findChild<QLabel*>("notationDescriptionField");
    // The note is built from the threshold, which is 10 at the start.
    EXPECT_EQ(note->text(), "Notation will kick in for numbers with 10 or more digits.");
    enter(field(preferences, "thresholdField"), "14");
    EXPECT_EQ(NBUserDefaultsController::integerForKey(NBNotationThreshold), 14);
    EXPECT_EQ(note->text(), "Notation will kick in for numbers with 14 or more digits.");
    // A threshold of 0 is refused; both the setting and the field keep 14.
    enter(field(preferences, "thresholdField"), "0");
    EXPECT_EQ(NBUserDefaultsController::integerForKey(NBNotationThreshold), 14);
    EXPECT_EQ(field(preferences, "thresholdField")->text(), "14");
}

TEST_F(PreferencesWindow, RestartNoticesGrowAndShrinkTheWindow) {
    NBPreferencesWindowController& preferences = showPreferences();
    QMainWindow* window = preferences.window();
    auto environment = NKEnvironment::sharedEnvironment();
    ASSERT_NE(environment, nullptr);

    switchTo(preferences, NBPrefPaneLanguage);
    const int languageHeight = window->height();
    const int top = window->geometry().top();
    const int64_t original = NBUserDefaultsController::contentLanguage();
    ASSERT_FALSE(preferences.localizationRelatedRestartRequired());
    // A content language other than the one the calculations were loaded in.
    int64_t other = 1;
    while (NBLocalizationHelper::languageCodeForContentLanguage(other) ==
           environment->localization())
        ++other;
    NBUserDefaultsController::setContentLanguage(other);
    preferences.finishTransition();
    EXPECT_TRUE(preferences.localizationRelatedRestartRequired());
    // The notice makes the window 33 pixels taller, with the top edge unchanged.
    EXPECT_EQ(window->height(), languageHeight + 33);
    EXPECT_EQ(window->geometry().top(), top);
    auto* notice =
        preferences.paneView(NBPrefPaneLanguage)->findChild<QLabel*>("languageRestartNotice");
    EXPECT_TRUE(notice->isVisible());
    saveScreenshot(window, "prefs-language-restart-notice");
    // Restoring the original language hides the notice, and the window shrinks back to its old
    // height.
    NBUserDefaultsController::setContentLanguage(original);
    preferences.finishTransition();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(window->height(), languageHeight);

    switchTo(preferences, NBPrefPaneUnits);
    const int unitsHeight = window->height();
    // A different unit measurement system requires a restart, and its notice adds 40 pixels;
    // writing 0 back clears both.
    settings().setObject(NBUnitMeasurementSystem, int64_t{1});
    preferences.finishTransition();
    EXPECT_TRUE(preferences.unitRelatedRestartRequired());
    EXPECT_EQ(window->height(), unitsHeight + 40);
    saveScreenshot(window, "prefs-units-restart-notice");
    settings().setObject(NBUnitMeasurementSystem, int64_t{0});
    preferences.finishTransition();
    EXPECT_FALSE(preferences.unitRelatedRestartRequired());
    EXPECT_EQ(window->height(), unitsHeight);
}

TEST_F(PreferencesWindow, StylingKeepsTenSyntaxColoursAndAMissingOneBecomesRed) {
    launch();
    auto& entries = NBColorManager::sharedInstance().dataSource();
    // The labels colour is removed from the colour manager before the preferences are shown, so a
    // missing entry is exercised.
    std::erase_if(entries, [](const std::shared_ptr<NBColor>& entry) {
        return entry->identifier() == std::u16string(u"NBLabelsSyntaxColor");
    });
    NBPreferencesWindowController& preferences = showPreferences();
    const auto labels = NBColorManager::sharedInstance().colorForIdentifier(u"NBLabelsSyntaxColor");
    ASSERT_TRUE(labels.has_value());
    // The missing colour comes back as pure red, both in the manager's components and as the
    // window's QColor.
    EXPECT_EQ(labels->redComponent, 1.0);
    EXPECT_EQ(labels->greenComponent, 0.0);
    EXPECT_EQ(preferences.syntaxColor("NBLabelsSyntaxColor"), QColor(Qt::red));

    switchTo(preferences, NBPrefPaneStyle);
    QWidget* pane = preferences.paneView(NBPrefPaneStyle);
    int swatches = 0;
    // One swatch button per syntax colour, found by its identifier; all ten must exist.
    for (const char* id : {"NBNumbersSyntaxColor", "NBOperatorsSyntaxColor", "NBWordsSyntaxColor",
                           "NBUnitsSyntaxColor", "NBFunctionsSyntaxColor", "NBConstantsSyntaxColor",
                           "NBBracketsSyntaxColor", "NBHeadingsSyntaxColor", "NBLabelsSyntaxColor",
                           "NBCommentsSyntaxColor"})
        swatches += pane->findChild<QPushButton*>(id) != nullptr;
    EXPECT_EQ(swatches, 10);

    // The colour panel's choice is stored.
    QTest::mouseClick(pane->findChild<QPushButton*>("NBNumbersSyntaxColor"), Qt::LeftButton);
    // The colour dialog is found by its object name under the preferences window.
    auto* panel = preferences.window()->findChild<QColorDialog*>("colorPanel");
    ASSERT_NE(panel, nullptr);
    panel->setCurrentColor(QColor(0, 0, 255));
    panel->accept();
    const auto numbers =
        NBColorManager::sharedInstance().colorForIdentifier(u"NBNumbersSyntaxColor");
    ASSERT_TRUE(numbers.has_value());
    // Pure blue is stored as components of 1.0 blue and 0.0 red, and the window reads it back as
    // QColor(0, 0, 255).
    EXPECT_EQ(numbers->blueComponent, 1.0);
    EXPECT_EQ(numbers->redComponent, 0.0);
    EXPECT_EQ(preferences.syntaxColor("NBNumbersSyntaxColor"), QColor(0, 0, 255));
}

TEST_F(PreferencesWindow, BoundControlsWriteTheirSettingsAndFollowThem) {
    // The fixture turns the spaces off for typing tests; a user starts with them on.
    settings().setObject(NBAddSpacesAroundOperators, true);
    NBPreferencesWindowController& preferences = showPreferences();
    switchTo(preferences, NBPrefPaneEditing);
    auto* spaces =
        preferences.paneView(NBPrefPaneEditing)->findChild<QCheckBox*>(NBAddSpacesAroundOperators);
    ASSERT_NE(spaces, nullptr);
    EXPECT_TRUE(spaces->isChecked());
    // Clicking writes false to the setting, and writing true from outside checks the box again, so
    // the binding works both ways.
    spaces->click();
    EXPECT_FALSE(NBUserDefaultsController::boolForKey(NBAddSpacesAroundOperators));
    settings().setObject(NBAddSpacesAroundOperators, true);
    EXPECT_TRUE(spaces->isChecked());

    auto* alignment =
        preferences.paneView(NBPrefPaneStyle)->findChild<QComboBox*>(NBDefaultTextAlignment);
    ASSERT_NE(alignment, nullptr);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the test
    // emits it by hand for the item whose data is 1.
    alignment->setCurrentIndex(alignment->findData(1));
    emit alignment->activated(alignment->currentIndex());
    EXPECT_EQ(NBUserDefaultsController::integerForKey(NBDefaultTextAlignment), 1);

    // There is no updater: its check box is not shown.
    auto* updates = preferences.paneView(NBPrefPaneGeneral)
                        ->findChild<QCheckBox*>("automaticallyChecksForUpdates");
    ASSERT_NE(updates, nullptr);
    // The check box exists but is hidden within its pane, and the controller reports automatic
    // checks as off.
    EXPECT_FALSE(updates->isVisibleTo(preferences.paneView(NBPrefPaneGeneral)));
    EXPECT_FALSE(preferences.automaticallyChecksForUpdates());
}

TEST_F(PreferencesWindow, AnInstalledPaneWidgetReplacesTheMathKeyPlaceholder) {
    launch();
    NBPreferencesWindowController& preferences = app()->preferencesController();
    // Given before the panes exist: it waits for them.
    auto* early = new QLabel("keystrokes");
    early->setObjectName("installedEarly");
    // The widget is given before show, so it must be held until the pane exists.
    preferences.setPaneWidget(NBPrefPaneMathKey, early);
    preferences.show();
    switchTo(preferences, NBPrefPaneMathKey);
    QWidget* pane = preferences.paneView(NBPrefPaneMathKey);
    EXPECT_EQ(pane->findChild<QLabel*>("installedEarly"), early);
    // The installed widget takes the placeholder's place instead of sitting beside it.
    EXPECT_EQ(pane->findChild<QLabel*>("mathKeyPlaceholder"), nullptr);

    // Given later: the earlier content goes.
    QPointer<QLabel> gone = early;
    auto* later = new QWidget;
    later->setObjectName("installedLater");
    later->setMinimumSize(900, 400);
    preferences.setPaneWidget(NBPrefPaneMathKey, later);
    preferences.finishTransition();
    // Flushing deferred deletions lets a deleteLater on the replaced widget take effect before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(pane->findChild<QWidget*>("installedLater"), later);
    // The pane grows to the new content's 400-pixel minimum height, and the window stays the pane
    // plus the toolbar hint.
    EXPECT_GE(pane->height(), 400);
    EXPECT_EQ(preferences.window()->height(),
              pane->height() + preferences.toolbar()->sizeHint().height());
    // A wider content widens every pane and the window with it.
    EXPECT_GE(pane->width(), 900);
    EXPECT_EQ(preferences.paneView(NBPrefPaneGeneral)->width(), pane->width());
    EXPECT_EQ(preferences.window()->width(), pane->width());
    // An unknown pane takes nothing.
    QPointer<QWidget> stray = new QWidget;
    preferences.setPaneWidget("NBPrefPaneNoSuchPane", stray);
    // The pointer is null at once, without any flush, so a widget given for an unknown pane is
    // deleted rather than kept.
    EXPECT_TRUE(stray.isNull());
}

TEST_F(PreferencesWindow, ThePreferencesCommandShowsTheWindow) {
    NBAppController& app = launch();
    // The menu command is looked up by its action name and must be enabled.
    QAction* command = app.menuController().action("showPreferences:");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_NE(app.preferencesController().window(), nullptr);
    EXPECT_TRUE(app.preferencesController().window()->isVisible());
    // The shared preferences controller is the application's own one.
    EXPECT_EQ(NBPreferencesWindowController::sharedPreferences(), &app.preferencesController());
}

}  // namespace
