/*
 * Builds menus with bold, disabled heading items, indents the items under headings by leading
 * spaces, and places mnemonics in titles. Headings are recognised by the tag in their action data.
 */
#include "NBMenuHeadings.h"

#include <QAction>
#include <QMenu>
#include <vector>

#include "NBInterfaceRules.h"

// Doubling "&" shows the title as written and gives it no mnemonic.
QAction* NBAddHeadingItem(QMenu& menu, const QString& title) {
    QAction* heading =
        menu.addAction(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    heading->setEnabled(false);
    heading->setData(kHeadingItemTag);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

bool NBIsHeadingItem(const QAction& item) {
    return !item.isSeparator() && item.data().toInt() == kHeadingItemTag;
}

// Separators are left out of both lists, so models[i] and items[i] stay the same action. Every
// call prepends the spaces again.
void NBIndentItemsUnderHeadings(QMenu& menu) {
    std::vector<NBMenuItemModel> models;
    std::vector<QAction*> items;
    for (QAction* item : menu.actions()) {
        if (item->isSeparator()) continue;
        NBMenuItemModel model;
        model.tag = NBIsHeadingItem(*item) ? kHeadingItemTag : 0;
        models.push_back(model);
        items.push_back(item);
    }
    indentItemsUnderHeadings(models);
    // Qt's menus have no indentation of their own: the title moves right by spaces.
    for (size_t i = 0; i < items.size(); ++i)
        if (models[i].indentationLevel > 0)
            items[i]->setText(QString(models[i].indentationLevel * 3, QLatin1Char(' ')) +
                              items[i]->text());
}

// Example: "Save & Close" with 'c' is escaped to "Save && Close", the pair is stepped over, and
// the result is "Save && &Close". With no match the title is only escaped.
QString NBMenuTitleWithMnemonic(const QString& title, QChar letter) {
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (int at = 0; at < escaped.size(); ++at) {
        if (escaped.at(at) == QLatin1Char('&')) {
            ++at;  // an escaped "&&"
            continue;
        }
        if (escaped.at(at).toLower() == letter.toLower()) {
            escaped.insert(at, QLatin1Char('&'));
            break;
        }
    }
    return escaped;
}
