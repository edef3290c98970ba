/*
 * Builds the formatting bar's controls, keeps one integer per formatting key in m_values, and
 * moves values between the bar and the selected lines. Selecting lines fills m_representedLines.
 * updateBindings then reads each key's combined value from those lines and refreshControls shows
 * it. A control's action goes through setValueForKey, which writes every represented line and
 * notifies after each one. When a receiver is connected, it also wraps the whole change in begin
 * and end signals that carry an undo item. layoutView places the sections left to right, and
 * hideViewsIfNecessary hides those that no longer fit the bar's width.
 */
#include "NBLineFormattingController.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBExpandingStringView.h"
#include "NBFormattingBarView.h"
#include "NBLineFormattingRules.h"
#include "NBLineFormattingUndoItem.h"
#include "NBPrecisionNumberFormatter.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NSIndexSet+Additions.h"
#include "NSLocalizedString.h"
#include "NotificationCenter.h"
#include "QtSettings.h"
#include "Settings.h"

namespace {

using namespace NBLineFormattingRules;

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

constexpr int kSectionSpacing = 10;
constexpr int kControlSpacing = 6;

// The menu item of a property some selected lines have and others not.
QIcon mixedStateIcon() {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(2, 6, 10, 6);
    return QIcon(pixmap);
}

QString baseTitle(int64_t base) {
    switch (base) {
        case 0:
            return localized(u"Decimal");
        case 1:
            return localized(u"Binary");
        case 2:
            return localized(u"Hexadecimal");
        default:
            return QStringLiteral("\u2013");
    }
}

}  // namespace

// Seeds every known key so the controls have values before any line is read: 2 decimal places,
// notation 2 (Sci. Auto), trigonometry 1 (Degrees), and 0 for the rest.
NBLineFormattingController::NBLineFormattingController(QObject* parent) : QObject(parent) {
    for (const std::string& key : directlyTransferableKeys()) m_values[key] = 0;
    for (const std::string& key : customKeys()) m_values[key] = 0;
    m_values["decimalPlaces"] = 2;
    m_values["scientificNotationMode"] = 2;
    m_values["trigonometryMode"] = 1;
}

NBLineFormattingController::~NBLineFormattingController() { endLife(); }

NBFormattingBarView* NBLineFormattingController::view() const { return m_view; }

QMessageBox* NBLineFormattingController::accuracyAlert() const { return m_accuracyAlert; }

// Safe to call before destruction too: clearing the list makes the destructor's second call loop
// over nothing.
void NBLineFormattingController::endLife() {
    for (const QMetaObject::Connection& connection : m_settingsConnections)
        QObject::disconnect(connection);
    m_settingsConnections.clear();
}

void NBLineFormattingController::setup(QWidget* barParent) {
    setupView(barParent);
    observeGlobalKeys();
}

// Global defaults are followed only when the standard store is a QtSettings. Each lambda keeps its
// own copy of the key.
void NBLineFormattingController::observeGlobalKeys() {
    auto settings = std::dynamic_pointer_cast<QtSettings>(Settings::standard());
    if (!settings) return;
    for (const std::string& key : globalKeys())
        m_settingsConnections.push_back(
            settings->observe(QString::fromStdString(key), this,
                              [this, key] { setFormattingPropertyFromGlobalKey(key); }));
}

void NBLineFormattingController::setLineCollection(std::shared_ptr<NCLineCollection> lines) {
    if (lines == m_lineCollection) return;
    m_lineCollection = std::move(lines);
    const NSIndexSet selected = m_selectedLineNumbers;
    m_selectedLineNumbers = NSIndexSet();
    setSelectedLineNumbers(selected.empty() ? NSIndexSet(0) : selected);
}

// Selecting lines

