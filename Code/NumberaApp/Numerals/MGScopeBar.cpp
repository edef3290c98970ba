/*
 * A fixed-height bar of button groups that a delegate fills through reloadData. Each group may
 * have a separator and a bold label before one checkable button per distinct identifier. Each
 * group's selection lives in m_selectedItems. Radio groups start with their first item selected
 * and will not drop their only selection; multiple-selection groups toggle freely, and the
 * delegate hears of each reported change. With smart resize on, adjustSubviews collapses groups
 * from the right into pop-up buttons with menus as the bar narrows, and expands them as it widens.
 * Buttons and menu items are registered by identifier and group in m_identifiers, so the selection
 * code works on either kind of control.
 */
#include "MGScopeBar.h"

#include <QAction>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "NBAppResources.h"
#include "NBInterfaceHelpers.h"
#include "NSLocalizedString.h"

namespace {

// Each control carries its identifier and group number as dynamic properties, so one click handler
// serves push buttons and menu actions alike.
const char* const kIdentifierProperty = "scopeIdentifier";
const char* const kGroupProperty = "scopeGroup";

// A null control gives an empty identifier, which setSelected rejects.
QString identifierOf(const QObject* control) {
    return control ? control->property(kIdentifierProperty).toString() : QString();
}

// A null control gives -1, which fails setSelected's range check.
int groupOf(const QObject* control) {
    return control ? control->property(kGroupProperty).toInt() : -1;
}

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

}  // namespace

// The height is fixed and the width is left to the parent's layout; adjustSubviews reacts to
// whatever width results.
MGScopeBar::MGScopeBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scopeBar"));
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

MGScopeBar::~MGScopeBar() {
    m_delegate = nullptr;
    // The accessory view is the delegate's, so it is unparented here to keep Qt from deleting it
    // with the bar.
    if (m_accessoryView && m_accessoryView->parentWidget() == this)
        m_accessoryView->setParent(nullptr);
}

void MGScopeBar::setDelegate(MGScopeBarDelegate* delegate) {
    // Setting the same delegate again does not rebuild the controls.
    if (delegate == m_delegate) return;
    m_delegate = delegate;
    reloadData();
}

void MGScopeBar::setSmartResizeEnabled(bool enabled) {
    // Changing the mode rebuilds every control, which also undoes any collapsing done before.
    if (enabled == m_smartResizeEnabled) return;
    m_smartResizeEnabled = enabled;
    reloadData();
}

void MGScopeBar::sizeToFit() {
    // The top edge stays where it is.
    if (height() != kBarHeight) setGeometry(x(), y(), width(), kBarHeight);
}

void MGScopeBar::clear() {
    // The accessory belongs to the delegate: it leaves the bar without being destroyed.
    if (m_accessoryView && m_accessoryView->parentWidget() == this) {
        m_accessoryView->hide();
        m_accessoryView->setParent(nullptr);
    }
    m_accessoryView = nullptr;
    // The child list is copied because each deletion removes an entry from the live list. Labels,
    // buttons and pop-ups go; each pop-up takes its menu and actions with it.
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (child->isWidgetType()) delete child;
    m_separatorPositions.clear();
    m_groups.clear();
    m_identifiers.clear();
    m_selectedItems.clear();
    m_firstCollapsedGroup = kNotFound;
    // With no width recorded, the next adjustSubviews counts as a narrowing from the full layout.
    m_lastWidth.reset();
    m_totalGroupsWidthForPopups = 0;
}

