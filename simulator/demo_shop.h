#pragma once

class SimShop;

// Fills a shop for the demonstration: a few coupons and a few dozen visitors from Chinese
// cities, with every coupon status and some viewed items.
void load_demo_shop(SimShop& shop);
