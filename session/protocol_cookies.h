#pragma once

#include "session/cookie_jar.h"

#include <QJsonArray>
#include <vector>

// The cookies as the browser's DevTools protocol describes them (Storage.getCookies), and as it
// takes them (Storage.setCookies). A domain cookie's domain begins with "." in both.
std::vector<StoredCookie> cookies_from_protocol(const QJsonArray& cookies);
QJsonArray cookies_to_protocol(const std::vector<StoredCookie>& cookies);