void MGScopeBar::reloadData() {
    sizeToFit();
    clear();
    if (!m_delegate) {
        update();
        return;
    }
    // A count of zero or less builds no groups, but the accessory view is still asked for.
    const int groupCount = m_delegate->numberOfGroupsInScopeBar(*this);
    if (groupCount > 0) {
        int x = kLeftMargin;
        for (int groupNumber = 0; groupNumber < groupCount; ++groupNumber) {
            Group group;
            // When the delegate gives no answer, every group except the first gets a separator.
            const std::optional<bool> asked =
                m_delegate->scopeBarShowSeparatorBeforeGroup(*this, groupNumber);
            group.hasSeparator = asked ? *asked : groupNumber > 0;
            if (group.hasSeparator) {
                // One entry is pushed per group, nullopt where there is no separator, so
                // layoutGroups can index this list by group number.
                m_separatorPositions.push_back(x);
                x += kSeparatorWidth;
                m_totalGroupsWidthForPopups += kSeparatorWidth;
            } else {
                m_separatorPositions.push_back(std::nullopt);
            }
            const QString label = m_delegate->scopeBarLabelForGroup(*this, groupNumber);
            if (!label.isEmpty()) {
                auto* field = new QLabel(label, this);
                QFont font = field->font();
                font.setBold(true);
                font.setPointSize(12);
                field->setFont(font);
                colorLabel(field);
                field->adjustSize();
                field->move(x, 6);
                field->show();
                group.hasLabel = true;
                group.labelField = field;
                x += field->width() + kSpacing;
                m_totalGroupsWidthForPopups += field->width() + kSpacing;
            }
            // Any mode other than the two known ones falls back to radio selection.
            int mode = m_delegate->scopeBarSelectionModeForGroup(*this, groupNumber);
            if (mode != MGRadioSelectionMode && mode != MGMultipleSelectionMode)
                mode = MGRadioSelectionMode;
            group.selectionMode = mode;
            const QStringList identifiers =
                m_delegate->scopeBarItemIdentifiersForGroup(*this, groupNumber);
            for (const QString& identifier : identifiers) {
                // A repeated identifier within one group is skipped. The same identifier in
                // another group gets its own control, because setControl indexes by group.
                if (group.identifiers.contains(identifier)) continue;
                group.identifiers << identifier;
                const QString title =
                    m_delegate->scopeBarTitleOfItemInGroup(*this, identifier, groupNumber);
                const QIcon image =
                    m_delegate->scopeBarImageForItemInGroup(*this, identifier, groupNumber);
                QPushButton* button = makeButton(identifier, groupNumber, title, image);
                button->move(x, button->y());
                button->show();
                x += button->width() + kSpacing;
                group.widestButtonWidth = std::max(group.widestButtonWidth, button->width());
                // The sum counts spacing only between buttons. For example, buttons 40 and 60 wide
                // make 40 + kSpacing + 60.
                group.totalButtonsWidth +=
                    group.controls.empty() ? button->width() : kSpacing + button->width();
                group.controls.push_back(button);
            }
            // This running total is what the bar would need with every group collapsed:
            // separators, labels and full pop-up widths, plus the gaps between groups added after
            // the loop.
            m_totalGroupsWidthForPopups += popupWidth(group);
            m_groups.push_back(group);
            // The group and its empty selection list must be in place before setSelected, which
            // range-checks against m_groups and indexes m_selectedItems.
            m_selectedItems.emplace_back();
            // A radio group starts with its first item selected, and the delegate is told of it.
            if (mode == MGRadioSelectionMode && !group.identifiers.isEmpty())
                setSelected(true, group.identifiers.first(), groupNumber);
        }
        m_totalGroupsWidthForPopups += kSpacing * (groupCount - 1);
    }
    if (QWidget* accessory = m_delegate->accessoryViewForScopeBar(*this)) {
        m_accessoryView = accessory;
        accessory->setParent(this);
        // The accessory sits 8 points from the right edge, centred vertically; resizeEvent repeats
        // this placement.
        accessory->move(width() - (accessory->width() + 8), (kBarHeight - accessory->height()) / 2);
        accessory->show();
    }
    // Because clear() reset the last width, this pass counts as narrowing and collapses whichever
    // groups do not fit.
    adjustSubviews();
    update();
}

QPushButton* MGScopeBar::makeButton(const QString& identifier, int group, const QString& title,
                                    const QIcon& image) {
    auto* button = new QPushButton(title, this);
    button->setObjectName(QStringLiteral("scopeButton_") + identifier);
    button->setCheckable(true);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (!image.isNull()) {
        button->setIcon(image);
        button->setIconSize(QSize(16, 16));
    }
    button->setProperty(kIdentifierProperty, identifier);
    button->setProperty(kGroupProperty, group);
    button->resize(50, 20);
    // The width comes from the size hint, at least 20, and the height is always 20.
    button->resize(std::max(button->sizeHint().width(), 20), 20);
    button->move(button->x(), (kBarHeight - button->height()) / 2);
    // The handler reads identifier and group from the button's properties, so buttons rebuilt by
    // expandGroup need no other bookkeeping.
    connect(button, &QPushButton::clicked, this, [this, button] { scopeButtonClicked(button); });
    // This registration replaces whatever control was held for this identifier and group, such as
    // the menu action it stands in for.
    setControl(button, identifier, group);
    return button;
}

