#pragma once

#include <QWidget>
#include <span>
#include <vector>

class CouponChanges;
class QLineEdit;
class QRadioButton;

// The window in which the seller describes a new coupon: name, denomination, threshold, quantity
// and validity, and has `changes` create it. A successful creation refreshes the coupon table and
// leaves the window open; a second click while the creation runs is refused.
class CreateCouponWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateCouponWindow)

  public:
    // The changes must outlive the window.
    explicit CreateCouponWindow(CouponChanges& changes, QWidget* parent = nullptr);

    void create_clicked();
    // The seller has finished editing the threshold (the box lost the focus, Enter, or the
    // creation starts): an amount out of 1 to 10000 is brought into it. While it is typed, the
    // text stays as it is.
    void threshold_finished();

  private:
    // A choice among radio buttons and the value each stands for.
    struct Choice
    {
        QRadioButton* button;
        QString value;
    };
    // The value of the checked button of `choices`; empty when none is checked.
    static QString checked_value(std::span<const Choice> choices);

    CouponChanges& m_changes;
    QLineEdit* m_name;
    std::vector<Choice> m_denominations;
    QRadioButton* m_with_threshold;
    QLineEdit* m_threshold;
    QRadioButton* m_no_threshold;
    QLineEdit* m_quantity;
    std::vector<Choice> m_validities;
};
