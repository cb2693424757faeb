#include "app/kept_settings.h"

#include "session/login_session.h"
#include "ui/freedesktop_notices.h"
#include "ui/program_name.h"
#include "ui/run_log.h"
#include "ui/settings_file_check.h"
#include "ui/settings_store.h"
#include "ui/shop_list_settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// `groups` in the order of their numbers, the first shop's first.
QStringList by_number(QStringList groups)
{
    std::sort(groups.begin(), groups.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return groups;
}

// The groups of the shops whose login profiles are kept.
QStringList groups_with_profiles()
{
    const QFileInfo first(browser_storage_directory(QString()));
    const QString prefix = first.fileName() + QLatin1Char('-');
    QStringList groups;
    for (const QString& name : first.absoluteDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name == first.fileName())
            groups << QString();
        else if (const QString group = name.mid(prefix.size());
                 name.startsWith(prefix) && !group.isEmpty() && is_shop_group(group))
            groups << group;
    }
    return by_number(groups);
}

QStringList groups_with_values()
{
    QStringList groups;
    for (const QString& group : settings_group_names())
        if (!group.isEmpty() && is_shop_group(group))
            groups << group;
    return by_number(groups);
}

// Lists again each shop of `groups` that `entries` lacks, saying what of it was found.
void list_again(const QStringList& groups, const QString& found, std::vector<ShopEntry>& entries,
                QStringList& told)
{
    for (const QString& group : groups) {
        if (holds_group(entries, group))
            continue;
        entries.push_back({group, named_after(group, entries)});
        told << QStringLiteral("店铺列表里没有分组「%1」的店铺，而它的%2还在：已以「%3」列回店铺"
                               "列表（不需要它时可删除店铺）")
                    .arg(group_text(group), found, entries.back().name);
    }
}

} // namespace

QStringList look_after_settings()
{
    QStringList told;
    if (const QString file = check_settings_file().told(); !file.isEmpty())
        told << file;
    ShopListReading reading = read_shop_list();
    told << reading.unreadable;
    std::vector<ShopEntry> entries = reading.entries;
    // A store without a list holds the one shop a program of a single shop kept.
    if (entries.empty())
        entries = read_shop_entries();
    const std::size_t read = entries.size();
    list_again(groups_with_profiles(), QStringLiteral("登陆资料"), entries, told);
    list_again(groups_with_values(), QStringLiteral("设置"), entries, told);
    if (!reading.unreadable.isEmpty() || entries.size() != read)
        write_shop_entries(entries);
    keep_shop_groups_new(entries);
    return told;
}

void tell_settings_found(const QStringList& lines, RunLog& log)
{
    for (const QString& line : lines)
        log.append(RunLogEntry{stamped_log_text(QStringLiteral("：") + line), true, true});
    if (lines.isEmpty())
        return;
    FreedesktopNotices notices;
    notices.show(program_name(),
                 QStringLiteral("设置有损坏，已另存原文件并尽量保留各店铺：详见运行日志。"));
}
