#pragma once

#include "ui/shop_scope.h"

// Whether a run that was on when the program ended picks itself up at the next start: the
// seller's choice on the 基本信息 page ("resume_run", off unless chosen), and whether a run was on
// ("run_was_on": set when a run starts, cleared when the seller stops it; the program's ending
// leaves it as it is).
bool read_resume_run_setting(const ShopScope& shop);
void write_resume_run_setting(const ShopScope& shop, bool resume);
bool read_run_was_on(const ShopScope& shop);
void write_run_was_on(const ShopScope& shop, bool on);

// Both: the next start should log in with the kept login and start the run.
bool run_should_resume(const ShopScope& shop);
