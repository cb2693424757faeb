#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class SessionState;
class ShopClient;

// How a refresh came out: the table holds the shop's coupons (none when the shop has none), or the
// request failed, the log says why and the table kept what it held.
enum class CouponRefresh
{
    listed,
    failed,
};

// Refills the coupon table with the shop's live coupons, one refresh at a time. The refresh button
// is off while one runs; a refresh asked for meanwhile (after a coupon was created or cancelled,
// or a login captured) is merged into it as one more request once its reply has come. The table
// keeps its rows until the reply is there, so it is never seen empty half-way, and keeps them when
// no list comes.
class CouponRefresher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CouponRefresher)

  public:
    CouponRefresher(QTreeWidget* table, QPushButton* button, const ShopClient& shop,
                    const SessionState& session, QObject* parent);

    // The refresh button: refreshes when a login is held, otherwise says to log in first.
    void refresh_clicked();
    // Refreshes, or has the refresh that runs ask once more; `then` runs with the outcome of a
    // request sent after this call, once the table shows it.
    using Continuation = std::function<void(CouponRefresh)>;
    void refresh(Continuation then = {});
    bool refreshing() const { return m_refreshing; }
    // Whether the seller may refresh at all, apart from a refresh running: the run controls turn
    // it off while a run is on.
    void allow_clicks(bool allowed);

  signals:
    // A refresh has ended, whatever its outcome, and no refresh runs.
    void refreshed();

  private:
    void show_button() const;

    QPointer<QTreeWidget> m_table;
    QPointer<QPushButton> m_button;
    const ShopClient& m_shop;
    const SessionState& m_session;
    bool m_refreshing = false;
    bool m_clicks_allowed = true;
    // Asked for while a request was in flight: its reply may be older than what was asked.
    bool m_asked_again = false;
    std::vector<Continuation> m_waiting;
};
