#include "coupons/create_coupon_window.h"

#include "coupons/coupon_changes.h"
#include "ui/number_text.h"
#include "ui/text_bridge.h"
#include "ui/widget_placement.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Slack for comparing amounts held as doubles, so that a rounding error at a bound does not count
// as beyond it.
constexpr double kTolerance = 1e-7;

// The constructor's loops run over these arrays by index: this one has to keep as many entries as
// amount_x, and its first entry is checked at the start.
const QString kDenominations[] = {"3", "5", "10", "20", "50", "100"};
// Index 2, "7", is the one checked at the start; each entry needs its rectangle in
// validity_geometry.
const QString kValidities[] = {"1", "3", "7", "30"};

// The radio buttons of a value group are named by their value and unit, e.g. "单选框_3元".
QString radio_name(const QString& value, const QString& unit)
{
    return QStringLiteral("单选框_") + value + unit;
}

// One row of the window: a frame without caption whose radio buttons form one exclusive group.
QFrame* place_row(QWidget* parent, const char* name, int y, const char* label_name,
                  const QString& label)
{
    auto* row = place<QFrame>(parent, name, {9, y, 405, 35});
    row->setFrameShape(QFrame::StyledPanel);
    place<QLabel>(row, label_name, {7, 13, 56, 16}, label);
    return row;
}

// The row has to be the parent, because Qt makes radio buttons exclusive among those that share
// one parent.
QRadioButton* place_radio(QWidget* row, const QString& name, QRect geometry, const QString& text,
                          bool checked = false)
{
    auto* radio = place<QRadioButton>(row, name.toUtf8().constData(), geometry, text);
    radio->setChecked(checked);
    return radio;
}

} // namespace

CreateCouponWindow::CreateCouponWindow(CouponChanges& changes, QWidget* parent)
    : QWidget(parent, Qt::Window), m_changes(changes)
{
    setObjectName(QStringLiteral("CreateCouponWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("创建优惠券"));
    setGeometry(50, 50, 428, 236);
    setFixedSize(428, 236);

    auto* name_row = place_row(this, "分组框4", 4, "透明标签1", QStringLiteral("方案名称："));
    m_name = place<QLineEdit>(name_row, "编辑框_方案名称", {67, 10, 180, 20},
                              QStringLiteral("优惠券名称"));
    auto* create = place<QPushButton>(name_row, "按钮_创建优惠券", {249, 10, 92, 20},
                                      QStringLiteral("创建优惠券"));
    auto* cancel =
        place<QPushButton>(name_row, "按钮_取消", {344, 10, 56, 20}, QStringLiteral("取消"));

    auto* amount_row = place_row(this, "分组框1", 40, "透明标签2", QStringLiteral("优惠金额："));
    const int amount_x[] = {67, 122, 177, 232, 287, 346};
    for (int i = 0; i < 6; ++i)
        m_denominations.push_back(
            {place_radio(amount_row, radio_name(kDenominations[i], QStringLiteral("元")),
                         {amount_x[i], 14, 50, 16}, kDenominations[i] + QStringLiteral("元"),
                         i == 0),
             kDenominations[i]});

    auto* condition_row = place_row(this, "分组框2", 80, "透明标签3", QStringLiteral("使用条件："));
    m_with_threshold =
        place_radio(condition_row, QStringLiteral("单选框_满多少"), {67, 13, 180, 18},
                    QStringLiteral("订单满       元(1-10000)"), true);
    m_threshold =
        place<QLineEdit>(condition_row, "编辑框_满多少", {124, 10, 36, 20}, QStringLiteral("100"));
    m_no_threshold = place_radio(condition_row, QStringLiteral("单选框_无门槛"), {264, 11, 64, 20},
                                 QStringLiteral("无门槛"));

    auto* quantity_row = place_row(this, "分组框3", 120, "透明标签4", QStringLiteral("发放数量："));
    m_quantity =
        place<QLineEdit>(quantity_row, "编辑框_发放数量", {67, 11, 48, 20}, QStringLiteral("1000"));
    place<QLabel>(quantity_row, "透明标签5", {122, 8, 278, 24},
                  QStringLiteral("张   每位买家仅送一张，一次最多送1000张。"));

    auto* validity_row = place_row(this, "分组框5", 160, "透明标签6", QStringLiteral("有效时间："));
    const QRect validity_geometry[] = {
        {67, 14, 40, 16}, {113, 14, 40, 16}, {159, 14, 40, 16}, {205, 14, 51, 16}};
    for (int i = 0; i < 4; ++i)
        m_validities.push_back(
            {place_radio(validity_row, radio_name(kValidities[i], QStringLiteral("天")),
                         validity_geometry[i], kValidities[i] + QStringLiteral("天"), i == 2),
             kValidities[i]});
    place<QLabel>(validity_row, "透明标签7", {270, 8, 130, 24},
                  QStringLiteral("从今天开始，包含今天。"));

    connect(create, &QPushButton::clicked, this, &CreateCouponWindow::create_clicked);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Not on each keystroke: a correction then would write into the amount being typed.
    connect(m_threshold, &QLineEdit::editingFinished, this,
            &CreateCouponWindow::threshold_finished);
}

QString CreateCouponWindow::checked_value(std::span<const Choice> choices)
{
    for (const Choice& choice : choices)
        if (choice.button->isChecked())
            return choice.value;
    return {};
}

void CreateCouponWindow::create_clicked()
{
    if (m_changes.creating())
        return;
    // A click does not always take the focus from the box first.
    threshold_finished();
    QString threshold;
    if (m_with_threshold->isChecked())
        threshold = m_threshold->text();
    else if (m_no_threshold->isChecked())
        threshold = QStringLiteral("0");
    m_changes.create({to_local(m_name->text()), to_local(threshold),
                      to_local(checked_value(m_denominations)), to_local(m_quantity->text()),
                      to_local(checked_value(m_validities))});
}

// Normalizes the digits, then clamps: "20000" becomes "10000", "0" becomes "1", and "50" is kept.
// It runs whichever condition is checked, but the amount is sent only with the threshold button.
void CreateCouponWindow::threshold_finished()
{
    // Full-width digits are digits, and the marketplace reads them in ASCII.
    QString finished = with_ascii_digits(m_threshold->text());
    const double value = number_from_text(finished);
    if (value - 10000 > kTolerance)
        finished = QStringLiteral("10000");
    else if (value - 1 < -kTolerance)
        finished = QStringLiteral("1");
    // Written only when it differs, since setText moves the cursor to the end and discards the
    // undo history.
    if (finished != m_threshold->text())
        m_threshold->setText(finished);
}
