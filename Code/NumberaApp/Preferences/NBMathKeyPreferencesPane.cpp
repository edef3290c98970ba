/*
 * Edits the MathKey keystroke-replacement list of an NBMathKeyController (the shared one unless
 * another is set) in a three-column table whose rows match the controller's vector one to one.
 * Checkbox and text edits go through itemChanged straight to the matching NBMathKey and are saved
 * at once. A key-column edit is recorded by NBMathKeyCell's field editor and stored in the item
 * under kRecordedRole. That change comes back through itemChanged to recordKey, which may first
 * ask the user before setKey stores and saves it. m_reloading marks programmatic table changes so
 * that they are not taken as edits.
 */
#include "NBMathKeyPreferencesPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "NBBackgroundWrites.h"
#include "NBMathKey.h"
#include "NBMathKeyFieldEditor.h"
#include "NBMenuHeadings.h"
#include "NBTokenCell.h"
#include "NSLocalizedString.h"
#include "Settings.h"

namespace {

// Column indices in header order; itemChanged dispatches on them.
enum Column { EnabledColumn = 0, KeyColumn = 1, StringColumn = 2 };
// The recorded event of an edited key cell, kept in the model until the pane stores it.
constexpr int kRecordedRole = Qt::UserRole + 1;

QString localized(const char16_t* key) { return QString::fromStdU16String(NSLocalizedString(key)); }

}  // namespace

void NBMathKeyCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The cell's background and selection without its text: the token shows the text.
    QStyleOptionViewItem plain = option;
    // initStyleOption fills in the index's own data, such as the text and the check state, before
    // the text is cleared.
    initStyleOption(&plain, index);
    plain.text.clear();
    // Without a view widget, the application style draws the cell.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
    const QString text = index.data(Qt::DisplayRole).toString();
    // An empty cell shows only its background, for example a new entry whose key is not yet
    // recorded.
    if (text.isEmpty()) return;
    NBTokenCell token;
    token.setFont(option.font);
    token.setStringValue(text);
    token.setTokenStyle(0);
    token.setHighlighted(option.state & QStyle::State_Selected);
    const QSizeF size = token.cellSize();
    // Natural size, centred across, at the top of the cell.
    const double left = std::floor(option.rect.x() + (option.rect.width() - size.width()) / 2);
    // The token's height is clamped to the cell height less 2 pixels, so a tall token never spills
    // out of its row.
    token.drawWithFrame(*painter,
                        QRectF(left, option.rect.y() + 1, size.width(),
                               std::min<double>(size.height(), option.rect.height() - 2)));
}

QWidget* NBMathKeyCell::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
    // Every key cell is edited with the recording field editor.
    return new NBMathKeyFieldEditor(parent);
}

void NBMathKeyCell::setEditorData(QWidget*, const QModelIndex&) const {
    // The editor starts empty.
}

void NBMathKeyCell::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    auto* field = qobject_cast<NBMathKeyFieldEditor*>(editor);
    // An editor that recorded no meaningful key leaves the model untouched, so cancelling or
    // pressing nothing keeps the old combination.
    if (!field || !field->lastMeaningfulEvent()) return;
    const NBKeyEvent& event = *field->lastMeaningfulEvent();
    // The order modifiers, characters, characters ignoring modifiers, key code must match the
    // four-element decode in itemChanged.
    QVariantList recorded{QVariant::fromValue<qulonglong>(event.modifierFlags),
                          QString::fromStdU16String(event.characters),
                          QString::fromStdU16String(event.charactersIgnoringModifiers),
                          static_cast<int>(event.keyCode)};
    // Storing the list changes the item, and the table reports that to itemChanged, which is the
    // only place this role is read back.
    model->setData(index, recorded, kRecordedRole);
    emit fieldEditorFinishedWithEvent(index.row());
}