void NBLineFormattingController::setSelectedLineNumbers(const NSIndexSet& lines) {
    // Same set (containment plus equal count) with lines already held means nothing to do. An
    // empty m_representedLines forces a retry, for instance after a missing collection.
    if (m_selectedLineNumbers.containsIndexes(lines) &&
        m_selectedLineNumbers.count() == lines.count() && !m_representedLines.empty())
        return;
    m_selectedLineNumbers = lines;
    m_representedLines.clear();
    // Lines are resolved once and held as objects, so later writes go to these lines until the
    // next selection.
    lines.enumerateIndexes([&](uint64_t index, bool&) {
        std::shared_ptr<NCLine> line =
            m_lineCollection ? m_lineCollection->lineAtIndex(index) : nullptr;
        if (line)
            m_representedLines.push_back(std::move(line));
        else
            Diagnostics::error("Warning, no line to add to the represented lines array");
    });
    setNeedsRefresh();
}

void NBLineFormattingController::setNeedsRefresh() {
    // With nothing to read from, the controls keep their previous values.
    if (m_representedLines.empty()) {
        Diagnostics::errorf("Warning: %s [Line %d] No lines are being represented",
                            "-[NBLineFormattingController setNeedsRefresh]", __LINE__);
        return;
    }
    updateBindings();
}

void NBLineFormattingController::updateBindings() {
    // While this is set, setValueForKey only stores, and batchUpdateMode() lets others see that
    // values are being read rather than chosen.
    m_batchUpdateMode = true;
    for (const std::string& key : directlyTransferableKeys())
        m_values[key] = valueOfLines(key, m_representedLines, m_values[key]);
    for (const std::string& key : customKeys())
        m_values[key] = valueOfLines(key, m_representedLines, m_values[key]);
    // Offset 1 turns the zero-based indexes into the line numbers shown to the user.
    m_selectedLinesString =
        localized(u"Line: %@")
            .replace(QStringLiteral("%@"),
                     NBAppResources::toQString(NSIndexSetAdditions::rangeDescriptionWithOffset(
                         m_selectedLineNumbers, 1)));
    m_batchUpdateMode = false;
    refreshControls();
}

// Writing

int64_t NBLineFormattingController::valueForKey(const std::string& key) const {
    const auto found = m_values.find(key);
    // An unknown key reads as 0.
    return found == m_values.end() ? 0 : found->second;
}

void NBLineFormattingController::setValueForKey(const std::string& key, int64_t value) {
    // Stored even in batch mode or for an unknown key; only known keys, outside batch mode, reach
    // the lines.
    m_values[key] = value;
    if (m_batchUpdateMode) return;
    const auto& direct = directlyTransferableKeys();
    const auto& custom = customKeys();
    const bool known = std::find(direct.begin(), direct.end(), key) != direct.end() ||
                       std::find(custom.begin(), custom.end(), key) != custom.end();
    if (!known) return;
    // Set before any write so handlers of the posts below can read lastChangeReshapesAnswers; only
    // an alignment change leaves answers as drawn.
    m_changeReshapesAnswers = key != "textAlignment";
    // The change is a step to undo of the document, as an edit of its text is.
    const bool recorded =
        !m_representedLines.empty() && isSignalConnected(QMetaMethod::fromSignal(
                                           &NBLineFormattingController::formattingChangeEnds));
    NSIndexSet indexes;
    std::vector<NBLineFormattingRules::LineFormatting> before;
    // The before-state of every represented line is taken ahead of the first write, in
    // represented-line order.
    if (recorded) {
        for (const std::shared_ptr<NCLine>& line : m_representedLines) {
            indexes.addIndex(line->index());
            before.push_back(NBLineFormattingRules::formattingOfLine(*line));
        }
        emit formattingChangeBegins();
    }
    // Each line is written and announced on its own. With three lines, changeGoesOnToOtherLines
    // reads true, true, then false.
    for (size_t i = 0; i < m_representedLines.size(); ++i) {
        setValueOnLine(key, value, *m_representedLines[i]);
        m_changeGoesOn = i + 1 < m_representedLines.size();
        NotificationCenter::defaultCenter().post(NBLineFormattingOptionsDidChange, this);
        emit lineFormattingOptionsDidChange();
    }
    // Reset so a read outside a change sees false, even when there were no lines to write.
    m_changeGoesOn = false;
    // The text alignment is sent once after all lines took it, never for an empty selection.
    if (key == "textAlignment" && !m_representedLines.empty())
        emit textAlignmentDidChange(static_cast<int32_t>(value));
    if (recorded) {
        std::vector<NBLineFormattingRules::LineFormatting> after;
        for (const std::shared_ptr<NCLine>& line : m_representedLines)
            after.push_back(NBLineFormattingRules::formattingOfLine(*line));
        emit formattingChangeEnds(
            makeFormattingUndoItem(this, indexes, std::move(before), std::move(after)));
    }
    refreshControls();
}

