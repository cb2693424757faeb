#include "app/held_shop.h"

#include "app/program_wiring.h"
#include "coupons/coupon_buttons.h"
#include "history/history_recorder.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "session/shop_account.h"

#include <QWidget>
#include <utility>

HeldShop::HeldShop(ShopEntry entry, const ShopSettings& settings, WindowEvents& events,
                   HttpTimeouts timeouts, HistoryRecorder& history, DayTally& tally,
                   RunLog& program_log, QWidget& window)
    : m_entry(std::move(entry)), m_settings(settings), m_program_log(program_log),
      m_client(m_session, settings, events, timeouts),
      m_run(m_client, history, ShopScope{m_entry.group}),
      m_coupon_buttons(
          new CouponButtons(window, m_run.coupons(), m_run.refresher(), m_client, m_session))
{
    m_run.cycle().set_day_tally(&tally);
    m_log.forward_to(&program_log, m_entry.name);
    wire_run_log(m_run, m_log);
}

HeldShop::~HeldShop()
{
    // The run stops before the login that its cycles may be renewing goes.
    m_run.stop_for_ending();
    m_login.reset();
    // The QPointer is null if the window has already deleted the buttons, and deleting null does
    // nothing.
    delete m_coupon_buttons.data();
}

void HeldShop::rename(const QString& name)
{
    m_entry.name = name;
    m_log.forward_to(&m_program_log, name);
    emit changed();
}

bool HeldShop::at_rest() const
{
    return !m_run.busy() && !(m_coupon_buttons && m_coupon_buttons->busy()) &&
           !(m_login && (m_login->keeper().busy() || m_login->login_window().browser_running()));
}

QString HeldShop::title() const
{
    if (!m_session.logged_in)
        return m_entry.name;
    return QStringLiteral("%1（%2）").arg(m_entry.name, shop_account_text(m_session));
}

void HeldShop::start_login()
{
    if (m_login)
        return;
    m_login = std::make_unique<LoginSession>(
        m_session, m_client, browser_storage_directory(m_entry.group), m_settings, m_log);
    wire_login_session(m_run, *m_login, m_log);
    SessionKeeper& keeper = m_login->keeper();
    connect(&keeper, &SessionKeeper::session_captured, this, &HeldShop::changed);
    connect(&keeper, &SessionKeeper::session_lost, this, &HeldShop::changed);
    // A lost login taken up again without a capture: the title names its account again.
    connect(&keeper, &SessionKeeper::login_back, this, &HeldShop::changed);
}
