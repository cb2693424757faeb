#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The columns of the operation page's report views, each position beside its caption and width
// (a width of 0 hides a column that still holds its text).

enum VisitorColumn
{
    kVisitorNumber,
    kVisitorUv,
    kVisitorOutcome,
    kVisitorCity,
    kVisitorTime,
};

inline const QList<QPair<QString, int>> kVisitorColumns = {
    {QStringLiteral("ID"), 30},        {QStringLiteral("访客账号"), 0},
    {QStringLiteral("发券状态"), 60},  {QStringLiteral("访客城市"), 80},
    {QStringLiteral("访问时间"), 130},
};

enum CouponColumn
{
    kCouponNumber,
    kCouponName,
    kCouponCondition,
    kCouponValidity,
    kCouponLeft,
    kCouponId,
};

inline const QList<QPair<QString, int>> kCouponColumns = {
    {QStringLiteral("ID"), 30},     {QStringLiteral("方案名称"), 100},
    {QStringLiteral("内容"), 80},   {QStringLiteral("有效期"), 85},
    {QStringLiteral("剩余数"), 50}, {QStringLiteral("优惠券id"), 0},
};
