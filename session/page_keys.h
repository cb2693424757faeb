#pragma once

#include <QJsonObject>
#include <optional>

class QKeyEvent;

// What the browser's page is given for a key the seller pressed or let go in the login window:
// the parameters of Input.dispatchKeyEvent, none for a key the page has no use for. A pressed key
// that types text types it; the editing keys a form needs (backspace, delete, tab, enter, the
// arrows, home and end) and the editing shortcuts act as in the seller's own browser.
std::optional<QJsonObject> page_key_events(const QKeyEvent& event);

// The protocol's modifier bits for the keyboard modifiers of an event.
int page_modifiers(Qt::KeyboardModifiers modifiers);