NBMathKeyPreferencesPane::NBMathKeyPreferencesPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mathKeyPreferencesPane"));
    auto* layout = new QVBoxLayout(this);
    m_enabled = new QCheckBox(localized(u"Enable keystroke replacements"), this);
    m_enabled->setObjectName(QStringLiteral("mathKeyEnabled"));
    // Without standard settings, the box stays unchecked and toggling it stores nothing.
    if (std::shared_ptr<Settings> settings = Settings::standard())
        m_enabled->setChecked(settings->boolForKey("NBMathKeyEnabled"));
    connect(m_enabled, &QCheckBox::toggled, this, [](bool on) {
        if (std::shared_ptr<Settings> settings = Settings::standard())
            settings->setObject("NBMathKeyEnabled", on);
    });
    layout->addWidget(m_enabled);
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("mathkeyTableView"));
    m_table->setHorizontalHeaderLabels(
        {localized(u"On"), localized(u"Keystroke"), localized(u"Replacement")});
    m_table->horizontalHeader()->setSectionResizeMode(EnabledColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(StringColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the key and replacement columns are edited this way. The check column's items are not
    // editable, only checkable.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    // The delegate is parented to the table, which deletes it. Only the key column uses it.
    auto* cell = new NBMathKeyCell(m_table);
    m_table->setItemDelegateForColumn(KeyColumn, cell);
    layout->addWidget(m_table);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("+"), this);
    m_add->setObjectName(QStringLiteral("addMathKey"));
    m_remove = new QPushButton(QStringLiteral("\u2212"), this);
    m_remove->setObjectName(QStringLiteral("removeMathKey"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &NBMathKeyPreferencesPane::addReplacement);
    connect(m_remove, &QPushButton::clicked, this, &NBMathKeyPreferencesPane::removeReplacement);
    connect(m_table, &QTableWidget::itemChanged, this, &NBMathKeyPreferencesPane::itemChanged);
    reloadData();
}

void NBMathKeyPreferencesPane::setController(NBMathKeyController* controller) {
    m_controller = controller;
    // The table is rebuilt so that it shows the new controller's list.
    reloadData();
}

NBMathKeyController& NBMathKeyPreferencesPane::controller() const {
    // With no controller set, the shared instance serves.
    return m_controller ? *m_controller : NBMathKeyController::sharedInstance();
}

void NBMathKeyPreferencesPane::reloadData() {
    // setItem and setCheckState raise itemChanged. The flag keeps filling from being taken as
    // edits and written back.
    m_reloading = true;
    const std::vector<NBMathKey>& keys = controller().keystrokeReplacements();
    // Row i is always entry i of the controller's vector. itemChanged, setKey and
    // removeReplacement index the vector with table rows on that basis.
    m_table->setRowCount(static_cast<int>(keys.size()));
    for (int row = 0; row < static_cast<int>(keys.size()); ++row) {
        const NBMathKey& key = keys[static_cast<size_t>(row)];
        auto* enabled = new QTableWidgetItem;
        enabled->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        enabled->setCheckState(key.enabled() ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, EnabledColumn, enabled);
        m_table->setItem(row, KeyColumn,
                         new QTableWidgetItem(QString::fromStdU16String(key.desktopStringValue())));
        m_table->setItem(row, StringColumn,
                         new QTableWidgetItem(QString::fromStdU16String(key.string())));
    }
    m_reloading = false;
}

void NBMathKeyPreferencesPane::itemChanged(QTableWidgetItem* item) {
    if (m_reloading || !item) return;
    std::vector<NBMathKey>& keys = controller().keystrokeReplacements();
    const int row = item->row();
    // A row with no matching entry is ignored.
    if (row < 0 || row >= static_cast<int>(keys.size())) return;
    NBMathKey& key = keys[static_cast<size_t>(row)];
    switch (item->column()) {
        case EnabledColumn:
            key.setEnabled(item->checkState() == Qt::Checked);
            break;
        case StringColumn:
            key.setString(item->text().toStdU16String());
            break;
        case KeyColumn: {
            // A key-column change without a recorded list of four values, such as a plain text
            // change, is ignored. recordKey saves on its own, possibly only after the question, so
            // the shared save below is skipped.
            const QVariantList recorded = item->data(kRecordedRole).toList();
            if (recorded.size() != 4) return;
            NBKeyEvent event;
            event.modifierFlags = recorded[0].toULongLong();
            event.characters = recorded[1].toString().toStdU16String();
            event.charactersIgnoringModifiers = recorded[2].toString().toStdU16String();
            event.keyCode = static_cast<uint16_t>(recorded[3].toInt());
            recordKey(row, event);
            return;
        }
        default:
            return;
    }
    // Edits reach the file now, not only when the application quits.
    save();
}

void NBMathKeyPreferencesPane::setMenuMnemonics(const QString& letters,
                                                const QStringList& menuTitles) {
    m_mnemonics = letters;
    m_menuTitles = menuTitles;
}

void NBMathKeyPreferencesPane::recordKey(int row, const NBKeyEvent& event) {
    // No menu, or a menu index beyond the known titles, means the combination is stored at once.
    const auto menu = NBMenuOpenedByKeyEvent(event, m_mnemonics.toStdU16String());
    if (!menu || static_cast<qsizetype>(*menu) >= m_menuTitles.size()) {
        setKey(row, event);
        return;
    }
    // The key opens a menu: a replacement on it would type instead, and the menu could no
    // longer be opened from the keyboard that way.
    const QString keys = QString::fromStdU16String(NBMathKey::desktopKeyStrokeText(event));
    // The title as read: without its mnemonic's "&", an "&&" being one ampersand.
    QString menuTitle;
    const QString marked = m_menuTitles.at(static_cast<qsizetype>(*menu));
    // The loop drops each "&" and keeps the character after it. "&File" reads "File", "Save &&
    // Quit" reads "Save & Quit", and a trailing "&" is kept.
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked.at(i) == QLatin1Char('&') && i + 1 < marked.size()) ++i;
        menuTitle += marked.at(i);
    }
    // The box deletes itself on close. open() returns at once, so the answer is handled in the
    // finished slot below, with row and event captured by value.
    auto* question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("mathKeyOpensMenuQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setText(localized(u"%1 opens the %2 menu.").arg(keys, menuTitle));
    question->setInformativeText(
        localized(u"With a replacement on it, %1 types the replacement, and the %2 menu no "
                  u"longer opens with it.")
            .arg(keys, menuTitle));
    QPushButton* use = question->addButton(
        NBMenuTitleWithMnemonic(localized(u"Use %1").arg(keys), u'U'), QMessageBox::AcceptRole);
    use->setObjectName(QStringLiteral("useKeyAnyway"));
    QPushButton* cancel = question->addButton(QMessageBox::Cancel);
    // Cancel is both the default and the Escape button, so Enter or Escape keeps the menu's key.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    connect(question, &QMessageBox::finished, this, [this, question, use, row, event] {
        if (question->clickedButton() == use)
            setKey(row, event);
        else
            reloadData();  // the row shows the combination it keeps
    });
    question->open();
}

