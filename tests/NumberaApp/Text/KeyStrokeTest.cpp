// Key presses in the design's symbols: Ctrl is ⌘, Alt is ⌥, Meta is ⌃.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "NBKeyStroke.h"

namespace {

// One case: a key code and modifiers as Qt reports them, the text the key event carries, and the
// string keyStrokeRepresentation is expected to return for it.
struct Row {
    const char* label;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::u16string expected;
};

// The expected strings put ⌃ before ⌥ before ⌘ and a space before the key; Shift adds no symbol
// but makes the letter a capital, and keys such as Left or F5 expect an empty string.
TEST(QtKeyStroke, QtModifiersMapToTheDesignsSymbols) {
    const Row rows[] = {
        {"Ctrl+Alt+K", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, "\x0b", u"⌥⌘ k"},
        {"Meta+Alt+Ctrl+K", Qt::Key_K, Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier, "",
         u"⌃⌥⌘ k"},
        {"Meta+X", Qt::Key_X, Qt::MetaModifier, "", u"⌃ x"},
        {"Shift+Ctrl+K", Qt::Key_K, Qt::ShiftModifier | Qt::ControlModifier, "", u"⌘ K"},
        {"K alone", Qt::Key_K, Qt::NoModifier, "k", u"k"},
        {"Alt+7", Qt::Key_7, Qt::AltModifier, "7", u"⌥ 7"},
        {"Ctrl+Left has no characters", Qt::Key_Left, Qt::ControlModifier, "", u""},
        {"F5 has no characters", Qt::Key_F5, Qt::NoModifier, "", u""},
    };
    for (const Row& row : rows) {
        QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.text);
        // The label names the failing case, since every row runs in this one test.
        EXPECT_EQ(NBKeyStroke::keyStrokeRepresentation(event), row.expected) << row.label;
    }
}

}  // namespace
