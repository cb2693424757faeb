#pragma once

#include "rules/rule_fields.h"
#include "ui/shop_scope.h"

#include <QString>
#include <QWidget>
#include <array>

class DayTally;
class HistoryRecorder;
class SendHistory;
class QLabel;
class QLineEdit;
class QPushButton;
struct RuleTexts;

// The 发券规则 page: the sending rules with their captions, checked as they are typed and stored
// only when every one is sound, and a line with today's sends against the daily budget.
class RulesPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RulesPage)

  public:
    // `recorder` tells when a send was recorded, to bring the day's count up to date; it must
    // outlive the page.
    explicit RulesPage(HistoryRecorder& recorder, QWidget* parent = nullptr);

    // Counts today's sends in the program's own record too, as the budget does; `tally` must
    // outlive the page.
    void count_in(DayTally& tally);
    // Shows the stored rules' count of today against their budget.
    void show_today();
    // Shows the rules of the shop whose values sit at `shop` in the settings, and its sends of the
    // day, which its records carry under its key; edits not saved are dropped.
    void show_shop(const ShopScope& shop);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    RuleTexts edited() const;
    // The box of the rule named as in the settings; null for a name that is no rule.
    QLineEdit* edit_of(const QString& rule) const;
    void show(const RuleTexts& texts);
    void check();
    void save();

    SendHistory& m_history;
    ShopScope m_shop;
    DayTally* m_tally = nullptr;
    // The box of each rule, in the order of kRuleFields.
    std::array<QLineEdit*, kRuleFieldCount> m_edits;
    QLabel* m_check;
    QLabel* m_today;
    QPushButton* m_save;
};
