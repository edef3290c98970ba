/*
 * Builds and runs the preferences window: one static table of seven panes supplies the
 * identifiers, labels and icons that the MRPreferences delegate methods return in toolbar order.
 * loadNeededNibs creates every pane, gives them one common width, subscribes to settings keys, and
 * then installs any content that setPaneWidget held back before loading. The settings observers
 * route changes of the number signs, font, content language, unit settings and notation threshold
 * into handlers that refresh fields and grow or shrink panes. All panes have fixed sizes, so each
 * size change is passed to the window as a width or height delta.
 */
#include "NBPreferencesWindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBColorController.h"
#include "NBColorManager.h"
#include "NBContentLanguageMenu.h"
#include "NBEnvironmentController.h"
#include "NBLocalizationHelper.h"
#include "NBPreferencesRules.h"
#include "NBTextAttributes.h"
#include "NBUserDefaultsController.h"
#include "NKEnvironment.h"
#include "NKUnitsManager.h"
#include "NSLocalizedString.h"
#include "NotificationCenter.h"
#include "QtSettings.h"
#include "Settings.h"

namespace {

// Set by each constructor, so the most recently built controller is the one sharedPreferences
// returns.
NBPreferencesWindowController* s_shared = nullptr;

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

// One toolbar entry: identifier is also the key in m_panes, label is a localization key, and icon
// is a Qt standard pixmap.
struct PaneDescription {
    const char* identifier;
    const char16_t* label;
    QStyle::StandardPixmap icon;
};

// The toolbar's order.
const std::vector<PaneDescription>& paneDescriptions() {
    // A function-local static is built once, so the pointers that describe returns stay valid for
    // the rest of the program.
    static const std::vector<PaneDescription> panes = {
        {NBPrefPaneGeneral, u"General", QStyle::SP_ComputerIcon},
        {NBPrefPaneEditing, u"Editing", QStyle::SP_FileDialogDetailedView},
        {NBPrefPaneUnits, u"Units", QStyle::SP_DriveHDIcon},
        {NBPrefPaneNumbers, u"Formatting", QStyle::SP_FileDialogListView},
        {NBPrefPaneStyle, u"Styling", QStyle::SP_DesktopIcon},
        {NBPrefPaneMathKey, u"MathKey", QStyle::SP_DialogHelpButton},
        {NBPrefPaneLanguage, u"Language", QStyle::SP_DirHomeIcon},
    };
    return panes;
}

// A linear search over seven entries. Null means the identifier is unknown, which makes the label
// and icon empty and makes setPaneWidget delete the widget.
const PaneDescription* describe(const QString& identifier) {
    for (const PaneDescription& pane : paneDescriptions())
        if (identifier == QLatin1String(pane.identifier)) return &pane;
    return nullptr;
}

// The locale's own sign; "." and "," when the locale has none the documents can write.
std::u16string localeSign(bool decimal) {
    // A default-constructed QLocale reads the application's default locale. Its sign is kept only
    // if NBPreferencesRules accepts it for that role.
    const QLocale locale;
    const std::u16string sign =
        (decimal ? locale.decimalPoint() : locale.groupSeparator()).toStdU16String();
    if (NBPreferencesRules::isValidSeparatorSign(sign, decimal)) return sign;
    return decimal ? u"." : u",";
}

// Null when the standard settings backend is not a QtSettings; observing and disconnecting are
// then skipped.
QtSettings* qtSettings() { return dynamic_cast<QtSettings*>(Settings::standard().get()); }

}  // namespace

NBPreferencesWindowController::NBPreferencesWindowController(QObject* parent)
    : MRPreferences(parent) {
    // The controller answers its own delegate queries, so the methods below feed MRPreferences.
    setDelegate(this);
    s_shared = this;
}

NBPreferencesWindowController::~NBPreferencesWindowController() {
    // Cleared only when this instance is the shared one, so destroying an older controller leaves
    // a newer one registered.
    if (s_shared == this) s_shared = nullptr;
    // Held-back content has no parent and so would not be deleted with any pane. QPointer yields
    // null for a widget already destroyed, and deleting null does nothing.
    for (const auto& [identifier, widget] : m_suppliedContent) delete widget.data();
    // Drops the settings observers so that no callback reaches this object after it is gone.
    if (QtSettings* settings = qtSettings()) settings->disconnect(this);
    setDelegate(nullptr);
}

NBPreferencesWindowController* NBPreferencesWindowController::sharedPreferences() {
    return s_shared;
}

// Delegate

