#include "session/page_keys.h"

#include <QJsonArray>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

struct KeyCase
{
    const char* what;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    // What the page gets: nothing when `event_type` is empty.
    const char* event_type;
    const char* page_key;
    int virtual_key;
    const char* page_text;
    const char* command;
};

const KeyCase kKeys[] = {
    {"a letter types itself", QEvent::KeyPress, Qt::Key_A, {}, "a", "keyDown", "a", 'A', "a", ""},
    {"a capital", QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", "keyDown", "A", 'A', "A",
     ""},
    {"a digit", QEvent::KeyPress, Qt::Key_5, {}, "5", "keyDown", "5", '5', "5", ""},
    {"a sign has no key code", QEvent::KeyPress, Qt::Key_At, Qt::ShiftModifier, "@", "keyDown", "@",
     0, "@", ""},
    {"a letter let go", QEvent::KeyRelease, Qt::Key_A, {}, "a", "keyUp", "a", 'A', "", ""},
    {"backspace edits",
     QEvent::KeyPress,
     Qt::Key_Backspace,
     {},
     "\b",
     "rawKeyDown",
     "Backspace",
     8,
     "",
     ""},
    {"tab moves between fields",
     QEvent::KeyPress,
     Qt::Key_Tab,
     {},
     "\t",
     "rawKeyDown",
     "Tab",
     9,
     "",
     ""},
    {"enter submits", QEvent::KeyPress, Qt::Key_Return, {}, "\r", "keyDown", "Enter", 13, "\r", ""},
    {"the keypad's enter too", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r", "keyDown",
     "Enter", 13, "\r", ""},
    {"an arrow", QEvent::KeyPress, Qt::Key_Left, {}, "", "rawKeyDown", "ArrowLeft", 37, "", ""},
    {"delete", QEvent::KeyRelease, Qt::Key_Delete, {}, "", "keyUp", "Delete", 46, "", ""},
    {"select all", QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01", "rawKeyDown", "a", 'A',
     "", "selectAll"},
    {"another control key is the browser's own", QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier,
     "\x10", "", "", 0, "", ""},
    {"a modifier alone", QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "", "", "", 0, "", ""},
    {"a function key", QEvent::KeyPress, Qt::Key_F5, {}, "", "", "", 0, "", ""},
};

TEST(PageKeys, EachKeyReachesThePageAsTheBrowserWouldTakeIt)
{
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.what);
        const QKeyEvent event(c.type, c.key, c.modifiers, QString::fromLatin1(c.text));
        const std::optional<QJsonObject> page = page_key_events(event);
        if (*c.event_type == '\0') {
            EXPECT_FALSE(page.has_value());
            continue;
        }
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->value("type").toString(), QLatin1String(c.event_type));
        EXPECT_EQ(page->value("key").toString(), QLatin1String(c.page_key));
        EXPECT_EQ(page->value("windowsVirtualKeyCode").toInt(), c.virtual_key);
        EXPECT_EQ(page->value("text").toString(), QLatin1String(c.page_text));
        EXPECT_EQ(page->value("commands").toArray().first().toString(), QLatin1String(c.command));
        EXPECT_EQ(page->value("modifiers").toInt(), page_modifiers(c.modifiers));
    }
}

TEST(PageKeys, ModifiersAreTheProtocolsBits)
{
    EXPECT_EQ(page_modifiers({}), 0);
    EXPECT_EQ(page_modifiers(Qt::AltModifier), 1);
    EXPECT_EQ(page_modifiers(Qt::ControlModifier | Qt::ShiftModifier), 10);
    EXPECT_EQ(page_modifiers(Qt::MetaModifier), 4);
}

} // namespace
