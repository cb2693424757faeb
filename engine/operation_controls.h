#pragma once

class MainWindow;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// The controls of the operation page that the send cycle and the run controls act on.
struct OperationControls
{
    explicit OperationControls(const MainWindow& window);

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
