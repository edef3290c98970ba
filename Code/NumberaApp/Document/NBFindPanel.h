// The find panel of the text, as the platform gives every text view: one small window for the
// application, looking in the text of the document window in front. Find Next and Find
// Previous go on with the last text looked for, from the selection, round the end. Replace puts
// the replacement in place of the found text that is selected and finds the next; Replace All
// replaces every occurrence in the text as one step to undo.
#ifndef NUMBERA_APP_NB_FIND_PANEL_H
#define NUMBERA_APP_NB_FIND_PANEL_H

#include <QDialog>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QTextEdit;

class NBFindPanel : public QDialog {
    Q_OBJECT

  public:
    // Puts the replacement in place of the ranges of the front text as one step to undo with
    // the given name, through its document (false when it changed nothing).
    using Replacer = std::function<bool(const std::vector<std::pair<int, int>>& ranges,
                                        const QString& replacement, const QString& stepName)>;

    // `textOfFront` answers the text view of the document in front (null without one).
    explicit NBFindPanel(std::function<QTextEdit*()> textOfFront, Replacer replacer = {},
                         QWidget* parent = nullptr);

    // Shows the panel over the document in front, the text looked for selected; a selection
    // in the text becomes the text looked for.
    void showPanel();
    // The same, with the replacement to be typed once there is a text to look for.
    void showReplacePanel();
    // Selects the next (or previous) occurrence in the front text; false, with a beep, when
    // there is none (or nothing to look for).
    bool findNext();
    bool findPrevious();
    // The selected occurrence replaced, then the next one selected; without one selected,
    // only the next one is. False, with a beep, when nothing was replaced or found.
    bool replace();
    // Every occurrence replaced; the count of them (0, with a beep, for none).
    int replaceAll();
    QString findString() const;
    void setFindString(const QString& text);
    QString replaceString() const;
    void setReplaceString(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    bool find(bool backwards, bool quiet = false);

    std::function<QTextEdit*()> m_textOfFront;
    Replacer m_replacer;
    QLineEdit* m_field;
    QLineEdit* m_replaceField;
    QLabel* m_status;
};

#endif