QString NBPreferencesWindowController::preferencesIdentifier(MRPreferences&) {
    return QStringLiteral("NUMBERA-two");
}

QStringList NBPreferencesWindowController::preferencesPaneIdentifiers(MRPreferences&) {
    QStringList identifiers;
    // The order comes from the table, so the toolbar order follows paneDescriptions.
    for (const PaneDescription& pane : paneDescriptions()) identifiers << pane.identifier;
    return identifiers;
}

QString NBPreferencesWindowController::preferencesLabelForPaneIdentifier(
    MRPreferences&, const QString& identifier) {
    const PaneDescription* pane = describe(identifier);
    return pane ? localized(pane->label) : QString();
}

QIcon NBPreferencesWindowController::preferencesIconForPaneIdentifier(MRPreferences&,
                                                                      const QString& identifier) {
    const PaneDescription* pane = describe(identifier);
    return pane ? QApplication::style()->standardIcon(pane->icon) : QIcon();
}

QWidget* NBPreferencesWindowController::preferencesViewForPaneIdentifier(
    MRPreferences&, const QString& identifier) {
    return paneView(identifier);
}

QWidget* NBPreferencesWindowController::paneView(const QString& identifier) const {
    auto found = m_panes.find(identifier);
    // m_panes is empty until loadNeededNibs runs, and a QPointer turns to null if its pane was
    // destroyed.
    return found == m_panes.end() ? nullptr : found->second.data();
}

void NBPreferencesWindowController::setPaneWidget(const QString& identifier, QWidget* widget) {
    if (!widget) return;
    // The controller takes ownership in every case, so a widget for an unknown pane is deleted
    // rather than leaked.
    if (!describe(identifier)) {
        delete widget;
        return;
    }
    if (!loadedNibs()) {
        // The pane is made with the others; keep the content until then.
        widget->hide();
        // Hidden first so that, once it has no parent, it does not appear as a separate top-level
        // window.
        widget->setParent(nullptr);
        // Content given again before then replaces the earlier, as it would in the pane.
        QPointer<QWidget>& kept = m_suppliedContent[identifier];
        // Passing the same widget twice keeps it; only a different earlier widget is deleted.
        if (kept != widget) delete kept.data();
        kept = widget;
        return;
    }
    installPaneContent(identifier, widget);
}

void NBPreferencesWindowController::installPaneContent(const QString& identifier, QWidget* widget) {
    QWidget* pane = paneView(identifier);
    if (!pane) return;
    auto* layout = qobject_cast<QVBoxLayout*>(pane->layout());
    if (!layout) return;
    // The placeholder, or content installed before, leaves.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    widget->setParent(pane);
    layout->addWidget(widget, 1);
    widget->show();
    const QMargins margins = layout->contentsMargins();
    // Example: content hint 420x250 with margins of 10 on each side needs 440x270; in a 400x300
    // pane that gives a width change of 40 and a height change of 0.
    const QSize wanted = widget->sizeHint().expandedTo(widget->minimumSize()) +
                         QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    // Panes only grow here, never shrink, because negative differences become 0.
    const int widthChange = std::max(0, wanted.width() - pane->width());
    const int heightChange = std::max(0, wanted.height() - pane->height());
    // Every pane keeps the common width.
    if (widthChange)
        for (const auto& [name, view] : m_panes)
            if (view) view->setFixedWidth(view->width() + widthChange);
    // Only this pane takes the extra height; the other panes keep their own heights.
    pane->setFixedHeight(pane->height() + heightChange);
    // The window grows in height only when this pane is the one showing, but any width change
    // applies to it always, since every pane shares the width. With no pane showing yet, the
    // window is not resized.
    if ((widthChange || heightChange) && currentPaneView())
        resizeWindowBy(widthChange, currentPaneView() == pane ? heightChange : 0);
}

// Loading

void NBPreferencesWindowController::loadNeededNibs() {
    // Fills m_syntaxColors from the colour manager before the panes are built. setSyntaxColor
    // accepts only identifiers that were filled in here.
    setupColorBindings();
    m_panes[NBPrefPaneGeneral] = makeGeneralView();
    m_panes[NBPrefPaneEditing] = makeEditingView();
    m_panes[NBPrefPaneUnits] = makeUnitsView();
    m_panes[NBPrefPaneNumbers] = makeNumberView();
    m_panes[NBPrefPaneStyle] = makeAppearanceView();
    m_panes[NBPrefPaneMathKey] = makeReplacementsView();
    m_panes[NBPrefPaneLanguage] = makeLocalizationView();
    // Runs after every pane exists because the common width is the maximum over all of them.
    layoutPanes();
    // One of the make functions above must have created m_fontSelectorView; it is used here
    // without a null check.
    m_fontSelectorView->setSelectedFont(NBTextAttributes::defaultTextViewFont());
    m_fontSelectorView->setDelegate(this);
    // Subscribes only after the fields exist, because the handlers write into them.
    observeDefaults();
    // m_suppliedContent is emptied before the content is installed, so the destructor will not
    // delete widgets that now belong to panes.
    const auto supplied = std::exchange(m_suppliedContent, {});
    for (const auto& [identifier, widget] : supplied)
        if (widget) installPaneContent(identifier, widget);
}

