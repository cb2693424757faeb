#pragma once

#include "engine/task.h"
#include "ui/run_log.h"

#include <QObject>
#include <functional>
#include <vector>

class CouponList;
class ShopClient;

// How a refresh came out: the list holds the shop's coupons (none when the shop has none), or the
// request failed, the log says why and the list kept what it held.
enum class CouponRefresh
{
    listed,
    // A reply came, but no coupon list in it.
    failed,
    // No reply came at all: the service could not be reached.
    unreachable,
};

// Refills the coupon list with the shop's live coupons, one refresh at a time; a refresh asked for
// meanwhile (after a coupon was created or cancelled, or a login captured) is merged into it as
// one more request once its reply has come. The list keeps its coupons until the reply is there,
// so it is never seen empty half-way, and keeps them when no list comes. A refresh is a task on
// the window thread whose request runs off it: the window, and every other shop, go on while the
// reply is awaited. Destroying the refresher ends a refresh where it waits: its request is aborted
// and nothing is told of it.
class CouponRefresher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CouponRefresher)

  public:
    // The list must outlive the refresher.
    CouponRefresher(CouponList& coupons, const ShopClient& shop, QObject* parent = nullptr);
    ~CouponRefresher() override;

    // Refreshes, or has the refresh that runs ask once more, and returns at once; `then` runs from
    // the window's event loop with the outcome of a request sent after this call, once the list
    // holds it.
    using Continuation = std::function<void(CouponRefresh)>;
    void refresh(Continuation then = {});
    bool refreshing() const { return m_refreshing; }

  signals:
    // A refresh has begun, or has ended whatever its outcome.
    void refreshing_changed();
    // A refresh has ended, whatever its outcome, and no refresh runs.
    void refreshed();
    // Why a refresh failed, for the run log.
    void logged(const RunLogEntry& entry);

  private:
    // Requests until one was sent after the last refresh asked for, then has the outcome told.
    Task<> run_refreshes();
    // Ends the refresh and tells `done` its outcome. Touches nothing of the refresher after the
    // first continuation: one may end it.
    void finish(std::vector<Continuation> done, CouponRefresh outcome);

    CouponList& m_coupons;
    const ShopClient& m_shop;
    bool m_refreshing = false;
    // Asked for while a request was in flight: its reply may be older than what was asked.
    bool m_asked_again = false;
    std::vector<Continuation> m_waiting;
    // The refresh that runs, or the last one, which has ended.
    Task<> m_refresh;
};
