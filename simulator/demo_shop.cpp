#include "simulator/demo_shop.h"

#include "simulator/sim_shop.h"

#include <ctime>
#include <string>

namespace {

// The local date `days` from today as "YYYY-MM-DD", so the demo's coupons and visits are current.
std::string local_date(int days)
{
    std::time_t now = std::time(nullptr);
    std::tm date{};
#ifdef _WIN32
    localtime_s(&date, &now);
#else
    localtime_r(&now, &date);
#endif
    date.tm_mday += days;
    date.tm_hour = 12; // clear of daylight-saving changes at midnight
    std::mktime(&date);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &date);
    return text;
}

} // namespace

void load_demo_shop(SimShop& shop)
{
    const std::string today = local_date(0);
    shop.add_coupon({"新客专享", 0, 5, today, local_date(7), 1000, 0});
    shop.add_coupon({"满百立减", 100, 10, today, local_date(30), 500, 0});
    shop.add_coupon({"年货节大额券", 300, 50, local_date(-2), local_date(14), 200, 0});

    add_demo_visitors(shop, 36);
}

void add_demo_visitors(SimShop& shop, int count)
{
    const std::string today = local_date(0);
    const char* const cities[] = {"杭州", "上海", "北京", "广州", "深圳", "成都", "武汉", "苏州"};
    const char* const referrers[] = {"搜索", "直通车", "收藏夹", "购物车", "店铺首页"};
    const char* const items[] = {"青禾有机大米 5kg", "手工红糖 500g", "高山绿茶礼盒", "五常稻花香"};
    // Numbered on from the visitors the shop has, so that each is a new one.
    const int first = static_cast<int>(shop.visitors().size());
    for (int i = first; i < first + count; ++i) {
        SimVisitor visitor;
        visitor.uv = "uv" + std::to_string(100000 + i * 37);
        visitor.cstatus = i % 4; // 0 blocked, 1 and 3 eligible, 2 already served
        visitor.location_name = cities[i % 8];
        visitor.ref_type = referrers[i % 5];
        visitor.ip = "115.236." + std::to_string(i % 200) + "." + std::to_string(10 + i % 200);
        visitor.cnt = 1 + i % 6;
        visitor.log_time = (i % 60 < 10 ? "09:0" : "09:") + std::to_string(i % 60) + ":15";
        visitor.day = today;
        for (int k = 0; k < i % 3; ++k)
            visitor.viewed_items.push_back(items[(i + k) % 4]);
        shop.add_visitor(visitor);
    }
}
