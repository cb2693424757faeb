/*
 * Remembers when each pair of kind and shop was last shown and passes a notice to the channel only
 * when that is long enough ago. The times live in memory, so a new notifier starts with none.
 */
#include "ui/desktop_notifier.h"

#include "engine/local_date_time.h"
#include "ui/notice_channel.h"
#include "ui/program_name.h"

#include <QDateTime>

namespace {

// A notice 3599 seconds after the last one is held back, one after 3600 is shown.
constexpr long long kSecondsBetweenNotices = 60 * 60;

} // namespace

DesktopNotifier::DesktopNotifier(NoticeChannel& channel) : m_channel(channel) {}

bool DesktopNotifier::notify(NoticeKind kind, const QString& shop)
{
    const long long now = local_date_time().toSecsSinceEpoch();
    const auto last = m_last_shown.find({kind, shop});
    // A clock set back counts as time gone by, so that a notice is never held back for long.
    if (last != m_last_shown.end() && now >= last->second &&
        now - last->second < kSecondsBetweenNotices)
        return false;
    // Set only for a notice that is shown: held back ones do not prolong the wait.
    m_last_shown[{kind, shop}] = now;
    const QString named = shop.isEmpty() ? QString() : QStringLiteral("【%1】").arg(shop);
    m_channel.show(program_name(), named + text_of(kind));
    return true;
}

QString DesktopNotifier::text_of(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::login_lost:
        return QStringLiteral("淘宝登陆已失效，发券暂时停止。请打开软件点击登陆按钮重新登陆，"
                              "登陆后自动发券将继续进行。");
    case NoticeKind::login_back:
        return QStringLiteral("已重新登陆淘宝账号，自动发券继续进行。");
    case NoticeKind::daily_limit_reached:
        return QStringLiteral("今日发券数量已达上限，今天不再发券，明天自动继续。");
    case NoticeKind::service_unreachable:
        return QStringLiteral("连续3次无法连接淘宝服务，请检查网络连接。");
    case NoticeKind::sends_failing:
        return QStringLiteral("连续5张优惠券发送失败，请检查优惠券是否可用。");
    }
    // Reached only by a value outside the enumeration.
    return {};
}