void NBLineFormattingController::setFormattingPropertyFromGlobalKey(const std::string& key) {
    // Every line takes the new default once, whatever is selected.
    if (!m_lineCollection) return;
    const std::shared_ptr<Settings> settings = Settings::standard();
    const std::optional<SettingsValue> value =
        settings ? settings->objectForKey(key) : std::nullopt;
    // The signal is sent only when the key has a value and applyGlobalDefault returns true.
    if (!value || !applyGlobalDefault(key, *value, *m_lineCollection)) return;
    emit globalFormattingDidChange();
}

int NBLineFormattingController::menuItemState(const std::string& key, int64_t tag) const {
    // Combines the represented lines with the controller's current value for the key.
    return NBLineFormattingRules::menuItemState(key, tag, m_representedLines, valueForKey(key));
}

// The decimal-places field

void NBLineFormattingController::decimalPlacesFieldDidEndEditing() {
    // Before setup there is no field to read.
    if (!m_dpField) return;
    const DecimalPlacesCheck check =
        checkDecimalPlacesEntry(NBAppResources::toU16(m_dpField->text()), decimalPlaces());
    // RestorePrevious puts the shown text back. Accepted writes only a different value, so an
    // unchanged entry makes no undo step. Clamped writes the limited value and then warns.
    switch (check.entry) {
        case DecimalPlacesEntry::RestorePrevious:
            refreshControls();
            return;
        case DecimalPlacesEntry::Accepted:
            if (check.value != decimalPlaces()) setDecimalPlaces(check.value);
            refreshControls();
            return;
        case DecimalPlacesEntry::Clamped:
            break;
    }
    setDecimalPlaces(check.value);
    refreshControls();
    // One alert at a time: the alert deletes itself on close, which nulls the QPointer and lets
    // the next clamp warn again.
    if (m_accuracyAlert) return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  localized(u"Numbera doesn't support that level of accuracy"),
                                  QMessageBox::Ok, m_dpField->window());
    alert->setObjectName(QStringLiteral("accuracyAlert"));
    alert->setInformativeText(localized(u"The maximum level of accuracy is 50 decimal places."));
    // Deleted on close and window-modal on the field's window; open() returns at once.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_accuracyAlert = alert;
    alert->open();
}

// The bar

QWidget* NBLineFormattingController::makeSection(const QString& name) {
    // Sections are children of the bar, so the bar's width decides which of them can show.
    auto* section = new QWidget(m_view);
    section->setObjectName(name);
    return section;
}

// Finds the menu action whose data holds the tag; null before setup or for an unknown tag.
QAction* NBLineFormattingController::baseAction(int64_t tag) const {
    if (!m_baseMenu) return nullptr;
    for (QAction* action : m_baseMenu->actions())
        if (action->data().toLongLong() == tag) return action;
    return nullptr;
}