void NBPreferencesWindowController::layoutPanes() {
    int width = 0;
    for (const auto& [identifier, pane] : m_panes)
        if (pane) width = std::max(width, pane->sizeHint().width());
    // Room around the widest pane's content.
    width += 30;
    for (const auto& [identifier, pane] : m_panes) {
        if (!pane) continue;
        // Each pane is reparented into the transition view and hidden; which pane shows is left to
        // MRPreferences.
        pane->setParent(transitionView());
        pane->hide();
        pane->setFixedSize(width, pane->sizeHint().height());
        // The language and units panes make room for their restart notices themselves.
        if (identifier != NBPrefPaneLanguage && identifier != NBPrefPaneUnits)
            pane->installEventFilter(this);
    }
}

bool NBPreferencesWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Layout requests are not consumed; every event still goes on to the base filter.
    if (event->type() == QEvent::LayoutRequest)
        if (auto* pane = qobject_cast<QWidget*>(watched))
            // Once the layout has taken in what changed.
            QMetaObject::invokeMethod(
                this, [this, pane = QPointer<QWidget>(pane)] { growPaneToContent(pane); },
                Qt::QueuedConnection);
    return MRPreferences::eventFilter(watched, event);
}

void NBPreferencesWindowController::growPaneToContent(QWidget* pane) {
    if (!pane || !pane->layout()) return;
    QLayout* layout = pane->layout();
    // Layouts with height-for-width content, such as wrapped text, are measured at the pane's
    // fixed width.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(pane->width())
                                                   : layout->totalSizeHint().height();
    const int heightChange = needed - pane->height();
    // Only grows: with a pane height of 300, a need of 340 fixes the pane at 340 and grows the
    // window by 40 if this pane is showing, while a need of 280 changes nothing.
    if (heightChange <= 0) return;
    pane->setFixedHeight(needed);
    if (currentPaneView() == pane) resizeWindowBy(0, heightChange);
}

void NBPreferencesWindowController::observeDefaults() {
    QtSettings* settings = qtSettings();
    if (!settings) return;
    settings->observe(NBDefaultFont, this, [this] {
        // The flag is set while fontDidChange stores the font, so the selector is not reset by its
        // own write.
        if (!m_storingFont)
            m_fontSelectorView->setSelectedFont(NBTextAttributes::defaultTextViewFont());
    });
    settings->observe(NBDecimalPointSign, this,
                      [this] { separatorSignChanged(NBDecimalPointSign); });
    settings->observe(NBThousandsSeperatorSign, this,
                      [this] { separatorSignChanged(NBThousandsSeperatorSign); });
    settings->observe(NBContentLanguage, this, [this] { contentLanguageChanged(); });
    settings->observe(NBUnitMeasurementSystem, this, [this] { unitSettingsChanged(); });
    settings->observe(NBDataStorageUnitPrefixType, this, [this] { unitSettingsChanged(); });
    settings->observe(NBNotationThreshold, this, [this] { updateNotationDescription(); });
}

// Number signs

void NBPreferencesWindowController::validateThousandsAndDecimalPlace(QLineEdit* field) {
    // The field is identified by comparing pointers; any field other than the decimal one is
    // treated as the thousands field.
    const bool decimal = field == m_decimalField;
    const char* key = decimal ? NBDecimalPointSign : NBThousandsSeperatorSign;
    const std::u16string entered = field->text().toStdU16String();
    const std::u16string stored = NBUserDefaultsController::stringForKey(key).value_or(u"");
    // An emptied field always stores the locale's sign, even if it equals the stored one; that
    // store then goes through separatorSignChanged.
    if (entered.empty()) {
        m_separatorError->hide();
        NBUserDefaultsController::setValueForKey(key, localeSign(decimal));
    } else if (!NBPreferencesRules::isValidSeparatorSign(entered, decimal)) {
        // Nothing is stored for a refused sign; the updateSeparatorFields call below puts the
        // stored sign back into the field.
        m_separatorError->show();
        QApplication::beep();
    } else {
        m_separatorError->hide();
        if (entered != stored) NBUserDefaultsController::setValueForKey(key, entered);
    }
    // Runs on every path, so the fields also show a sign that separatorSignChanged moved aside.
    updateSeparatorFields();
}

