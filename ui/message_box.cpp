/*
 * Puts a question or notice before the user in a modal box, or passes its contents to an installed
 * handler that answers in its place. The handler is looked up at each call, and a Qt box is built
 * only when there is none; the login notice takes the same path, so a handler receives it too.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace {

std::function<MessageAnswer(const ShownMessage&)>& message_handler()
{
    static std::function<MessageAnswer(const ShownMessage&)> handler;
    return handler;
}

QMessageBox::Icon to_qt_icon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageAnswer show_message(const QString& text, const QString& title, MessageIcon icon,
                           MessageButtons buttons)
{
    if (const auto& handler = message_handler())
        return handler({text, title, icon, buttons});

    const auto qt_buttons = buttons == MessageButtons::OkCancel
                                ? QMessageBox::Ok | QMessageBox::Cancel
                                : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(to_qt_icon(icon), title, text, qt_buttons, QApplication::activeWindow());
    // Whatever is not Ok counts as Cancel, so dismissing an OkCancel box with Escape declines.
    return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void set_message_handler(std::function<MessageAnswer(const ShownMessage&)> handler)
{
    message_handler() = std::move(handler);
}

void show_login_required()
{
    show_message(QStringLiteral("请先登陆淘宝账号！"), QStringLiteral("请登陆淘宝账号"),
                 MessageIcon::Error);
}
