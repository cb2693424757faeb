#pragma once

#include <QString>
#include <functional>

enum class MessageIcon
{
    None,
    Error,
    Warning
};
enum class MessageButtons
{
    Ok,
    OkCancel
};
enum class MessageAnswer
{
    Ok,
    Cancel
};

struct ShownMessage
{
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// Every modal message box of the program goes through here.
MessageAnswer show_message(const QString& text, const QString& title, MessageIcon icon,
                           MessageButtons buttons = MessageButtons::Ok);

// The box shown when a shop operation needs a login that is not held.
void show_login_required();

// Tests record and answer the boxes instead of showing them; an empty handler shows them again.
void set_message_handler(std::function<MessageAnswer(const ShownMessage&)> handler);
