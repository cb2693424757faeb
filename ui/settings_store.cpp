#include "ui/settings_store.h"

#include "ui/send_frequency.h"
#include "ui/text_bridge.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace {

// QSettings cannot be copied; returning it by value works because the object is constructed
// directly in the caller's variable.
QSettings open_settings()
{
#ifdef Q_OS_WIN
    return QSettings(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#else
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qinghe"),
                     QStringLiteral("qinghe"));
#endif
}

// A stored text, or `fallback` when the value is missing or not a text.
QString read_string(QSettings& settings, const char* name, const QString& fallback)
{
    const QVariant value = settings.value(QString::fromLatin1(name));
    // The type is tested because toString() would also convert a number, or turn a list of several
    // texts into an empty string, where the fallback is wanted.
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

std::string read_text(QSettings& settings, const char* name, const std::string& fallback)
{
    return read_string(settings, name, QString::fromStdString(fallback)).toStdString();
}

} // namespace

QString read_frequency_setting(const ShopScope& shop)
{
    QSettings settings = open_settings();
    const QByteArray name = shop.key(QStringLiteral("fqpl")).toLatin1();
    // A missing value gives "30", but a stored text that yields no frequency, such as "abc", gives
    // "1".
    return finished_frequency_text(read_string(settings, name.constData(), QStringLiteral("30")));
}

void write_frequency_setting(const ShopScope& shop, const QString& frequency)
{
    QSettings settings = open_settings();
    settings.setValue(shop.key(QStringLiteral("fqpl")), frequency);
}

QString read_setting_text(const QString& name)
{
    QSettings settings = open_settings();
    return read_string(settings, name.toLatin1().constData(), QString());
}

void write_setting_text(const QString& name, const QString& text)
{
    QSettings settings = open_settings();
    settings.setValue(name, text);
}

ShopSettings read_shop_settings()
{
    QSettings settings = open_settings();
    ShopSettings shop;
    shop.traffic_service_base =
        read_text(settings, "traffic_service_base", shop.traffic_service_base);
    shop.seller_admin_url = read_text(settings, "seller_admin_url", shop.seller_admin_url);
    shop.cookie_domain = read_text(settings, "cookie_domain", shop.cookie_domain);
    shop.login_browser = read_text(settings, "login_browser", shop.login_browser);
    return shop;
}

QHash<QString, QString> read_settings_group(const QString& group)
{
    QSettings settings = open_settings();
    settings.beginGroup(group);
    QHash<QString, QString> texts;
    for (const QString& name : settings.childKeys()) {
        // An INI value with unquoted commas is read as a list; joining restores one text, with "a,
        // b" becoming "a,b". Values of other types are left out.
        const QVariant value = settings.value(name);
        if (value.typeId() == QMetaType::QString)
            texts.insert(name, value.toString());
        else if (value.typeId() == QMetaType::QStringList)
            texts.insert(name, value.toStringList().join(QLatin1Char(',')));
    }
    return texts;
}

void write_settings_group(const QString& group, const QHash<QString, QString>& texts)
{
    QSettings settings = open_settings();
    settings.beginGroup(group);
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        // An empty text removes the stored entry instead of keeping an empty one. Entries of the
        // group that `texts` does not name stay as they are.
        if (it.value().isEmpty())
            settings.remove(it.key());
        else
            settings.setValue(it.key(), it.value());
    }
}

QStringList settings_group_names()
{
    QSettings settings = open_settings();
    return settings.childGroups();
}

QString settings_file_path()
{
#ifdef Q_OS_WIN
    return QString();
#else
    return open_settings().fileName();
#endif
}

void remove_settings_group(const QString& group)
{
    QSettings settings = open_settings();
    // Removes the group with everything below it. The name must not be empty, which QSettings
    // takes to mean all keys at the current level.
    settings.remove(group);
}

SettingsList read_settings_list(const QString& name)
{
    QSettings settings = open_settings();
    SettingsList list;
    settings.beginGroup(name);
    list.stated_size = settings.value(QStringLiteral("size")).toInt();
    // The entries are read as they are there, not as many as the list says: a file cut short
    // keeps its first entries but not the size, which is written after them.
    int last = list.stated_size;
    for (const QString& entry : settings.childGroups())
        last = std::max(last, entry.toInt());
    for (int i = 1; i <= last; ++i) {
        settings.beginGroup(QString::number(i));
        QHash<QString, QString> texts;
        for (const QString& key : settings.childKeys())
            texts.insert(key, settings.value(key).toString());
        settings.endGroup();
        list.records.append(texts);
    }
    return list;
}

void write_settings_list(const QString& name, const QList<QHash<QString, QString>>& records)
{
    QSettings settings = open_settings();
    // The old array goes first, since writing only overwrites the keys it names: two records
    // written over three would leave the third behind, as well as old keys missing from the new
    // records.
    settings.remove(name);
    // Giving the size at the start stores it even when there are no records, so an empty list
    // reads back as empty.
    settings.beginWriteArray(name, static_cast<int>(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        settings.setArrayIndex(i);
        for (auto it = records[i].begin(); it != records[i].end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    settings.endArray();
}
