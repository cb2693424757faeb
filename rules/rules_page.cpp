#include "rules/rules_page.h"

#include "history/history_recorder.h"
#include "rules/daily_sends.h"
#include "rules/rule_settings.h"
#include "rules/send_rules.h"
#include "ui/message_box.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

namespace {

const QString kTitle = QStringLiteral("发券规则");

QLineEdit* rule_edit(const char* name, const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromUtf8(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

QLabel* hint(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("标签_规则说明"));
    label->setWordWrap(true);
    return label;
}

} // namespace

RulesPage::RulesPage(HistoryRecorder& recorder, QWidget* parent)
    : QWidget(parent), m_daily_limit(rule_edit("编辑框_每日上限", QStringLiteral("不限"))),
      m_send_hours(rule_edit("编辑框_发券时段", QStringLiteral("全天，如 09:00-22:00"))),
      m_only_cities(rule_edit("编辑框_只发城市", QStringLiteral("所有城市，如 杭州,上海"))),
      m_exclude_cities(rule_edit("编辑框_不发城市", QStringLiteral("无，如 苏州"))),
      m_min_visits(rule_edit("编辑框_最少访问", QStringLiteral("不限"))),
      m_referrers(rule_edit("编辑框_访客来源", QStringLiteral("所有来源，如 搜索,直通车"))),
      m_check(new QLabel), m_today(new QLabel), m_save(new QPushButton(QStringLiteral("保存规则")))
{
    auto* box = new QGroupBox(QStringLiteral(" 发券规则 "), this);
    box->setObjectName(QStringLiteral("分组框_发券规则"));
    box->setGeometry(2, 27, 708, 422);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(4);
    form->addRow(QStringLiteral("每日发券上限（张）："), m_daily_limit);
    form->addRow(QString(), hint(QStringLiteral("每个自然日最多成功发出的张数，按发券记录计数，"
                                                "重启软件不清零；空或 0 为不限。")));
    form->addRow(QStringLiteral("发券时段："), m_send_hours);
    form->addRow(QString(), hint(QStringLiteral("写成“开始-结束”，如 09:00-22:00，可跨过午夜"
                                                "（22:00-02:00）；时段外到点的一轮跳过，"
                                                "倒计时照常。空为全天。")));
    form->addRow(QStringLiteral("只发这些城市："), m_only_cities);
    form->addRow(QStringLiteral("不发这些城市："), m_exclude_cities);
    form->addRow(QString(), hint(QStringLiteral("用逗号分隔；访客城市含其中一个即算。"
                                                "只发为空时不限城市。")));
    form->addRow(QStringLiteral("最少访问次数："), m_min_visits);
    form->addRow(QStringLiteral("只发这些来源："), m_referrers);
    form->addRow(QString(), hint(QStringLiteral("来源如 搜索、直通车、收藏夹，用逗号分隔；"
                                                "空为所有来源。")));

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

    show(read_rule_texts());
    for (QLineEdit* edit :
         {m_daily_limit, m_send_hours, m_only_cities, m_exclude_cities, m_min_visits, m_referrers})
        connect(edit, &QLineEdit::textEdited, this, &RulesPage::check);
    connect(m_save, &QPushButton::clicked, this, &RulesPage::save);
    connect(&recorder, &HistoryRecorder::recorded, this, [this] {
        if (isVisible())
            show_today();
    });
    show_today();
}

RuleTexts RulesPage::edited() const
{
    return {m_daily_limit->text(),    m_send_hours->text(), m_only_cities->text(),
            m_exclude_cities->text(), m_min_visits->text(), m_referrers->text()};
}

QLineEdit* RulesPage::edit_of(const QString& rule) const
{
    const std::pair<const char*, QLineEdit*> edits[] = {
        {"daily_limit", m_daily_limit}, {"send_hours", m_send_hours}, {"min_visits", m_min_visits}};
    for (const auto& [name, edit] : edits)
        if (rule == QLatin1String(name))
            return edit;
    return nullptr;
}

void RulesPage::show(const RuleTexts& texts)
{
    m_daily_limit->setText(texts.daily_limit);
    m_send_hours->setText(texts.send_hours);
    m_only_cities->setText(texts.only_cities);
    m_exclude_cities->setText(texts.exclude_cities);
    m_min_visits->setText(texts.min_visits);
    m_referrers->setText(texts.referrers);
    check();
}

void RulesPage::show_today()
{
    const int sent = sends_today();
    const ParsedRules stored = parse_send_rules(read_rule_texts());
    const int limit = stored.sound() ? stored.rules.daily_limit : 0;
    if (limit == 0)
        m_today->setText(QStringLiteral("今日已成功发券 %1 张，不限张数").arg(sent));
    else
        m_today->setText(QStringLiteral("今日已成功发券 %1 / %2 张%3")
                             .arg(sent)
                             .arg(limit)
                             .arg(sent >= limit ? QStringLiteral("，已达上限") : QString()));
}

void RulesPage::check()
{
    const ParsedRules parsed = parse_send_rules(edited());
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
        if (QLineEdit* wrong = edit_of(parsed.problem_rule))
            wrong->setFocus();
        show_message(parsed.problem + QStringLiteral("\n规则未保存。"), kTitle, MessageIcon::Error);
        return;
    }
    write_rule_texts(texts);
    show(read_rule_texts());
    m_check->setText(QStringLiteral("规则已保存，下一轮发券起按新规则发送。"));
    show_today();
}

void RulesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    show_today();
}