QAction* MGScopeBar::makeMenuItem(const QString& identifier, int group, const QString& title,
                                  const QIcon& image, QObject* owner) {
    // The action is owned by the menu passed in, so it is deleted along with the pop-up that owns
    // that menu.
    auto* item = new QAction(image, title, owner);
    item->setObjectName(QStringLiteral("scopeMenuItem_") + identifier);
    item->setCheckable(true);
    item->setProperty(kIdentifierProperty, identifier);
    item->setProperty(kGroupProperty, group);
    connect(item, &QAction::triggered, this, [this, item] { scopeButtonClicked(item); });
    setControl(item, identifier, group);
    return item;
}

// Only collapseGroup calls this. The pop-up is built with a menu holding one action per button,
// each keeping its button's checked state.
QPushButton* MGScopeBar::popupButtonForGroup(int groupNumber) {
    Group& group = m_groups[static_cast<size_t>(groupNumber)];
    auto* popup = new QPushButton(this);
    popup->setObjectName(QStringLiteral("scopePopup_") + QString::number(groupNumber));
    popup->setFocusPolicy(Qt::NoFocus);
    QFont font = popup->font();
    font.setBold(true);
    font.setPointSize(12);
    popup->setFont(font);
    auto* menu = new QMenu(popup);
    for (QObject*& control : group.controls) {
        auto* button = qobject_cast<QPushButton*>(control);
        if (!button) continue;
        QAction* item =
            makeMenuItem(identifierOf(button), groupNumber, button->text(), button->icon(), menu);
        item->setChecked(button->isChecked());
        menu->addAction(item);
        // The group's control is swapped in place through the reference. makeMenuItem has already
        // re-pointed m_identifiers, so deleting the button leaves no stale entry.
        control = item;
        delete button;
    }
    popup->setMenu(menu);
    popup->resize(popupWidth(group), 20);
    // Rounding up places the pop-up one point lower than makeButton's integer division would when
    // the height difference is odd.
    popup->move(popup->x(), static_cast<int>(std::ceil((kBarHeight - popup->height()) / 2.0)));
    return popup;
}

void MGScopeBar::setControl(QObject* control, const QString& identifier, int group) {
    // The vector is indexed by group number and grows on demand; gaps for groups lacking this
    // identifier stay null.
    std::vector<QObject*>& controls = m_identifiers[identifier];
    if (controls.size() <= static_cast<size_t>(group))
        controls.resize(static_cast<size_t>(group) + 1);
    controls[static_cast<size_t>(group)] = control;
}

QObject* MGScopeBar::getButtonForItem(const QString& identifier, int group) const {
    auto found = m_identifiers.find(identifier);
    // An unknown identifier, a negative or out-of-range group, or a gap all give nullptr.
    if (found == m_identifiers.end() || group < 0 ||
        static_cast<size_t>(group) >= found->second.size())
        return nullptr;
    return found->second[static_cast<size_t>(group)];
}

QPushButton* MGScopeBar::buttonForItem(const QString& identifier, int group) const {
    return qobject_cast<QPushButton*>(getButtonForItem(identifier, group));
}

bool MGScopeBar::groupIsCollapsed(int group) const {
    // Out-of-range groups count as not collapsed, so popupButtonForGroupAtIndex returns nullptr
    // for them.
    return group >= 0 && static_cast<size_t>(group) < m_groups.size() &&
           m_groups[static_cast<size_t>(group)].menuMode;
}

QPushButton* MGScopeBar::popupButtonForGroupAtIndex(int group) const {
    if (!groupIsCollapsed(group)) return nullptr;
    return m_groups[static_cast<size_t>(group)].popupButton;
}

void MGScopeBar::scopeButtonClicked(QObject* sender) {
    const QString identifier = identifierOf(sender);
    const int group = groupOf(sender);
    bool selected = false;
    // For a menu action, the new state is the opposite of what the group's selection records, not
    // the action's own checked state. For a button, Qt has already toggled the check.
    if (auto* item = qobject_cast<QAction*>(sender)) {
        const bool wasSelected = group >= 0 &&
                                 static_cast<size_t>(group) < m_selectedItems.size() &&
                                 m_selectedItems[static_cast<size_t>(group)].contains(identifier);
        selected = !wasSelected;
        item->setChecked(selected);
    } else if (auto* button = qobject_cast<QPushButton*>(sender)) {
        selected = button->isChecked();
    }
    setSelected(selected, identifier, group);
}

