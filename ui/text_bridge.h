#pragma once

#include <QString>
#include <string>

// Where a local (GBK) text meets a widget, and where a widget's text becomes a local text.
QString to_qstring(const std::string& local_text);
std::string to_local(const QString& text);