void NBMathKeyPreferencesPane::setKey(int row, const NBKeyEvent& event) {
    std::vector<NBMathKey>& keys = controller().keystrokeReplacements();
    if (row < 0 || row >= static_cast<int>(keys.size())) return;
    NBMathKey& key = keys[static_cast<size_t>(row)];
    key.setEvent(event);
    if (QTableWidgetItem* item = m_table->item(row, KeyColumn)) {
        // The key item still holds its recorded list. Without the flag, this text change would
        // reach itemChanged and be recorded again.
        m_reloading = true;
        item->setText(QString::fromStdU16String(key.desktopStringValue()));
        m_reloading = false;
    }
    save();
}

void NBMathKeyPreferencesPane::addReplacement() {
    // The new entry is appended, so it is the last row. Its key editor opens at once to record a
    // combination.
    controller().addMathkey(NBMathKey());
    reloadData();
    save();
    m_table->setCurrentCell(m_table->rowCount() - 1, KeyColumn);
    m_table->editItem(m_table->item(m_table->rowCount() - 1, KeyColumn));
}

void NBMathKeyPreferencesPane::removeReplacement() {
    const int row = m_table->currentRow();
    std::vector<NBMathKey>& keys = controller().keystrokeReplacements();
    if (row < 0 || row >= static_cast<int>(keys.size())) return;
    // The entry is erased from the controller's vector directly. The table is then rebuilt to keep
    // rows and entries aligned.
    keys.erase(keys.begin() + row);
    reloadData();
    save();
}

// The result is not used here.
void NBMathKeyPreferencesPane::save() { saveKeystrokeList(controller()); }

bool NBMathKeyPreferencesPane::saveKeystrokeList(NBMathKeyController& keys) {
    // A controller without a data source path has nothing to write, which counts as success.
    if (keys.dataSourcePath().empty()) return true;
    return NBBackgroundWrites::run(
        QStringLiteral("keystrokes"),
        QCoreApplication::translate("NBMathKeyPreferencesPane", "the keystroke list"),
        QString::fromStdString(keys.dataSourcePath()), [&keys]() -> std::optional<QString> {
            NSError error;
            // The code is preset to 0 so that a false result with no error filled in can be told
            // apart from a real failure.
            error.code = 0;
            // Nothing written without a failure (a list that may not be written over) is
            // no failure.
            if (keys.endLife(&error) || error.code == 0) return std::nullopt;
            // Otherwise the error's localised description becomes the failure message.
            return QString::fromStdU16String(error.localizedDescription);
        });
}
