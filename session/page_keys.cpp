#include "session/page_keys.h"

#include <QJsonArray>
#include <QKeyEvent>
#include <array>

namespace {

struct NamedKey
{
    int qt_key;
    const char* key;
    int virtual_key;
    const char* text;
};

// Windows' virtual key codes, which the protocol takes on every system.
constexpr std::array kNamedKeys = {
    NamedKey{Qt::Key_Backspace, "Backspace", 8, ""},
    NamedKey{Qt::Key_Tab, "Tab", 9, ""},
    NamedKey{Qt::Key_Backtab, "Tab", 9, ""},
    NamedKey{Qt::Key_Return, "Enter", 13, "\r"},
    NamedKey{Qt::Key_Enter, "Enter", 13, "\r"},
    NamedKey{Qt::Key_Escape, "Escape", 27, ""},
    NamedKey{Qt::Key_PageUp, "PageUp", 33, ""},
    NamedKey{Qt::Key_PageDown, "PageDown", 34, ""},
    NamedKey{Qt::Key_End, "End", 35, ""},
    NamedKey{Qt::Key_Home, "Home", 36, ""},
    NamedKey{Qt::Key_Left, "ArrowLeft", 37, ""},
    NamedKey{Qt::Key_Up, "ArrowUp", 38, ""},
    NamedKey{Qt::Key_Right, "ArrowRight", 39, ""},
    NamedKey{Qt::Key_Down, "ArrowDown", 40, ""},
    NamedKey{Qt::Key_Delete, "Delete", 46, ""},
};

struct Shortcut
{
    int qt_key;
    const char* command;
};

// With Ctrl: the browser's editing commands, which a headless page does not map by itself.
constexpr std::array kShortcuts = {
    Shortcut{Qt::Key_A, "selectAll"}, Shortcut{Qt::Key_C, "copy"}, Shortcut{Qt::Key_X, "cut"},
    Shortcut{Qt::Key_Z, "undo"},      Shortcut{Qt::Key_Y, "redo"},
};

QJsonObject key_event(const QString& type, const QString& key, int virtual_key, int modifiers)
{
    return {{QStringLiteral("type"), type},
            {QStringLiteral("key"), key},
            {QStringLiteral("windowsVirtualKeyCode"), virtual_key},
            {QStringLiteral("modifiers"), modifiers}};
}

} // namespace

int page_modifiers(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::AltModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::MetaModifier ? 4 : 0) | (modifiers & Qt::ShiftModifier ? 8 : 0);
}

std::optional<QJsonObject> page_key_events(const QKeyEvent& event)
{
    const bool pressed = event.type() == QEvent::KeyPress;
    const int modifiers = page_modifiers(event.modifiers());
    for (const NamedKey& named : kNamedKeys) {
        if (named.qt_key != event.key())
            continue;
        const QString text = QString::fromLatin1(named.text);
        if (!pressed)
            return key_event(QStringLiteral("keyUp"), QLatin1String(named.key), named.virtual_key,
                             modifiers);
        QJsonObject down =
            key_event(text.isEmpty() ? QStringLiteral("rawKeyDown") : QStringLiteral("keyDown"),
                      QLatin1String(named.key), named.virtual_key, modifiers);
        if (!text.isEmpty())
            down.insert(QStringLiteral("text"), text);
        return down;
    }
    if (event.modifiers() & Qt::ControlModifier) {
        for (const Shortcut& shortcut : kShortcuts) {
            if (shortcut.qt_key != event.key())
                continue;
            const QString key = QString(QChar(shortcut.qt_key)).toLower();
            if (!pressed)
                return key_event(QStringLiteral("keyUp"), key, shortcut.qt_key, modifiers);
            QJsonObject down =
                key_event(QStringLiteral("rawKeyDown"), key, shortcut.qt_key, modifiers);
            down.insert(QStringLiteral("commands"),
                        QJsonArray{QString::fromLatin1(shortcut.command)});
            return down;
        }
        return std::nullopt;
    }
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    // Letters and digits carry their own virtual key; other characters need none to be typed.
    const int key = event.key();
    const int virtual_key =
        (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) ? key : 0;
    if (!pressed)
        return key_event(QStringLiteral("keyUp"), text, virtual_key, modifiers);
    QJsonObject down = key_event(QStringLiteral("keyDown"), text, virtual_key, modifiers);
    down.insert(QStringLiteral("text"), text);
    down.insert(QStringLiteral("unmodifiedText"), text);
    return down;
}
