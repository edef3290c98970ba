// The document's commands and the rules that enable and title their menu items.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <optional>

#include "NBAnswerColumnRules.h"
#include "NBAnswerPaletteController.h"
#include "NBAppResources.h"
#include "NBBigAnswerViewer.h"
#include "NBDocumentCommandRules.h"
#include "NBDocumentController.h"
#include "NBDocumentToolbar.h"
#include "NBDocumentWindow.h"
#include "NBHTMLRTFConverter.h"
#include "NBInterfaceRules.h"
#include "NBLineFormattingController.h"
#include "NBTextView.h"
#include "NBTextViewMetrics.h"
#include "NBUserDefaultsController.h"
#include "NBViewController.h"
#include "NBWindowFocus.h"
#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKSmartEditingHelper.h"
#include "NSLocalizedString.h"

namespace {

// Looks up the key through NSLocalizedString and converts the result to a QString, so every title
// given to setItemTitle is a lookup key rather than shown text.
QString localized(const std::u16string& key) {
    return NBAppResources::toQString(NSLocalizedString(key));
}

// A null item is ignored. Doubling each ampersand makes Qt show it literally: a looked-up "A & B"
// becomes "A && B" and reads "A & B" on screen, with no letter taken as a mnemonic.
void setItemTitle(QAction* item, const std::u16string& title) {
    // An "&" of a title is shown, not a mnemonic.
    if (item) item->setText(localized(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// The dash that marks a mixed state: lines of the selection differ, some have this value.
const QIcon& mixedStateIndicator() {
    // The static initializer runs once, on the first call, so the dash takes the palette's text
    // colour as it is at that moment and is shared by every mixed item afterwards.
    static const QIcon icon = [] {
        // The pixmap is 16 by 16. The 8-by-2 dash at (4, 7) leaves 4 pixels on each side and 7
        // above and below, which centres it.
        QPixmap dash(16, 16);
        // Cleared to transparent first so that only the dash shows in the icon.
        dash.fill(Qt::transparent);
        QPainter painter(&dash);
        painter.fillRect(QRect(4, 7, 8, 2), QApplication::palette().color(QPalette::Text));
        return QIcon(dash);
    }();
    return icon;
}

// 1 on, 0 off, -1 mixed: a mixed item is unchecked and shows the dash.
// A speech item says why speech cannot be heard, and keeps its own title to tell it once more.
void showSpeechProblem(QAction* item) {
    // A null item is ignored, as in the other item helpers.
    if (!item) return;
    // On the first call the item's current text is saved as "speechTitle". Later calls start from
    // that saved text, so a problem is never appended to a title that already carries one.
    if (item->property("speechTitle").toString().isEmpty())
        item->setProperty("speechTitle", item->text());
    // An empty problem means speech can be heard, and the item goes back to its saved title alone.
    const QString problem = NBDocumentController::speechProblem();
    const QString title = item->property("speechTitle").toString();
    item->setText(problem.isEmpty() ? title : title + QStringLiteral(" (%1)").arg(problem));
}

// Only checkable items are touched; any other item keeps its check state and icon as they are.
void setItemState(QAction* item, int state) {
    if (!item || !item->isCheckable()) return;
    // Only 1 checks the item. Both 0 and -1 leave it unchecked, and the dash is what tells mixed
    // apart from off.
    item->setChecked(state == 1);
    // The "mixedState" property records -1 on the action itself, so code reading the action can
    // tell mixed from off without looking at the icon.
    item->setProperty("mixedState", state == -1);
    // On and off clear the icon, so a dash left from an earlier mixed state does not linger.
    item->setIcon(state == -1 ? mixedStateIndicator() : QIcon());
}

// Styled text goes as a copy of the text view's does: HTML and RTF beside the plain text.
// The plain text at once; the rich forms from the lines already read, made once and only
// when a program asks for one (thousands of lines take seconds to colour and convert).
void putOnClipboard(const QString& plain, const std::function<QString()>& html = {}) {
    // The mime data is handed to the clipboard at the end, and Qt's clipboard takes ownership of
    // it.
    auto* data = new NBTextMimeData;
    data->setText(plain);
    // Without an HTML maker only plain text is offered.
    if (html) {
        // One shared cache is captured by the HTML maker and by every RTF maker, so all of them
        // read the same page.
        auto made = std::make_shared<std::optional<QString>>();
        const auto page = [html, made] {
            // The page is built on the first request only. After that every format reads the
            // cached text.
            if (!*made) *made = html();
            return **made;
        };
        using Reads = NBTextMimeData::Reads;
        // The HTML is offered as UTF-8 bytes of the cached page.
        data->setDataMaker(
            QStringLiteral("text/html"), [page] { return page().toUtf8(); }, Reads::WhatItKept);
        // Each RTF request converts the cached page, so colouring the lines into HTML still
        // happens at most once, however many RTF types are read.
        const auto rtf = [page] { return NBHTMLRTFConverter(page()).RTFData(); };
        // One maker is registered for each type that RTFTypes lists, and all of them run the same
        // conversion.
        for (const QString& type : NBHTMLRTFConverter::RTFTypes())
            data->setDataMaker(type, rtf, Reads::WhatItKept);
    }
    // Setting the data replaces whatever was on the clipboard, including earlier lazy makers.
    QApplication::clipboard()->setMimeData(data);
}

}  // namespace

// The command table

// What validation reads of the document once, for any command: the item's tag (-1 for the key
// lines), whether the answers stand in the text, whether several lines are meant, how many
// lines there are.
struct NBDocumentController::Command {
    // Built fresh by validateMenuItem for each validation and passed to the command's validate
    // function by const reference.
    struct State {
        // -1 means no tag was given: the command works on the key or selected lines rather than on
        // one line index.
        int tag = -1;
        // True while the text view shows the answers in place of the text. Most editing and answer
        // commands refuse in that state.
        bool jumped = false;
        bool several = false;
        // Zero when there is no line collection, as well as when the document has no lines.
        uint64_t lineCount = 0;
    };
    using Perform = std::function<void(NBDocumentController&, int tag, bool fromToolbar)>;
    // Sets the item's title and state, and answers whether the command is enabled.
    using Validate = std::function<bool(NBDocumentController&, QAction* item, const State&)>;

    // An exact string such as "copyResult:". commandNamed compares it whole, colon included.
    QString name;
    Perform perform;
    // Called on every validation. It may retitle or re-check the item as it decides whether the
    // command is enabled.
    Validate validate;
};

// The table is built once, on the first call. Its lambdas take the controller as an argument and
// hold none themselves, so a single table serves every document.
const std::vector<NBDocumentController::Command>& NBDocumentController::commandTable() {
    using Self = NBDocumentController;
    using State = Command::State;
    // The commands on the answers of the key lines or the tagged one: copying them, speaking one.
    const auto answerCommand = [](const char* name, Command::Perform perform) {
        // The name is copied into a std::string that the validate closure owns and compares by
        // value.
        const std::string command = name;
        return Command{
            QString::fromLatin1(name), std::move(perform),
            [command](Self& self, QAction* item, const State& state) {
                // Among the answer commands only speakAnswer: keeps its speech title. The copy
                // commands are retitled for one line or several.
                const bool speaks = command == "speakAnswer:";
                if (speaks) showSpeechProblem(item);
                // Without speech, speakAnswer: is refused before any line is looked at.
                if (speaks && !speechAvailable()) return false;
                if (!speaks) setItemTitle(item, copyCommandTitle(command, state.several));
                // No answer command is enabled while the answers stand in the text.
                if (state.jumped) return false;
                if (command == "copyExpressionAndResult:" && !state.several &&
                    self.textViewIsFirstResponder() &&
                    self.m_textView->textCursor().hasSelection()) {
                    // A partial selection of the line is the text's to copy, not the line's.
                    const NSRange selection = self.m_textView->selectedRange();
                    const NSRange line = self.metrics()->rangeOfLineAtIndex(
                        static_cast<uint64_t>(std::max<int64_t>(self.m_keyLineNumber, 0)), false);
                    // Enabled only when the selection covers the whole line. For a line at 10 of
                    // length 5, a selection 12–15 starts after 10 and is refused, while 8–20
                    // covers it and passes.
                    if (line.location == NSNotFound || selection.location > line.location ||
                        NSMaxRange(selection) < NSMaxRange(line))
                        return false;
                }
                if (state.tag != -1)
                    return state.tag >= 0 &&
                           self.anyLineHasResultValue(NSIndexSet(static_cast<uint64_t>(state.tag)));
                // With no tag, the command is enabled when any key or selected line has a result
                // value.
                return self.anyLineHasResultValue(self.keyOrSelectedLines());
            }};
    };
    // A bar of the window shown or hidden, its item titled for what it would do.
    const auto barCommand = [](const char* name, bool (NBViewController::*shown)() const,
                               const char16_t* hideTitle, const char16_t* showTitle,
                               void (NBViewController::*setVisible)(bool, bool),
                               void (*remember)(bool), bool movesPalette) {
        // Builds a toggle from member pointers: the getter that reads the bar, the setter that
        // shows or hides it, and the user-defaults setter that records the choice.
        return Command{QString::fromLatin1(name),
                       [shown, setVisible, remember, movesPalette](Self& self, int, bool) {
                           // The new visibility is the opposite of the bar's current one.
                           const bool visible = !(self.m_viewController->*shown)();
                           (self.m_viewController->*setVisible)(visible, true);
                           // The new visibility goes to the given NBUserDefaultsController setter
                           // as well as to the view.
                           remember(visible);
                           // The bar's visibility marks the document as changed, just as an edit
                           // does.
                           self.makeDocumentDirty();
                           // The palette stands beside the answers the bar moves.
                           if (movesPalette && self.answerPaletteIsVisible())
                               self.m_answerColumnController->answerPaletteController()
                                   .setNeedsPositionUpdate();
                       },
                       [shown, hideTitle, showTitle](Self& self, QAction* item, const State&) {
                           // Without a view controller the item is refused and keeps its old
                           // title.
                           if (!self.m_viewController) return false;
                           // The title names what choosing the item would do: "Hide…" while the
                           // bar is shown.
                           setItemTitle(item,
                                        (self.m_viewController->*shown)() ? hideTitle : showTitle);
                           return true;
                       }};
    };
    // The answers shown in place of the text take no edit, but a command that formats the lines
    // formats them as the text shows again: it brings the text back first.
    const auto onShownText = [](Command::Perform perform) {
        // Wraps a perform function. Any formatting command built through it first brings the text
        // back, then formats.
        return [perform = std::move(perform)](Self& self, int tag, bool fromToolbar) {
            // jumpAnswers toggles, so it is called only while the answers are jumped. Calling it
            // otherwise would hide the text instead.
            if (self.m_textViewController->answersAreJumped()) self.jumpAnswers();
            perform(self, tag, fromToolbar);
        };
    };
    // A formatting property of the lines set to the item's tag; the item shows whether the
    // lines have that value (mixed when some do).
    const auto formattingCommand = [onShownText](const char* name, const char* property) {
        // The item's tag is the value that gets set. An item tagged 2 sets the named property of
        // the lines to 2.
        return Command{
            QString::fromLatin1(name), onShownText([property](Self& self, int tag, bool) {
                self.m_viewController->formattingBarController()->setValueForKey(property, tag);
            }),
            [property](Self& self, QAction* item, const State& state) {
                if (!self.m_viewController) return false;
                // The formatting bar controller reports 1, 0 or -1 for the given property and
                // value, which is the form setItemState takes.
                setItemState(item, self.m_viewController->formattingBarController()->menuItemState(
                                       property, state.tag));
                return true;
            }};
    };
    // The table's order is the order in which documentCommands lists the names.
    static const std::vector<Command> table = {
        {QStringLiteral("startSpeaking:"), [](Self& self, int, bool) { self.startSpeaking(); },
         [](Self& self, QAction* item, const State&) {
             showSpeechProblem(item);
             // Speaking the document needs speech and a text view whose document is not empty.
             return speechAvailable() && self.m_textView && !self.m_textView->document()->isEmpty();
         }},
        {QStringLiteral("speakSelectedLines:"),
         [](Self& self, int, bool) { self.speakSelectedLines(); },
         [](Self& self, QAction* item, const State&) {
             showSpeechProblem(item);
             // Speaking the selected lines needs at least one key or selected line.
             return speechAvailable() && !self.keyOrSelectedLines().empty();
         }},
        answerCommand("speakAnswer:", [](Self& self, int tag, bool) { self.speakAnswer(tag); }),
        {QStringLiteral("stopSpeech:"), [](Self& self, int, bool) { self.stopSpeech(); },
         [](Self& self, QAction*, const State&) { return self.isSpeaking(); }},
        answerCommand("copyResult:", [](Self& self, int tag, bool) { self.copyResult(tag); }),
        answerCommand("copyUnformattedResult:",
                      [](Self& self, int tag, bool) { self.copyUnformattedResult(tag); }),
        answerCommand("copyExpressionAndResult:",
                      [](Self& self, int tag, bool) { self.copyExpressionAndResult(tag); }),
        {QStringLiteral("clearLine:"), [](Self& self, int, bool) { self.clearLine(); },
         [](Self& self, QAction*, const State& state) {
             // Refused when two or more lines are selected, or while the answers are jumped.
             if (state.jumped || self.m_textViewController->selectedLineNumbers().count() >= 2)
                 return false;
             NBTextViewMetrics* lines = self.metrics();
             // An empty current line leaves nothing to clear, so the item is refused.
             return lines && !lines->currentLineString().empty();
         }},
        {QStringLiteral("clearAll:"), [](Self& self, int, bool) { self.clearAll(); },
         [](Self& self, QAction*, const State& state) {
             // Refused on an empty document or while the answers are jumped.
             return !state.jumped && self.m_textView && !self.m_textView->document()->isEmpty();
         }},
        // Chosen while the answers stand in the text, it brings the text back and is refused
        // there, as a key would be.
        {QStringLiteral("commentLine:"),
         [](Self& self, int, bool) {
             // Choosing the item while the answers are jumped only restores the text and beeps; no
             // line is commented.
             if (self.m_textViewController->answersAreJumped()) {
                 self.jumpAnswers();
                 QApplication::beep();
                 return;
             }
             self.commentLine();
         },
         [](Self& self, QAction* item, const State& state) {
             // True only when every selected line is a comment. With an empty selection both
             // checks are false, so commentsOnly is false.
             const bool commentsOnly = self.currentSelectionContainsCommentedLines() &&
                                       !self.currentSelectionContainsNonCommentedLines();
             setItemTitle(item, commentLineTitle(commentsOnly, state.several));
             // Always enabled; only the title changes with the selection.
             return true;
         }},
        {QStringLiteral("insertPreviousAnswer:"),
         [](Self& self, int tag, bool) { self.insertPreviousAnswer(tag); },
         [](Self& self, QAction*, const State& state) {
             if (state.jumped || self.m_keyLineNumber < 1) return false;
             return self.anyLineHasResultValue(
                 NSIndexSet(NSRange{0, static_cast<uint64_t>(self.m_keyLineNumber)}));
         }},
        // A reference put after a number or another reference would multiply it: each comes with
        // the operator a paste or a drop puts before it.
        {QStringLiteral("insertAnswerTokenReferringToLineAtSendersTag:"),
         [](Self& self, int tag, bool) {
             // This tag counts lines from 1, so tag - 1 is the index of the line referred to.
             self.m_textViewController->insertLineReference(2, self.m_keyLineNumber, tag - 1, true);
         },
         [](Self& self, QAction*, const State& state) {
             return !state.several && !state.jumped && self.m_keyLineNumber >= 0 &&
                    state.tag >= 1 && static_cast<uint64_t>(state.tag) <= state.lineCount &&
                    state.tag - 1 != self.m_keyLineNumber;
         }},
        {QStringLiteral("insertAbsoluteAnswerFromLine:"),
         [](Self& self, int tag, bool) {
             // Unlike the command above, this tag is the 0-based index itself.
             self.m_textViewController->insertLineReference(1, self.m_keyLineNumber, tag, true);
         },
         [](Self& self, QAction*, const State& state) {
             return !state.jumped && self.m_keyLineNumber >= 0 && state.tag >= 0 &&
                    static_cast<uint64_t>(state.tag) < state.lineCount &&
                    state.tag != self.m_keyLineNumber;
         }},
        // On the first line the reference to the line above points at none (⚠) until a line is
        // put above it.
        {QStringLiteral("insertNewToken:"),
         [](Self& self, int, bool) {
             self.m_textViewController->insertLineReference(2, self.m_keyLineNumber,
                                                            self.m_keyLineNumber - 1, true);
         },
         [](Self& self, QAction*, const State& state) {
             return !state.jumped && self.m_keyLineNumber >= 0;
         }},
        // A subtotal adds up two lines or more: for fewer it would insert nothing.
        {QStringLiteral("insertSubtotalOfSelectedLines:"),
         [](Self& self, int, bool) {
             self.m_textViewController->insertSubTotalLineForLines(self.keyOrSelectedLines());
         },
         [](Self& self, QAction*, const State& state) {
             // An item tagged 0 is always refused. Any other tag needs two or more key or selected
             // lines.
             return !state.jumped && state.tag != 0 && self.keyOrSelectedLines().count() >= 2;
         }},
        {QStringLiteral("jumpAnswers:"), [](Self& self, int, bool) { self.jumpAnswers(); },
         [](Self& self, QAction*, const State& state) {
             // An empty document still lets the answers be toggled.
             if (state.lineCount == 0) return true;
             // Otherwise jumping is allowed only when some line has a value to show.
             return self.anyLineHasResultValue(NSIndexSet(NSRange{0, state.lineCount}));
         }},
        {QStringLiteral("alignText:"),
         onShownText([](Self& self, int tag, bool) { self.alignText(tag); }),
         [](Self& self, QAction* item, const State& state) {
             const std::shared_ptr<NCLineCollection>& collection = self.lineCollection();
             NBLineArray lines;
             // Indexes with no line in the collection are skipped, so lines holds only the lines
             // that exist.
             for (uint64_t index : self.keyOrSelectedLines().indexes())
                 if (auto line = collection ? collection->lineAtIndex(index) : nullptr)
                     lines.push_back(line);
             std::optional<int64_t> value;
             // The current value is read from the key line alone, and only when that line has its
             // own formatting options. Otherwise it stays empty.
             if (auto line =
                     collection && self.m_keyLineNumber >= 0
                         ? collection->lineAtIndex(static_cast<uint64_t>(self.m_keyLineNumber))
                         : nullptr)
                 if (line->hasExpressionFormattingOptions()) value = line->textAlignment();
             const NBMenuItemState itemState =
                 stateForFormattingProperty(state.tag, value, lines, "textAlignment");
             // The menu state is mapped to setItemState's form: On to 1, Mixed to -1, anything
             // else to 0.
             setItemState(item, itemState == NBMenuItemState::On      ? 1
                                : itemState == NBMenuItemState::Mixed ? -1
                                                                      : 0);
             // The state is shown either way, but aligning is enabled only while the text view has
             // the focus.
             return self.textViewIsFirstResponder();
         }},
        {QStringLiteral("showBigAnswer:"),
         [](Self& self, int tag, bool fromToolbar) { self.showBigAnswer(tag, fromToolbar); },
         [](Self& self, QAction* item, const State&) {
             // The viewer is created on first use, so it may not exist yet, and then counts as
             // hidden.
             const bool shown = self.m_bigAnswerViewer && self.m_bigAnswerViewer->visible();
             setItemTitle(item, shown ? u"Hide Big Answer" : u"Show Big Answer");
             // Enabled only while the answer column is shown.
             return self.m_answerColumnController->answersVisible();
         }},
        {QStringLiteral("showAnswerPalette:"),
         [](Self& self, int, bool) {
             NBAnswerPaletteController& palette =
                 self.m_answerColumnController->answerPaletteController();
             if (palette.paletteIsVisible())
                 palette.closeAnswerPaletteWithAnimation(true);
             else
                 palette.showAnswerPaletteOnLineIndex(
                     static_cast<uint64_t>(std::max<int64_t>(self.m_keyLineNumber, 0)), true);
         },
         [](Self& self, QAction* item, const State&) {
             setItemTitle(item, self.answerPaletteIsVisible() ? u"Hide Answer Palette"
                                                              : u"Show Answer Palette");
             // Refused in full screen, and when there is no text view.
             return self.m_answerColumnController->answersVisible() && self.m_textView &&
                    !self.m_textView->window()->isFullScreen();
         }},
        {QStringLiteral("toggleWindowToolbarShown:"),
         [](Self& self, int, bool) {
             // Only an NBDocumentWindow has a toolbar to toggle. Any other window is left alone.
             if (auto* window = self.m_textView
                                    ? qobject_cast<NBDocumentWindow*>(self.m_textView->window())
                                    : nullptr)
                 window->toggleToolbarShown();
         },
         [](Self& self, QAction* item, const State&) {
             // A view controller is required here even though the window alone decides the title.
             if (!self.m_viewController) return false;
             auto* window = self.m_textView
                                ? qobject_cast<NBDocumentWindow*>(self.m_textView->window())
                                : nullptr;
             // A window with no toolbar counts as hidden, so the item offers "Show Toolbar".
             const bool shown = window && window->toolbar() && !window->toolbar()->isHidden();
             setItemTitle(item, shown ? u"Hide Toolbar" : u"Show Toolbar");
             // Enabled only when the text view sits in an NBDocumentWindow.
             return window != nullptr;
         }},
        barCommand("toggleFormattingBarShown:", &NBViewController::formattingBarVisible,
                   u"Hide Formatting Bar", u"Show Formatting Bar",
                   &NBViewController::setFormattingBarVisible,
                   NBUserDefaultsController::setFormattingBarVisible, true),
        barCommand("toggleNumberLineShown:", &NBViewController::numberLineVisibile,
                   u"Hide Line Numbers", u"Show Line Numbers",
                   &NBViewController::setLineNumbersVisible,
                   NBUserDefaultsController::setLineNumbersVisible, false),
        barCommand("toggleStatisticsShown:", &NBViewController::statisticsBarVisibile,
                   u"Hide Statistics Bar", u"Show Statistics Bar",
                   &NBViewController::setStatisticsBarVisible,
                   NBUserDefaultsController::setStatiticsBarVisible, false),
        formattingCommand("setBase:", "base"),
        formattingCommand("setPrecision:", "decimalPlaces"),
        formattingCommand("setNotationMode:", "scientificNotationMode"),
        formattingCommand("setTrigMode:", "trigonometryMode"),
        {QStringLiteral("toggleThousandsSeperator:"), onShownText([](Self& self, int, bool) {
             NBLineFormattingController& formatting =
                 *self.m_viewController->formattingBarController();
             // A mixed selection becomes on.
             formatting.setThousandsSeparator(formatting.menuItemState("thousandsSeparator", 1) !=
                                              1);
         }),
         [](Self& self, QAction* item, const State&) {
             if (!self.m_viewController) return false;
             setItemState(item, self.m_viewController->formattingBarController()->menuItemState(
                                    "thousandsSeparator", 1));
             return true;
         }},
        {QStringLiteral("toggleSuperScriptMode:"),
         [](Self& self, int, bool) { self.m_textViewController->toggleSuperScriptMode(); },
         [](Self& self, QAction* item, const State&) {
             if (!self.m_viewController) return false;
             // The item shows only on or off, taken from the text view controller; this command
             // has no mixed state.
             if (item && item->isCheckable())
                 item->setChecked(self.m_textViewController->superscriptMode());
             return true;
         }},
    };
    return table;
}

// A linear search by exact name that answers nullptr for an unknown name. The pointer stays valid,
// because the table is static.
const NBDocumentController::Command* NBDocumentController::commandNamed(const QString& name) {
    for (const Command& command : commandTable())
        if (command.name == name) return &command;
    return nullptr;
}

// Every name in the table, in table order.
QStringList NBDocumentController::documentCommands() {
    QStringList names;
    for (const Command& command : commandTable()) names << command.name;
    return names;
}

// Runs only after validation passes with the same tag. Unknown or refused commands answer false
// and nothing runs.
bool NBDocumentController::performCommand(const QString& command, int tag, bool fromToolbar) {
    const Command* found = commandNamed(command);
    if (!found || !validateCommand(command, tag)) return false;
    found->perform(*this, tag, fromToolbar);
    return true;
}

// Helpers

NSIndexSet NBDocumentController::linesForTag(int tag) const {
    // Tag -1 means the key or selected lines, any other negative tag means no line, and a tag of 0
    // or more means that one line.
    if (tag != -1) return tag >= 0 ? NSIndexSet(static_cast<uint64_t>(tag)) : NSIndexSet();
    return keyOrSelectedLines();
}

// The selected key lines come first. Only when there are none does the single key line stand in,
// and when it is -1 the set is empty.
NSIndexSet NBDocumentController::keyOrSelectedLines() const {
    NSIndexSet lines = m_keyLineNumbers;
    if (lines.empty() && m_keyLineNumber >= 0)
        lines.addIndex(static_cast<uint64_t>(m_keyLineNumber));
    return lines;
}

// With no collection the answer is false. Otherwise it stops at the first existing line with a
// result value and skips indexes with no line.
bool NBDocumentController::anyLineHasResultValue(const NSIndexSet& lines) const {
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    if (!collection) return false;
    bool found = false;
    lines.enumerateIndexes([&](uint64_t index, bool& stop) {
        std::shared_ptr<NCLine> line = collection->lineAtIndex(index);
        if (line && line->hasResultValue()) found = stop = true;
    });
    return found;
}

// Empty text when there are no metrics or the metrics give no string for the index.
std::u16string NBDocumentController::lineTextWithLineEnd(uint64_t index) const {
    NBTextViewMetrics* lines = metrics();
    return lines ? lines->stringForLineAtIndex(index, true, false).value_or(u"") : u"";
}

bool NBDocumentController::isCommentLineAtIndex(uint64_t index) const {
    return isCommentLineText(lineTextWithLineEnd(index));
}

// False for an empty selection, as is the check below.
bool NBDocumentController::currentSelectionContainsCommentedLines() const {
    for (uint64_t index : m_textViewController->selectedLineNumbers().indexes())
        if (isCommentLineAtIndex(index)) return true;
    return false;
}

bool NBDocumentController::currentSelectionContainsNonCommentedLines() const {
    for (uint64_t index : m_textViewController->selectedLineNumbers().indexes())
        if (!isCommentLineAtIndex(index)) return true;
    return false;
}

bool NBDocumentController::textViewIsFirstResponder() const {
    // A menu opened from the keyboard holds the focus only while it is open.
    return m_textView && NBFocusWidgetOfWindow(m_textView->window()) == m_textView;
}

// Validation

bool NBDocumentController::validateCommand(const QString& command, int tag) {
    // A throwaway action carries the tag, so a performed command is checked by the same rules as
    // its menu item. Titles set on it go nowhere.
    QAction item;
    item.setData(tag);
    return validateMenuItem(command, &item);
}

bool NBDocumentController::validateToolbarItem(const QString& command) const {
    if (command == QLatin1String("insertNewToken:"))
        return !m_textViewController->answersAreJumped() && m_keyLineNumber >= 1;
    if (command == QLatin1String("showBigAnswer:"))
        return m_answerColumnController->answersVisible();
    if (command == QLatin1String("showAnswerPalette:"))
        return m_answerColumnController->answersVisible() && m_textView &&
               !m_textView->window()->isFullScreen();
    return true;
}

bool NBDocumentController::validateMenuItem(const QString& command, QAction* item) {
    const Command* found = commandNamed(command);
    if (!found) return false;
    Command::State state;
    // An item without data counts as tag -1, the key or selected lines.
    state.tag = item && item->data().isValid() ? item->data().toInt() : -1;
    state.jumped = m_textViewController->answersAreJumped();
    // Whether several lines are meant depends on both the count of key lines and the tag.
    state.several = isSeveralLines(m_keyLineNumbers.count(), state.tag);
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    state.lineCount = collection ? collection->countOfLines() : 0;
    return found->validate(*this, item, state);
}

// Copying

void NBDocumentController::copyResult(int tag) {
    // Plain text only. It differs from copyUnformattedResult only in the second flag.
    putOnClipboard(m_textViewController
                       ->stringWithAnswersOnLinesWithIndexes(linesForTag(tag), false, true, false)
                       .plain);
}

void NBDocumentController::copyUnformattedResult(int tag) {
    putOnClipboard(m_textViewController
                       ->stringWithAnswersOnLinesWithIndexes(linesForTag(tag), false, false, false)
                       .plain);
}

// This copy alone passes an HTML maker, so only it offers HTML and RTF as well.
void NBDocumentController::copyExpressionAndResult(int tag) {
    const NBTextViewController::AnswersText text =
        m_textViewController->stringWithAnswersOnLinesWithIndexes(linesForTag(tag), true, true,
                                                                  true);
    putOnClipboard(text.plain, text.html);
}

// Editing

void NBDocumentController::clearLine() {
    NBTextViewMetrics* lines = metrics();
    if (!lines || m_textViewController->answersAreJumped()) return;
    // The range is the current line's as the metrics measure it.
    const NSRange range = lines->rangeOfLineAtIndex(lines->indexOfCurrentLine(), false);
    // A missing or empty line is left alone.
    if (range.location == NSNotFound || range.length == 0) return;
    // Removing through a cursor on the document itself works as an ordinary edit of the text.
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(static_cast<int>(range.location));
    cursor.setPosition(static_cast<int>(NSMaxRange(range)), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void NBDocumentController::clearAll() {
    // Refused without a text view or while the answers are jumped.
    if (!m_textView || m_textViewController->answersAreJumped()) return;
    QTextCursor cursor(m_textView->document());
    // Selects the whole document and removes it as a single edit.
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void NBDocumentController::commentLine() {
    NBTextViewMetrics* lines = metrics();
    if (!lines || m_textViewController->answersAreJumped()) return;
    std::vector<std::pair<uint64_t, std::u16string>> selected;
    // Each selected line is paired with its text. commentEditsForLines decides from that text
    // which lines to comment and which to uncomment.
    for (uint64_t index : m_textViewController->selectedLineNumbers().indexes())
        selected.emplace_back(index, lineTextWithLineEnd(index));
    const std::vector<NBCommentEdit> edits = commentEditsForLines(selected);
    if (edits.empty()) return;
    // One edit: one step to undo, and the lines read again in one pass.
    std::vector<NBTextReplacement> changes;
    for (const NBCommentEdit& edit : edits) {
        const NSRange start = lines->rangeOfLineAtIndex(edit.line, false);
        // A line the metrics cannot find is skipped; the other edits still go in.
        if (start.location == NSNotFound) continue;
        const int at = static_cast<int>(start.location);
        // Uncommenting removes the first two characters of the line, and commenting inserts "//"
        // at its start.
        if (edit.uncomment)
            changes.push_back({at, at + 2, QString()});
        else
            changes.push_back({at, at, QStringLiteral("//")});
    }
    if (!changes.empty()) m_textViewController->replaceRanges(std::move(changes), QString());
}

void NBDocumentController::insertPreviousAnswer(int tag) {
    if (m_keyLineNumber < 1 || !lineCollection()) return;
    // The nearest earlier line with a value, else the line above.
    int64_t source = m_keyLineNumber - 1;
    for (int64_t index = m_keyLineNumber - 1; index >= 0; --index) {
        auto line = lineCollection()->lineAtIndex(static_cast<uint64_t>(index));
        if (line && line->hasResultValue()) {
            source = index;
            break;
        }
    }
    // Tag 0 inserts a reference to the source line. Any other tag inserts the answer's formatted
    // text.
    if (tag == 0) {
        m_textViewController->insertLineReference(2, m_keyLineNumber, source, true);
        return;
    }
    const std::u16string answer =
        m_answerColumnController->formattedResultOnLine(static_cast<uint64_t>(source));
    insertOperatorAndText(QString::fromStdU16String(answer));
}

void NBDocumentController::setViewController(NBViewController* controller) {
    m_viewController = controller;
}

void NBDocumentController::insertAnswerTokenReferringToLine(uint64_t line) {
    // The click made the row the key line: the reference goes on the line of the insertion
    // point.
    const int64_t current = m_textViewController->currentLineNumber();
    // Refused while the answers are jumped, when there is no current line, and when the clicked
    // row is the current line, which would refer to itself.
    if (m_textViewController->answersAreJumped() || current < 0 ||
        static_cast<uint64_t>(current) == line)
        return;
    m_textViewController->insertLineReference(2, current, static_cast<int64_t>(line), true);
}

void NBDocumentController::insertOperatorAndText(const QString& text) {
    if (!m_textView || m_textViewController->answersAreJumped()) return;
    NBTextViewMetrics* lines = metrics();
    auto line = lineCollection() && lines
                    ? lineCollection()->lineAtIndex(lines->indexOfCurrentLine())
                    : nullptr;
    const NSRange selection = m_textView->selectedRange();
    QString inserted = text;
    // An operator is added only with no selection on an existing line, where the caret's place in
    // the line decides it.
    if (line && selection.length == 0) {
        const NSRange range = lines->rangeOfLineAtIndex(lines->indexOfCurrentLine(), false);
        NKSmartEditingHelper helper;
        // The location is measured from the start of the line, as the helper reads it against the
        // line's expression.
        if (auto op = helper.defaultOperatorForLocation(selection.location - range.location,
                                                        line->expression()))
            inserted.prepend(QString::fromStdU16String(*op));
    }
    m_textViewController->insertText(inserted);
}

void NBDocumentController::jumpAnswers() { m_textViewController->jumpAnswers(); }

void NBDocumentController::tvcDidJumpAnswers(NBTextViewController* controller) {
    const bool jumped = controller->answersAreJumped();
    // The answer column is hidden while the answers stand in the text and shown again when they
    // leave it.
    m_answerColumnController->setAnswersVisible(!jumped);
    // The rows follow the document the view shows now.
    if (NBAnswerColumnView* column = m_answerColumnController->answersColumn()) {
        // Setting null first and then the text view makes the column bind again to the document
        // the view now shows.
        column->setTextView(nullptr);
        column->setTextView(m_textView);
    }
}

void NBDocumentController::alignText(int tag) {
    // A negative tag is ignored and does not mark the document as changed.
    if (tag < 0) return;
    // Alignment goes to the text view's selected lines, not to the key lines.
    m_textViewController->setAlignment(tag, m_textViewController->selectedLineNumbers());
    makeDocumentDirty();
}

void NBDocumentController::answerColumnControllerSelectionDidChange(NBAnswerColumnController* c) {
    NBAnswerColumnView* column = c->answersColumn();
    // The column's selection wins when it has rows. Otherwise the key lines follow the text view's
    // caret and selection.
    if (column && !column->selectedRowIndexes().empty()) {
        setKeyLineNumber(column->selectedRow());
        setKeyLineNumbers(column->selectedRowIndexes());
    } else {
        setKeyLineNumber(m_textViewController->currentLineNumber());
        setKeyLineNumbers(m_textViewController->selectedLineNumbers());
    }
}

// The big answer

void NBDocumentController::showBigAnswer(int tag, bool fromToolbar) {
    // The viewer is created on first use, as a child of this controller.
    if (!m_bigAnswerViewer) m_bigAnswerViewer = new NBBigAnswerViewer(this);
    // A toolbar request arriving within 200 ms of the viewer closing only clears the closing time
    // and leaves the viewer closed, instead of opening it again at once.
    if (!m_bigAnswerViewer->visible() && fromToolbar &&
        m_bigAnswerViewer->closedWithinMilliseconds(200)) {
        m_bigAnswerViewer->clearLastClosedDate();
        return;
    }
    if (m_bigAnswerViewer->visible()) {
        m_bigAnswerViewer->setVisible(false);
        return;
    }
    // Tag -1 means the caret's line; any other tag is taken as the line index.
    const int64_t index = tag == -1 ? m_textViewController->currentLineNumber() : tag;
    // A negative index or a missing line gives the viewer a null result and null options.
    std::shared_ptr<NCLine> line = lineCollection() && index >= 0
                                       ? lineCollection()->lineAtIndex(static_cast<uint64_t>(index))
                                       : nullptr;
    m_bigAnswerViewer->setResult(line ? line->result() : nullptr);
    m_bigAnswerViewer->setFormattingOptions(line ? line->formattingOptions() : nullptr);
    // The viewer opens on the screen of the text view when there is one.
    if (m_textView) m_bigAnswerViewer->setScreen(m_textView->screen());
    m_bigAnswerViewer->setVisible(true);
}

bool NBDocumentController::answerPaletteIsVisible() const {
    // False when there is no column controller or it has no palette controller yet, so no palette
    // is created just to ask.
    return m_answerColumnController && m_answerColumnController->hasAnswerPaletteController() &&
           m_answerColumnController->answerPaletteController().paletteIsVisible();
}

void NBDocumentController::restoreAnswerPalette() {
    if (!m_answerColumnController || answerPaletteIsVisible()) return;
    m_answerColumnController->answerPaletteController().showAnswerPaletteOnLineIndex(
        static_cast<uint64_t>(std::max<int64_t>(m_keyLineNumber, 0)), true);
}

bool NBDocumentController::tvcCloseFloatingWindow(NBTextViewController*) {
    NBAnswerPaletteController& palette = m_answerColumnController->answerPaletteController();
    // Answers true only when it closed a visible palette, and false when there was none to close.
    if (!palette.paletteIsVisible()) return false;
    palette.closeAnswerPaletteWithAnimation(true);
    return true;
}