void NBPreferencesWindowController::separatorSignChanged(const char* changedKey) {
    // Moving the other sign out of the way changes the other key: that change is part of this
    // one, and one locale change goes out for both.
    if (m_resolvingSeparators) return;
    m_resolvingSeparators = true;
    const bool decimalChanged = std::string(changedKey) == NBDecimalPointSign;
    const char* otherKey = decimalChanged ? NBThousandsSeperatorSign : NBDecimalPointSign;
    const std::u16string changed = NBUserDefaultsController::stringForKey(changedKey).value_or(u"");
    const std::u16string other = NBUserDefaultsController::stringForKey(otherKey).value_or(u"");
    // Example: if the decimal sign is set to the current thousands sign, the thousands key is
    // moved to partnerSignFor of that sign.
    if (changed == other) {
        const std::u16string partner = NBPreferencesRules::partnerSignFor(changed);
        // A partner equal to the sign itself would leave both keys equal, so the error is logged
        // and nothing is stored.
        if (partner == changed)
            Diagnostics::error("Huge error with ,. equivalences");
        else
            NBUserDefaultsController::setValueForKey(otherKey, partner);
    }
    m_resolvingSeparators = false;
    updateSeparatorFields();
    // Posted for every change that gets past the guard, whether or not the other sign had to move.
    NotificationCenter::defaultCenter().post(NBSimpleLocaleChanged);
}

void NBPreferencesWindowController::updateSeparatorFields() {
    if (m_decimalField)
        m_decimalField->setText(NBAppResources::toQString(
            NBUserDefaultsController::stringForKey(NBDecimalPointSign).value_or(u"")));
    if (m_thousandsField)
        m_thousandsField->setText(NBAppResources::toQString(
            NBUserDefaultsController::stringForKey(NBThousandsSeperatorSign).value_or(u"")));
}

// Decimal places and notation

void NBPreferencesWindowController::precisionEntered() {
    const auto entry =
        NBPreferencesRules::precisionForEntry(m_precisionField->text().trimmed().toStdU16String());
    switch (entry.kind) {
        case NBPreferencesRules::PrecisionEntry::Accepted:
            NBUserDefaultsController::setValueForKey(NBDefaultPrecision, entry.value);
            break;
        case NBPreferencesRules::PrecisionEntry::TooLarge:
            // Stores the value the rules return for a too-large entry and shows it in the field.
            // The function returns early, so the field is not refilled from settings below.
            NBUserDefaultsController::setValueForKey(NBDefaultPrecision, entry.value);
            m_precisionField->setText(QString::number(entry.value));
            showPrecisionAlert();
            return;
        case NBPreferencesRules::PrecisionEntry::Refused:
            // A refused entry stores nothing; the field falls through to show the stored precision
            // again.
            QApplication::beep();
            break;
    }
    const int64_t precision = NBUserDefaultsController::integerForKey(NBDefaultPrecision);
    // A negative stored precision shows as an empty field.
    m_precisionField->setText(precision < 0 ? QString() : QString::number(precision));
}

void NBPreferencesWindowController::showPrecisionAlert() {
    // Heap-allocated and deleted on close, because open() returns without waiting. The alert is
    // window-modal on the preferences window.
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  localized(u"Numbera doesn't support that level of accuracy"),
                                  QMessageBox::Ok, window());
    alert->setObjectName(QStringLiteral("precisionAlert"));
    alert->setInformativeText(localized(u"The maximum level of accuracy is 50 decimal places."));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void NBPreferencesWindowController::updateNotationDescription() {
    if (!m_notationDescriptionField) return;
    const int64_t threshold = NBUserDefaultsController::integerForKey(NBNotationThreshold);
    // The placeholder is replaced by plain text substitution, so a translation must keep the exact
    // token.
    m_notationDescriptionField->setText(
        localized(u"Notation will kick in for numbers with %{value1}@ or more digits.")
            .replace(QStringLiteral("%{value1}@"), QString::number(threshold)));
    // A field that has focus is left alone, so a value being typed is not overwritten.
    if (m_thresholdField && !m_thresholdField->hasFocus())
        m_thresholdField->setText(QString::number(threshold));
}

// Font