void NBLineFormattingController::setupView(QWidget* barParent) {
    m_view = new NBFormattingBarView(barParent);
    m_view->setFixedHeight(static_cast<int>(kFormattingBarHeight));
    // Stays hidden until its owner shows it.
    m_view->hide();

    m_lineNumberSection = makeSection(QStringLiteral("lineNumberSection"));
    m_lineNumberView = new NBExpandingStringView(m_lineNumberSection);
    m_lineNumberView->setObjectName(QStringLiteral("lineNumberView"));
    // A child of the bar, not of a section, so the section layout never moves it; layoutView keeps
    // it hidden and centred.
    m_errorTextView = new NBExpandingStringView(m_view);
    m_errorTextView->setObjectName(QStringLiteral("errorTextView"));
    // Shows "Line: 1" until a selection gives the real range.
    m_selectedLinesString =
        localized(u"Line: %i").replace(QStringLiteral("%i"), QStringLiteral("1"));
    m_lineNumberView->setTitle(m_selectedLinesString);
    // A change in the line text's width moves every section after it, so the whole bar is laid out
    // again.
    connect(m_lineNumberView, &NBExpandingStringView::changedSize, this,
            &NBLineFormattingController::layoutView);

    m_baseContainerView = makeSection(QStringLiteral("baseContainerView"));
    m_basePopupButton = new QPushButton(m_baseContainerView);
    m_basePopupButton->setObjectName(QStringLiteral("basePopupButton"));
    m_basePopupButton->setFocusPolicy(Qt::NoFocus);
    m_baseMenu = new QMenu(m_basePopupButton);
    // Tags 0 to 2 are the stored base values and the keys of baseTitle.
    for (int64_t tag = 0; tag <= 2; ++tag) {
        QAction* action = m_baseMenu->addAction(baseTitle(tag));
        action->setData(QVariant::fromValue<qlonglong>(tag));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, tag] { setLineBase(tag); });
    }
    m_basePopupButton->setMenu(m_baseMenu);
    // Check marks and mixed icons are recomputed from the lines each time the menu opens.
    connect(m_baseMenu, &QMenu::aboutToShow, this, &NBLineFormattingController::updateMenuStates);

    m_dpField = new QLineEdit(m_baseContainerView);
    m_dpField->setObjectName(QStringLiteral("dpField"));
    m_dpField->setFixedSize(48, 17);
    connect(m_dpField, &QLineEdit::editingFinished, this,
            &NBLineFormattingController::decimalPlacesFieldDidEndEditing);
    m_dpPopupButton = new QToolButton(m_baseContainerView);
    m_dpPopupButton->setObjectName(QStringLiteral("dpPopupButton"));
    m_dpPopupButton->setPopupMode(QToolButton::InstantPopup);
    m_dpPopupButton->setFocusPolicy(Qt::NoFocus);
    m_dpPopupButton->setArrowType(Qt::DownArrow);
    m_dpPopupButton->setFixedSize(16, 17);
    m_dpMenu = new QMenu(m_dpPopupButton);
    // Each action's tag is its number of places, and triggering it writes that number to every
    // selected line.
    for (int64_t places : {0, 1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30, 50}) {
        QAction* action = m_dpMenu->addAction(QString::number(places));
        action->setData(QVariant::fromValue<qlonglong>(places));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, places] { setLinePrecision(places); });
    }
    m_dpPopupButton->setMenu(m_dpMenu);
    connect(m_dpMenu, &QMenu::aboutToShow, this, &NBLineFormattingController::updateMenuStates);
    m_thousandsSeparatorButton = new QCheckBox(localized(u"1,000"), m_baseContainerView);
    m_thousandsSeparatorButton->setObjectName(QStringLiteral("thousandsSeparatorButton"));
    m_thousandsSeparatorButton->setFocusPolicy(Qt::NoFocus);
    connect(m_thousandsSeparatorButton, &QCheckBox::clicked, this,
            [this](bool on) { setThousandsSeparator(on); });

    m_notationContainerView = makeSection(QStringLiteral("notationContainerView"));
    m_notationPopup = new QComboBox(m_notationContainerView);
    m_notationPopup->setObjectName(QStringLiteral("notationPopup"));
    m_notationPopup->setFocusPolicy(Qt::NoFocus);
    // The item data is what is stored: 0 off, 1 always, 2 auto; the popup index is never stored.
    m_notationPopup->addItem(localized(u"Sci. Off"), 0);
    m_notationPopup->addItem(localized(u"Sci. Always"), 1);
    m_notationPopup->addItem(localized(u"Sci. Auto"), 2);
    connect(m_notationPopup, &QComboBox::activated, this, [this](int index) {
        setScientificNotationMode(m_notationPopup->itemData(index).toInt());
    });

    m_trigContainerView = makeSection(QStringLiteral("trigContainerView"));
    m_trigonometryPopup = new QComboBox(m_trigContainerView);
    m_trigonometryPopup->setObjectName(QStringLiteral("trigonometryPopup"));
    m_trigonometryPopup->setFocusPolicy(Qt::NoFocus);
    // Trigonometry data: 1 degrees, 2 radians.
    m_trigonometryPopup->addItem(localized(u"Degrees"), 1);
    m_trigonometryPopup->addItem(localized(u"Radians"), 2);
    connect(m_trigonometryPopup, &QComboBox::activated, this, [this](int index) {
        setTrigonometryMode(m_trigonometryPopup->itemData(index).toInt());
    });

    m_alignmentPopup = new QComboBox(m_trigContainerView);
    m_alignmentPopup->setObjectName(QStringLiteral("alignmentPopup"));
    m_alignmentPopup->setFocusPolicy(Qt::NoFocus);
    // Centre carries 2 and Right carries 1, so data and list order differ; refreshControls maps
    // back with findData.
    m_alignmentPopup->addItem(localized(u"Left"), 0);
    m_alignmentPopup->addItem(localized(u"Centre"), 2);
    m_alignmentPopup->addItem(localized(u"Right"), 1);
    connect(m_alignmentPopup, &QComboBox::activated, this,
            [this](int index) { setTextAlignment(m_alignmentPopup->itemData(index).toInt()); });

    // A resize only decides again which sections show; their positions stay as laid out.
    connect(m_view, &NBFormattingBarView::changedSize, this,
            &NBLineFormattingController::hideViewsIfNecessary);
    // Texts are set before layout because the sizes depend on them.
    refreshControls();
    layoutView();
}