void MGScopeBar::setSelected(bool selected, const QString& identifier, int groupNumber) {
    if (identifier.isEmpty() || groupNumber < 0 ||
        static_cast<size_t>(groupNumber) >= m_groups.size())
        return;
    // Updates are paused so that several check changes repaint only once.
    setUpdatesEnabled(false);
    const Group& group = m_groups[static_cast<size_t>(groupNumber)];
    QStringList& selection = m_selectedItems[static_cast<size_t>(groupNumber)];
    if (group.selectionMode == MGMultipleSelectionMode) {
        updateSelectedState(selected, identifier, groupNumber, true);
    } else if (selected) {
        // The selection is copied because updateSelectedState removes from it during the loop.
        // These deselections are not reported to the delegate; only the new selection is.
        for (const QString& other : QStringList(selection))
            updateSelectedState(false, other, groupNumber, false);
        updateSelectedState(true, identifier, groupNumber, true);
    } else if (selection.contains(identifier)) {
        // A radio group keeps its one selection.
        QObject* control = getButtonForItem(identifier, groupNumber);
        if (auto* button = qobject_cast<QPushButton*>(control)) button->setChecked(true);
        if (auto* item = qobject_cast<QAction*>(control)) item->setChecked(true);
    } else {
        // This identifier was not selected, so its control is simply left unchecked and the
        // delegate is informed.
        updateSelectedState(false, identifier, groupNumber, true);
    }
    if (group.menuMode) updateMenuTitleForGroupAtIndex(groupNumber);
    setUpdatesEnabled(true);
}

void MGScopeBar::updateSelectedState(bool selected, const QString& identifier, int group,
                                     bool informDelegate) {
    QObject* control = getButtonForItem(identifier, group);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        // The check is set only when it differs. The selection list never holds an identifier
        // twice.
        if (button->isChecked() != selected) button->setChecked(selected);
    } else if (auto* item = qobject_cast<QAction*>(control)) {
        if (item->isChecked() != selected) item->setChecked(selected);
    }
    QStringList& selection = m_selectedItems[static_cast<size_t>(group)];
    if (selected && !selection.contains(identifier)) selection << identifier;
    if (!selected) selection.removeAll(identifier);
    if (informDelegate && m_delegate)
        m_delegate->scopeBarSelectedStateChangedForItemInGroup(*this, selected, identifier, group);
}

void MGScopeBar::updateMenuTitleForGroupAtIndex(int groupNumber) {
    const Group& group = m_groups[static_cast<size_t>(groupNumber)];
    if (!group.menuMode || !group.popupButton) return;
    const QStringList& selection = m_selectedItems[static_cast<size_t>(groupNumber)];
    QPushButton* popup = group.popupButton;
    if (selection.size() == 1) {
        // A single selection shows its menu action's text and icon, or the bare identifier when no
        // action is found.
        QObject* control = getButtonForItem(selection.first(), groupNumber);
        auto* item = qobject_cast<QAction*>(control);
        popup->setText(item ? item->text() : selection.first());
        popup->setIcon(item ? item->icon() : QIcon());
    } else {
        popup->setText(selection.isEmpty() ? localized(u"(None)") : localized(u"(Multiple)"));
        popup->setIcon(QIcon());
    }
    // Bordered exactly when something is selected.
    popup->setFlat(selection.isEmpty());
}

int MGScopeBar::availableWidth() const {
    // This is the bar's width less the left margin on both sides and, when present, the accessory
    // and one spacing.
    int available = width() - 2 * kLeftMargin;
    if (m_accessoryView) available -= m_accessoryView->width() + kSpacing;
    return available;
}

int MGScopeBar::usedWidth() const {
    // Counted at the pop-ups' full widths: a squeezed pop-up must not make the groups look as
    // if they fitted when widening.
    int used = 0;
    for (size_t index = 0; index < m_groups.size(); ++index) {
        const Group& group = m_groups[index];
        if (index > 0) {
            used += kSpacing;
            if (group.hasSeparator) used += kSeparatorWidth;
        }
        if (group.hasLabel && group.labelField) used += group.labelField->width() + kSpacing;
        used += group.menuMode ? popupWidth(group) : group.totalButtonsWidth;
    }
    return used;
}

