#pragma once

#include <string>

// Account texts of the simulated marketplace: "shop:sub-account", as the "sn" cookie carries them.

// The account a login name stands for: a bare shop name gets a sub-account of its own.
std::string sim_full_account(const std::string& login_name);

// The shop part of an account: the text before the colon, or all of it without one.
std::string sim_shop_name(const std::string& account);

// The account of the shop numbered `number` (1 first): kSimFirstAccount for 1, then 青禾二店:店长,
// 青禾三店:店长 and so on; from the eleventh shop the number is written in digits.
std::string sim_numbered_account(int number);