std::vector<QWidget*> NBLineFormattingController::sectionViews() const {
    return {m_lineNumberSection, m_baseContainerView, m_notationContainerView, m_trigContainerView};
}

void NBLineFormattingController::refreshControls() {
    if (!m_view) return;
    m_lineNumberView->setTitle(m_selectedLinesString);
    // A base outside 0 to 2, such as -1 for a mixed selection, shows an en dash.
    m_basePopupButton->setText(baseTitle(base()));
    const QString places = NBPrecisionNumberFormatter().stringForObjectValue(
        QVariant::fromValue<qlonglong>(decimalPlaces()));
    // An empty formatter string leaves the field blank instead of showing the unit alone.
    m_dpField->setText(places.isEmpty() ? QString()
                                        : places + QStringLiteral(" ") + localized(u"dp"));
    m_thousandsSeparatorButton->setChecked(thousandsSeparator());
    // findData returns -1 for a value not in the list, which leaves the popup with no item
    // selected.
    m_notationPopup->setCurrentIndex(m_notationPopup->findData(scientificNotationMode()));
    m_trigonometryPopup->setCurrentIndex(m_trigonometryPopup->findData(trigonometryMode()));
    m_alignmentPopup->setCurrentIndex(m_alignmentPopup->findData(textAlignment()));
    updateMenuStates();
}

void NBLineFormattingController::updateMenuStates() {
    // State 1 is checked. State -1 is unchecked with a dash icon and the mixedState property.
    // State 0 is plain.
    const auto show = [this](QMenu* menu, const std::string& key) {
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            const int state = menuItemState(key, action->data().toLongLong());
            action->setChecked(state == 1);
            action->setIcon(state == -1 ? mixedStateIcon() : QIcon());
            action->setProperty("mixedState", state == -1);
        }
    };
    show(m_baseMenu, "base");
    show(m_dpMenu, "decimalPlaces");
}

