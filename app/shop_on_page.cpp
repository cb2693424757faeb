/*
 * Connects the main window's controls to one shop and composes the login line from the shop's name
 * and its keeper's text. The connections made here use this object as their context, so deleting
 * it cuts them and leaves the window free for the next shop's view. Until show_login() supplies a
 * keeper, the line says that no account is logged in.
 */
#include "app/shop_on_page.h"

#include "coupons/coupon_buttons.h"
#include "sending/operation_view.h"
#include "sending/shop_run.h"
#include "session/session_keeper.h"
#include "ui/main_window.h"
#include "ui/run_resumption_settings.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

ShopOnPage::ShopOnPage(MainWindow& window, ShopRun& run, CouponButtons& coupon_buttons)
    : QObject(&window), m_window(window)
{
    const OperationPage& page = window.operation_page();
    new OperationView(page, run, this);
    coupon_buttons.connect_to_page(page, this);

    QCheckBox* resume = window.resume_run_box();
    {
        // Showing the stored choice must not count as the seller's toggle.
        const QSignalBlocker quiet(resume);
        resume->setChecked(read_resume_run_setting(run.scope()));
    }
    connect(resume, &QCheckBox::toggled, this,
            [scope = run.scope()](bool on) { write_resume_run_setting(scope, on); });
    show_login_info();
}

void ShopOnPage::show_login(SessionKeeper& keeper)
{
    m_keeper = &keeper;
    connect(m_window.operation_page().login, &QPushButton::clicked, this,
            [this] { m_keeper->login_clicked(); });
    connect(&keeper, &SessionKeeper::login_info_changed, this, &ShopOnPage::show_login_info);
    show_login_info();
}

void ShopOnPage::set_shop_name(const QString& name)
{
    m_shop_name = name;
    show_login_info();
}

void ShopOnPage::show_login_info()
{
    QString info = m_keeper && !m_keeper->login_info().isEmpty()
                       ? m_keeper->login_info()
                       : QStringLiteral("登陆信息：未登陆账号");
    // With the name 店铺2 and no login this gives 【店铺2】登陆信息：未登陆账号.
    if (!m_shop_name.isEmpty())
        info = QStringLiteral("【%1】").arg(m_shop_name) + info;
    m_window.set_login_info(info);
}