void MGScopeBar::collapseGroup(int groupNumber) {
    Group& group = m_groups[static_cast<size_t>(groupNumber)];
    if (group.menuMode) return;
    QPushButton* popup = popupButtonForGroup(groupNumber);
    group.popupButton = popup;
    group.menuMode = true;
    popup->show();
    // The accessory is raised so it stays above the new pop-up wherever the two overlap.
    if (m_accessoryView) m_accessoryView->raise();
    updateMenuTitleForGroupAtIndex(groupNumber);
}

void MGScopeBar::expandGroup(int groupNumber) {
    Group& group = m_groups[static_cast<size_t>(groupNumber)];
    if (!group.menuMode) return;
    const QStringList& selection = m_selectedItems[static_cast<size_t>(groupNumber)];
    std::vector<QObject*> buttons;
    // Each action becomes a button again, checked from m_selectedItems. makeButton re-registers
    // the identifier before the pop-up, and with it the menu and actions, is deleted.
    for (QObject* control : group.controls) {
        auto* item = qobject_cast<QAction*>(control);
        if (!item) continue;
        // New buttons appear wherever makeButton puts them; adjustSubviews moves them into place
        // with layoutGroups afterwards.
        QPushButton* button =
            makeButton(identifierOf(item), groupNumber, item->text(), item->icon());
        button->setChecked(selection.contains(identifierOf(item)));
        button->show();
        buttons.push_back(button);
    }
    group.controls = buttons;
    delete group.popupButton;
    group.popupButton = nullptr;
    group.menuMode = false;
    if (m_accessoryView) m_accessoryView->raise();
}

void MGScopeBar::layoutGroups() {
    // Positions run left to right with the same steps usedWidth counts, except that a pop-up
    // advances by its actual, possibly squeezed, width.
    int x = kLeftMargin;
    for (size_t index = 0; index < m_groups.size(); ++index) {
        Group& group = m_groups[index];
        if (index > 0) x += kSpacing;
        if (group.hasSeparator) {
            // The stored position moves with the group, so paintEvent draws the separator in its
            // new place.
            m_separatorPositions[index] = x;
            x += kSeparatorWidth;
        }
        if (group.hasLabel && group.labelField) {
            group.labelField->move(x, group.labelField->y());
            x += group.labelField->width() + kSpacing;
        }
        if (group.menuMode && group.popupButton) {
            group.popupButton->move(x, group.popupButton->y());
            x += group.popupButton->width();
        } else {
            bool firstButton = true;
            for (QObject* control : group.controls) {
                auto* button = qobject_cast<QWidget*>(control);
                if (!button) continue;
                if (!firstButton) x += kSpacing;
                button->move(x, button->y());
                x += button->width();
                firstButton = false;
            }
        }
    }
}

