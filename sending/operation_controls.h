#pragma once

#include <QString>

class MainWindow;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// The captions of the pause button: running, waiting for the pool to pause, paused.
inline const QString kPauseCaption = QStringLiteral("暂停发券 ");
inline const QString kPausingCaption = QStringLiteral("正在暂停 ");
inline const QString kResumeCaption = QStringLiteral("恢复发券 ");

// The controls of the operation page that the send cycle and the run controls act on.
struct OperationControls
{
    explicit OperationControls(const MainWindow& window);

    // The progress bar at the truncated percentage, its label at the rounded one after `caption`.
    void show_progress(const QString& caption, double percent) const;
    // Auto-send and the coupon buttons off and pause and stop on while a run is on; the reverse
    // when it is idle.
    void show_running(bool running) const;
    // The pause button offers to resume: the run is paused.
    bool paused() const;
    // The countdown ticks on each second, unless the run is paused.
    void resume_countdown() const;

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