void NBPreferencesWindowController::fontDidChange(NBFontSelectorView&, const QFont& font) {
    // Brackets the write so that the NBDefaultFont observer, if it runs during the write, skips
    // resetting the selector.
    m_storingFont = true;
    NBUserDefaultsController::setValueForKey(NBDefaultFont, NBAppResources::toU16(font.toString()));
    m_storingFont = false;
}

// Colours

void NBPreferencesWindowController::setupColorBindings() {
    NBColorManager& colors = NBColorManager::sharedInstance();
    for (const std::u16string& identifier : NBColorController::syntaxColoringColorIdentifiers()) {
        const QString name = QString::fromStdU16String(identifier);
        if (auto color = colors.colorForIdentifier(identifier)) {
            // The manager's components are narrowed to float for QColor::fromRgbF.
            m_syntaxColors[name] = QColor::fromRgbF(static_cast<float>(color->redComponent),
                                                    static_cast<float>(color->greenComponent),
                                                    static_cast<float>(color->blueComponent),
                                                    static_cast<float>(color->alphaComponent));
        } else {
            // An identifier without a colour gets opaque red, stored both locally and in the
            // colour manager, so the two agree.
            m_syntaxColors[name] = Qt::red;
            colors.setColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1), identifier, true);
        }
    }
}

void NBPreferencesWindowController::setSyntaxColor(const QString& identifier, const QColor& color) {
    // Only identifiers that setupColorBindings filled in, and only valid colours, are accepted;
    // anything else is ignored without storing or signalling.
    if (!m_syntaxColors.contains(identifier) || !color.isValid()) return;
    m_syntaxColors[identifier] = color;
    NBColorManager::sharedInstance().setColor(
        NSColor::colorWithCalibratedRed(color.redF(), color.greenF(), color.blueF(),
                                        color.alphaF()),
        identifier.toStdU16String(), true);
    // Emitted after both the local map and the colour manager hold the new colour.
    emit syntaxColorChanged(identifier);
}

// Restart notices

bool NBPreferencesWindowController::localizationRelatedRestartRequired() const {
    const auto environment = NKEnvironment::sharedEnvironment();
    if (!environment) return false;
    // A restart is needed while the running localization differs from the language code of the
    // content-language setting; with no environment, none is reported.
    return environment->localization() != NBLocalizationHelper::languageCodeForContentLanguage(
                                              NBUserDefaultsController::contentLanguage());
}

bool NBPreferencesWindowController::unitRelatedRestartRequired() const {
    const auto environment = NKEnvironment::sharedEnvironment();
    const auto units = environment ? environment->unitsManager() : nullptr;
    if (!units) return false;
    // Compares the units manager's current options with the stored settings, leaving the decision
    // to NBPreferencesRules.
    return NBPreferencesRules::unitRelatedRestartRequired(
        units->unitsPreferenceOptionForPreferenceName(u"NCUnitsPreferenceImperialUSOrMetric"),
        units->unitsPreferenceOptionForPreferenceName(u"NCUnitsPreferenceBytePrefix"),
        NBUserDefaultsController::unitMeasurementSystem(),
        NBUserDefaultsController::dataStorageUnitPrefixType());
}

void NBPreferencesWindowController::showRestartNotice(const QString& identifier, QLabel* notice,
                                                      bool& shown, bool required, int height) {
    // shown records whether the notice's height has been added, so repeated calls with the same
    // answer do nothing. Example: a 300-high Language pane becomes 333 when a restart is needed
    // and returns to 300 when it no longer is.
    if (required == shown || !notice) return;
    shown = required;
    QWidget* pane = paneView(identifier);
    if (!pane) return;
    const int change = required ? height : -height;
    notice->setVisible(required);
    pane->setFixedHeight(pane->height() + change);
    // The window follows only when the changed pane is the one showing.
    if (currentPaneView() == pane) resizeWindowHeightBy(change);
}

void NBPreferencesWindowController::contentLanguageChanged() {
    // Keeps the popup in step with the setting even when the setting was changed elsewhere.
    if (m_languagesPopupButton)
        NBContentLanguageMenu::selectLanguage(m_languagesPopupButton,
                                              NBUserDefaultsController::contentLanguage());
    showRestartNotice(NBPrefPaneLanguage, m_languageRestartNotice, m_languageNoticeShown,
                      localizationRelatedRestartRequired(), kLanguageRestartNoticeHeight);
}

void NBPreferencesWindowController::unitSettingsChanged() {
    showRestartNotice(NBPrefPaneUnits, m_unitsRestartNotice, m_unitsNoticeShown,
                      unitRelatedRestartRequired(), kUnitsRestartNoticeHeight);
}