void MGScopeBar::adjustSubviews() {
    if (!m_smartResizeEnabled || m_groups.empty()) return;
    const int barWidth = width();
    // An unchanged width, such as a move or a height-only resize, changes nothing.
    if (m_lastWidth && *m_lastWidth == barWidth) return;
    const bool narrowing = !m_lastWidth || barWidth < *m_lastWidth;
    const int available = availableWidth();
    const int groupCount = static_cast<int>(m_groups.size());
    std::vector<int> candidates;
    // Narrowing tries the still-expanded groups from the rightmost leftwards. Widening tries the
    // collapsed groups from m_firstCollapsedGroup rightwards; collapsed groups always form a tail
    // of the bar.
    if (narrowing) {
        const int end = m_firstCollapsedGroup == kNotFound
                            ? groupCount
                            : static_cast<int>(m_firstCollapsedGroup);
        for (int group = end - 1; group >= 0; --group) candidates.push_back(group);
    } else if (m_firstCollapsedGroup != kNotFound) {
        for (int group = static_cast<int>(m_firstCollapsedGroup); group < groupCount; ++group)
            candidates.push_back(group);
    }
    int used = usedWidth();
    // A narrowing that still fits, or no group left to change, only records the width. Widening
    // with collapsed groups always goes on.
    if (candidates.empty() || (narrowing && available >= used)) {
        m_lastWidth = barWidth;
        return;
    }
    setUpdatesEnabled(false);
    const int64_t oldFirst =
        m_firstCollapsedGroup == kNotFound ? groupCount : m_firstCollapsedGroup;
    int64_t newFirst = oldFirst;
    // Narrowing example: available 300 and used 360, and the last group has buttons 120 wide and a
    // pop-up 80 wide. Collapsing it brings used to 320, still too wide, so the next group to the
    // left is collapsed too. Widening expands groups while used stays within available; newFirst
    // ends one past the last group that fits.
    for (int candidate : candidates) {
        const Group& group = m_groups[static_cast<size_t>(candidate)];
        if (narrowing) {
            used += popupWidth(group) - group.totalButtonsWidth;
            newFirst = candidate;
            if (available >= used) break;
        } else {
            used += group.totalButtonsWidth - popupWidth(group);
            if (used > available) break;
            newFirst = candidate + 1;
        }
    }
    // Only the groups between the old and new first collapsed index change state.
    if (narrowing)
        for (int64_t group = newFirst; group < oldFirst; ++group)
            collapseGroup(static_cast<int>(group));
    else
        for (int64_t group = oldFirst; group < newFirst; ++group)
            expandGroup(static_cast<int>(group));
    m_firstCollapsedGroup = newFirst >= groupCount ? kNotFound : newFirst;
    // Pop-ups give way down to their least width when even they do not fit.
    int squeeze = 0;
    // For example, pop-ups needing 500 in all with 440 available across 4 groups give a squeeze of
    // 15. A 90-wide pop-up then becomes 75, never below kMinimumPopupWidth nor above its full
    // width. The division counts all groups, collapsed or not.
    if (m_totalGroupsWidthForPopups > available)
        squeeze = (m_totalGroupsWidthForPopups - available) / groupCount;
    for (Group& group : m_groups) {
        if (!group.menuMode || !group.popupButton) continue;
        const int full = popupWidth(group);
        group.popupButton->resize(std::min(std::max(full - squeeze, kMinimumPopupWidth), full),
                                  group.popupButton->height());
    }
    layoutGroups();
    setUpdatesEnabled(true);
    update();
    m_lastWidth = barWidth;
}

void MGScopeBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The accessory stays pinned to the right edge before the groups are refitted to the new
    // width.
    if (m_accessoryView)
        m_accessoryView->move(width() - (m_accessoryView->width() + 8),
                              (kBarHeight - m_accessoryView->height()) / 2);
    adjustSubviews();
}

namespace {

// The bar's colours on a light desktop: its gradient from bottom to top, its bottom line, the
// separators between groups and the groups' labels.
const QColor kBarBottom = QColor::fromRgbF(0.85f, 0.85f, 0.85f);
const QColor kBarTop = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
const QColor kBarLine = QColor::fromRgbF(0.69f, 0.69f, 0.69f);
const QColor kSeparator = QColor::fromRgbF(0.52f, 0.52f, 0.52f);
const QColor kLabel = QColor::fromRgbF(0.45f, 0.45f, 0.45f);

}  // namespace

// The label's text colour is worked out by NBChromeTextColor from kLabel and the bar's bottom
// colour, as NBChromeColor gives it for the bar's current palette.
void MGScopeBar::colorLabel(QLabel* label) const {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     NBChromeTextColor(kLabel, NBChromeColor(kBarBottom, this->palette())));
    label->setPalette(palette);
}

void MGScopeBar::changeEvent(QEvent* event) {
    // The desktop's palette changed: the bar and its labels follow it.
    if (event->type() == QEvent::PaletteChange)
        for (const auto& group : m_groups)
            if (group.labelField) colorLabel(group.labelField);
    QWidget::changeEvent(event);
}

// The gradient runs from the bottom edge up to the top, with a one-point line along the bottom.
// Each separator is a 1-by-16 line centred vertically at its stored position.
void MGScopeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, NBChromeColor(kBarBottom, palette()));
    gradient.setColorAt(1, NBChromeColor(kBarTop, palette()));
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, height() - 1, width(), 1), NBChromeColor(kBarLine, palette()));
    for (const auto& position : m_separatorPositions)
        if (position)
            painter.fillRect(QRect(*position, (height() - 16) / 2, 1, 16),
                             NBChromeColor(kSeparator, palette()));
}
