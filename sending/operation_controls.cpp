/*
 * Looks up the window's sending controls once and sets them from a run's state. show_state()
 * handles the buttons only; the countdown timer needs its own call to resume_countdown().
 */
#include "sending/operation_controls.h"

#include "coupons/coupon_refresher.h"
#include "ui/main_window.h"
#include "ui/number_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

// Controls are found by object name and type, so renaming one in the window means changing it here
// too.
OperationControls::OperationControls(const MainWindow& window, CouponRefresher& refresher)
    : auto_send(window.control<QPushButton>("按钮_自动发券")),
      pause(window.control<QPushButton>("按钮_暂停发券")),
      stop(window.control<QPushButton>("按钮_停止发券")),
      create_coupon(window.control<QPushButton>("按钮_优惠券_创建")),
      delete_coupon(window.control<QPushButton>("按钮_优惠券_删除")),
      coupons(window.control<QTreeWidget>("超级列表框_优惠券")),
      visitors(window.control<QTreeWidget>("超级列表框_旺旺信息")),
      progress(window.control<QProgressBar>("进度条1")),
      progress_text(window.control<QLabel>("标签_发券进度")),
      countdown_text(window.control<QLabel>("标签_倒计时")),
      visitor_count(window.control<QLabel>("透明标签_访客数")),
      success_count(window.control<QLabel>("透明标签_成功数")),
      frequency(window.control<QLineEdit>("编辑框_发券频率")),
      countdown(window.control<QTimer>("时钟_倒计时")), refresher(&refresher)
{}

void OperationControls::show_progress(const QString& caption, double percent) const
{
    // The bar takes whole percents within 0 to 100, so 99.9 shows as 99; the text below gets the
    // unrounded, unclamped figure.
    progress->setValue(std::clamp(static_cast<int>(percent), 0, 100));
    progress_text->setText(caption + percent_text(percent) + QStringLiteral("%"));
}

void OperationControls::show_state(const RunState& run) const
{
    // Pausing and paused count as running: starting again and changing coupons stay locked until
    // the run is idle.
    const bool running = run.phase != RunPhase::idle;
    auto_send->setEnabled(!running);
    pause->setEnabled(running);
    stop->setEnabled(running);
    refresher->allow_clicks(!running);
    create_coupon->setEnabled(!running);
    delete_coupon->setEnabled(!running);
    switch (run.phase) {
    // Idle restores the caption too, so a run stopped while paused does not leave the resume text
    // behind.
    case RunPhase::idle:
    case RunPhase::running:
        pause->setText(QStringLiteral("暂停发券 "));
        break;
    case RunPhase::pausing:
        pause->setText(QStringLiteral("正在暂停 "));
        break;
    case RunPhase::paused:
        pause->setText(QStringLiteral("恢复发券 "));
        break;
    }
}

void OperationControls::resume_countdown(const RunState& run) const
{
    // Only the running phase asks for one-second ticks; idle, pausing and paused pass 0.
    set_timer_period(countdown, run.phase == RunPhase::running ? 1000 : 0);
}