void NBLineFormattingController::layoutView() {
    if (!m_view) return;
    m_lineNumberView->sizeToFit();
    m_lineNumberSection->resize(m_lineNumberView->size());
    m_errorTextView->hide();
    m_errorTextView->setTitle(localized(u"Multiple Lines in Selection"));
    m_errorTextView->sizeToFit();
    m_errorTextView->move((m_view->width() - m_errorTextView->width()) / 2,
                          (m_view->height() - m_errorTextView->height()) / 2);

    m_basePopupButton->adjustSize();
    m_basePopupButton->setMinimumWidth(m_basePopupButton->sizeHint().width());
    // Wide enough for the Hexadecimal title plus 40 pixels, so a shorter title need not shrink the
    // button.
    const int baseWidth =
        std::max(m_basePopupButton->sizeHint().width(),
                 m_basePopupButton->fontMetrics().horizontalAdvance(baseTitle(2)) + 40);
    m_basePopupButton->resize(baseWidth, m_basePopupButton->sizeHint().height());
    // Base button, field, arrow and checkbox sit in a row, with 6 pixels between groups; the arrow
    // touches the field.
    m_dpField->move(m_basePopupButton->width() + kControlSpacing, 0);
    m_dpPopupButton->move(m_dpField->x() + m_dpField->width(), 0);
    m_thousandsSeparatorButton->adjustSize();
    m_thousandsSeparatorButton->move(
        m_dpPopupButton->x() + m_dpPopupButton->width() + kControlSpacing, 0);
    m_notationPopup->adjustSize();
    m_trigonometryPopup->adjustSize();
    m_alignmentPopup->adjustSize();
    m_alignmentPopup->move(m_trigonometryPopup->width() + kControlSpacing, 0);

    // Each section as tall as its tallest control, its controls centred in it.
    for (QWidget* section : sectionViews()) {
        // A section takes the right edge of its farthest child and its tallest child's height.
        // With children 17 and 21 tall, the section is 21 tall and the 17-tall child moves to y 2.
        int right = 0, height = 0;
        for (QWidget* child :
             section->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            right = std::max(right, child->x() + child->width());
            height = std::max(height, child->height());
        }
        section->resize(right, height);
        for (QWidget* child :
             section->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->move(child->x(), (height - child->height()) / 2);
    }
    std::vector<double> dividers;
    // A 50-wide first section starts at 10 and ends at 60. Its divider goes at 70, and the next
    // section starts at 81: 10 on each side plus one pixel for the line.
    int x = kSectionSpacing;
    const std::vector<QWidget*> sections = sectionViews();
    for (size_t i = 0; i < sections.size(); ++i) {
        QWidget* section = sections[i];
        section->move(x, (static_cast<int>(kFormattingBarHeight) - section->height()) / 2);
        const int end = x + section->width();
        // No divider after the last section.
        if (i + 1 < sections.size()) dividers.push_back(end + kSectionSpacing);
        x = end + 2 * kSectionSpacing + 1;
    }
    // Every position is kept here; the bar gets only those between sections still shown.
    m_dividerPositions = dividers;
    m_view->setDrawsDividers(true);
    // Runs after layout because the positions just changed.
    hideViewsIfNecessary();
}

void NBLineFormattingController::hideViewsIfNecessary() {
    if (!m_view) return;
    bool anyHidden = false;
    std::vector<double> dividers;
    const std::vector<QWidget*> sections = sectionViews();
    for (size_t i = 0; i < sections.size(); ++i) {
        QWidget* section = sections[i];
        // A section fits when its right edge plus 10 stays within the bar. In a 300-wide bar, a
        // section at x 200 and 95 wide ends at 305 and is hidden.
        const bool fits = section->x() + section->width() + kSectionSpacing <= m_view->width();
        section->setVisible(fits);
        anyHidden = anyHidden || !fits;
        // A divider stands only between two sections shown.
        if (fits && i > 0 && i - 1 < m_dividerPositions.size())
            dividers.push_back(m_dividerPositions[i - 1]);
    }
    m_view->setDividerPositions(dividers);
    // The ellipsis shows whenever any section is hidden.
    m_view->setDrawsEllipsis(anyHidden);
}
