#pragma once

#include "shop/local_literal.h"
#include "shop/visitor_list.h"

#include <gtest/gtest.h>

// Every field of a parsed visitor against the expected one, whose texts are written in UTF-8.
inline void expect_visitor_fields(const VisitorRecord& got, const VisitorRecord& want)
{
    EXPECT_EQ(got.uv, want.uv);
    EXPECT_EQ(got.cstatus, want.cstatus);
    EXPECT_EQ(got.couponId, want.couponId);
    EXPECT_EQ(got.locationName, local_literal(want.locationName.c_str()));
    EXPECT_EQ(got.refType, local_literal(want.refType.c_str()));
    EXPECT_EQ(got.ip, want.ip);
    EXPECT_EQ(got.cnt, want.cnt);
    EXPECT_EQ(got.time_text, want.time_text);
}
