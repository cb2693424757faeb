#pragma once

#include "sending/run_state.h"

#include <QString>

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
    explicit OperationControls(const MainWindow& window);

    // The progress bar at the truncated percentage, its label at the rounded one after `caption`.
    void show_progress(const QString& caption, double percent) const;
    // Auto-send and the coupon buttons off and pause and stop on while a run is on; the reverse
    // when it is idle.
    void show_running(bool running) const;
    // The pause button's caption for the run's phase.
    void show_phase(RunPhase phase) const;
    // The countdown ticks on each second, unless the run is paused.
    void resume_countdown(const RunState& run) const;

    QPushButton* auto_send;
    QPushButton* pause;
    QPushButton* stop;
    QPushButton* refresh_coupons;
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
};
