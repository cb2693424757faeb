#pragma once

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// The controls of the operation page, built once by the main window and reached through these
// members by the features that fill them and handle their clicks.
struct OperationPage
{
    QTreeWidget* visitors = nullptr;
    QPushButton* login = nullptr;
    QTreeWidget* coupons = nullptr;
    QPushButton* refresh_coupons = nullptr;
    QPushButton* create_coupon = nullptr;
    QPushButton* delete_coupon = nullptr;
    QPushButton* auto_send = nullptr;
    QPushButton* pause = nullptr;
    QPushButton* stop = nullptr;
    QLineEdit* frequency = nullptr;
    QLabel* countdown_text = nullptr;
    QLabel* progress_text = nullptr;
    QLabel* visitor_count = nullptr;
    QLabel* success_count = nullptr;
    QProgressBar* progress = nullptr;
};
