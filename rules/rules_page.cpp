#include "rules/rules_page.h"

#include "history/history_recorder.h"
#include "rules/daily_budget.h"
#include "rules/rule_fields.h"
#include "rules/rule_settings.h"
#include "rules/send_rules.h"
#include "ui/anchors.h"
#include "ui/message_box.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("发券规则");

QLabel* hint(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("标签_规则说明"));
    label->setWordWrap(true);
    return label;
}

} // namespace

RulesPage::RulesPage(HistoryRecorder& recorder, QWidget* parent)
    : QWidget(parent), m_history(recorder), m_check(new QLabel), m_today(new QLabel),
      m_save(new QPushButton(QStringLiteral("保存规则")))
{
    auto* box = new QGroupBox(QStringLiteral(" 发券规则 "), this);
    box->setObjectName(QStringLiteral("分组框_发券规则"));
    box->setGeometry(2, 27, 708, 422);
    anchor(*box, kGrowsWithParent);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(4);
    for (std::size_t i = 0; i < kRuleFields.size(); ++i) {
        const RuleField& field = kRuleFields[i];
        // Created without a parent: the box takes ownership once the form joins its layout below.
        // Index i ties each box to its rule in edited(), show() and edit_of().
        m_edits[i] = new QLineEdit;
        m_edits[i]->setObjectName(QString::fromUtf8(field.object_name));
        m_edits[i]->setPlaceholderText(field.placeholder);
        form->addRow(field.caption, m_edits[i]);
        if (!field.hint.isEmpty())
            form->addRow(QString(), hint(field.hint));
    }

    m_check->setObjectName(QStringLiteral("标签_规则检查"));
    m_check->setWordWrap(true);
    m_today->setObjectName(QStringLiteral("标签_今日发券"));
    m_save->setObjectName(QStringLiteral("按钮_保存规则"));

    auto* actions = new QHBoxLayout;
    actions->addWidget(m_today, 1);
    actions->addWidget(m_save);

    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 22, 16, 12);
    column->setSpacing(8);
    column->addLayout(form);
    column->addWidget(hint(QStringLiteral(
        "不合规则的访客显示“不符规则”，达到每日上限后的访客显示“已达上限”，都不发券，"
        "并记入发券记录。规则在每轮发券开始时读取。")));
    column->addWidget(m_check);
    column->addStretch(1);
    column->addLayout(actions);

    // Filled before the connections are made. textEdited fires for typing only, not for setText(),
    // which is why show() runs check() itself.
    show(read_rule_texts(m_shop));
    for (QLineEdit* edit : m_edits)
        connect(edit, &QLineEdit::textEdited, this, &RulesPage::check);
    connect(m_save, &QPushButton::clicked, this, &RulesPage::save);
    // A hidden page skips the history query; showEvent() catches up when it is shown again.
    connect(&recorder, &HistoryRecorder::recorded, this, [this] {
        if (isVisible())
            show_today();
    });
    show_today();
}

RuleTexts RulesPage::edited() const
{
    RuleTexts texts;
    for (std::size_t i = 0; i < kRuleFields.size(); ++i)
        texts.*kRuleFields[i].text = m_edits[i]->text();
    return texts;
}

// Compares with the settings keys, the same names parse_send_rules() puts in problem_rule.
QLineEdit* RulesPage::edit_of(const QString& rule) const
{
    for (std::size_t i = 0; i < kRuleFields.size(); ++i)
        if (rule == QLatin1String(kRuleFields[i].key))
            return m_edits[i];
    return nullptr;
}

// Fills the boxes and does not make the widget visible, unlike QWidget::show().
void RulesPage::show(const RuleTexts& texts)
{
    for (std::size_t i = 0; i < kRuleFields.size(); ++i)
        m_edits[i]->setText(texts.*kRuleFields[i].text);
    check();
}

void RulesPage::count_in(DayTally& tally)
{
    m_tally = &tally;
    show_today();
}

void RulesPage::show_today()
{
    const ParsedRules stored = parse_send_rules(read_rule_texts(m_shop));
    DailyBudget budget(m_history, m_shop.record_key(),
                       stored.sound() ? stored.rules.daily_limit : 0);
    if (m_tally)
        budget.count_in(*m_tally);
    const int sent = budget.sent();
    const int limit = budget.limit();
    if (limit == 0)
        m_today->setText(QStringLiteral("今日已成功发券 %1 张，不限张数").arg(sent));
    else
        m_today->setText(QStringLiteral("今日已成功发券 %1 / %2 张%3")
                             .arg(sent)
                             .arg(limit)
                             .arg(budget.used_up() ? QStringLiteral("，已达上限") : QString()));
}

void RulesPage::show_shop(const ShopScope& shop)
{
    m_shop = shop;
    show(read_rule_texts(m_shop));
    show_today();
}

void RulesPage::check()
{
    const ParsedRules parsed = parse_send_rules(edited());
    // Qt does not reapply a style sheet when a dynamic property changes, so the label is
    // unpolished and polished below.
    m_check->setProperty("problem", !parsed.sound());
    m_check->setText(parsed.problem);
    // The style sheet tells a problem by the property.
    m_check->style()->unpolish(m_check);
    m_check->style()->polish(m_check);
}

void RulesPage::save()
{
    const RuleTexts texts = edited();
    const ParsedRules parsed = parse_send_rules(texts);
    if (!parsed.sound()) {
        check();
        // The focus moves first, so the seller is back at the faulty box once the message is
        // closed.
        if (QLineEdit* wrong = edit_of(parsed.problem_rule))
            wrong->setFocus();
        show_message(parsed.problem + QStringLiteral("\n规则未保存。"), kTitle, MessageIcon::Error);
        return;
    }
    write_rule_texts(m_shop, texts);
    // Reloads what was stored, so the boxes show the trimmed texts.
    show(read_rule_texts(m_shop));
    // Must follow show(), whose check() clears this label for sound rules.
    m_check->setText(QStringLiteral("规则已保存，下一轮发券起按新规则发送。"));
    show_today();
}

void RulesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    show_today();
}
