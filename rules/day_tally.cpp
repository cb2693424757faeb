#include "rules/day_tally.h"

#include "engine/window_awaits.h"
#include "history/storage/record_time.h"

#include <QStandardPaths>
#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

// Days kept on either side of today: yesterday's count still serves a clock set back a day.
constexpr int kDaysKept = 1;

} // namespace

// The writes of one record, from threads of their own: each holds every count of its moment, so
// one that finds a later one written has nothing left to add.
struct DayTally::Writes
{
    std::mutex lock;
    quint64 written = 0;
};

DayTally::DayTally(QString path) : m_path(std::move(path)), m_writes(std::make_shared<Writes>())
{
    TallyReading reading = read_tally_file(m_path);
    m_days = std::move(reading.days);
    if (!reading.readable)
        m_days[local_today()].whole = false;
}

DayTally::Count DayTally::count(QDate day, const QString& shop_key) const
{
    const auto found = m_days.constFind(day);
    if (found == m_days.constEnd())
        return {};
    return {found->counts.value(shop_key), found->whole};
}

Task<bool> DayTally::reserve(QDate day, QString shop_key)
{
    ++m_days[day].counts[shop_key];
    co_return co_await write();
}

Task<bool> DayTally::release(QDate day, QString shop_key)
{
    int& sent = m_days[day].counts[shop_key];
    sent = std::max(0, sent - 1);
    co_return co_await write();
}

Task<bool> DayTally::write()
{
    const QDate today = local_today();
    for (auto day = m_days.begin(); day != m_days.end();)
        day = qAbs(day.key().daysTo(today)) > kDaysKept ? m_days.erase(day) : std::next(day);
    auto write = [path = m_path, days = m_days, writes = m_writes, generation = ++m_generation] {
        const std::scoped_lock lock(writes->lock);
        if (writes->written > generation)
            return true;
        if (!write_tally_file(path, days))
            return false;
        writes->written = generation;
        return true;
    };
    co_return co_await off_window_thread(std::move(write));
}

QString day_tally_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/day-sends");
}
