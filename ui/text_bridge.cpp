/*
 * Converts in both directions by way of UTF-16, with the same GBK code page each way.
 */
#include "ui/text_bridge.h"

#include "text/code_page.h"

QString to_qstring(const std::string& local_text)
{
    return QString::fromStdU16String(multibyte_to_utf16(local_text, kCodePageGbk, true));
}

std::string to_local(const QString& text)
{
    return utf16_to_multibyte(text.toStdU16String(), kCodePageGbk, true);
}
