#pragma once

class SimShop;

// Fills a shop for the demonstration: a few coupons and a few dozen visitors from Chinese
// cities, with every coupon status and some viewed items.
void load_demo_shop(SimShop& shop);
// Adds `count` demonstration visitors the shop has not had, of every coupon status as above.
void add_demo_visitors(SimShop& shop, int count);
