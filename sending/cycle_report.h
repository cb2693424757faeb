#pragma once

#include "history/storage/send_outcome.h"

#include <QString>
#include <optional>

// The values a send cycle reports and the shop's run keeps for its page.

// One visitor of the last cycle's sending phase, numbered from 1, and how its row came out once
// it has.
struct VisitorRow
{
    int number = 0;
    QString uv;
    QString city;
    QString time;
    std::optional<SendOutcome> outcome;
};

// The phase a progress figure belongs to.
enum class ProgressStage
{
    fetch,
    send,
};

struct CycleProgress
{
    ProgressStage stage = ProgressStage::send;
    double percent = 0;
};

// Why a start the seller clicked did not begin.
enum class StartRefusal
{
    login_required,
    no_coupons,
};

// What the cycle has counted: the visitors the service reported, the pages they fill, the pages
// fetched at a time and the successful sends of the sending phase. All 0 before the first cycle.
struct CycleCounts
{
    int success_count = 0;
    int visitor_total = 0;
    int page_count = 0;
    int fetch_parallelism = 0;
};
