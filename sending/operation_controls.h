#pragma once

#include "sending/run_state.h"

#include <QString>

class CouponRefresher;
class MainWindow;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// The controls of the operation page that the send cycle and the run controls act on, looked up
// once by their names. They show the run's state; nothing reads it back from them.
struct OperationControls
{
    OperationControls(const MainWindow& window, CouponRefresher& refresher);

    // The progress bar at the truncated percentage, its label at the rounded one after `caption`.
    void show_progress(const QString& caption, double percent) const;
    // The buttons for the run's phase: auto-send and the coupon buttons off and pause and stop on
    // while a run is on, the reverse when it is idle; the pause button's caption says the phase.
    void show_state(const RunState& run) const;
    // The countdown ticks on each second while the run goes on; a pausing or paused run holds it.
    void resume_countdown(const RunState& run) const;

    QPushButton* auto_send;
    QPushButton* pause;
    QPushButton* stop;
    QPushButton* create_coupon;
    QPushButton* delete_coupon;
    QTreeWidget* coupons;
    QTreeWidget* visitors;
    QProgressBar* progress;
    QLabel* progress_text;
    QLabel* countdown_text;
    QLabel* visitor_count;
    QLabel* success_count;
    QLineEdit* frequency;
    QTimer* countdown;
    // Owns whether the refresh button is on: off during a run and during a refresh.
    CouponRefresher* refresher;
};
