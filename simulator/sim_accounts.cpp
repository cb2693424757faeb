/*
 * Builds and splits account texts around the first colon. A login name that already has a colon is
 * kept whole.
 */
#include "simulator/sim_accounts.h"

#include "simulator/simulated_marketplace.h"

std::string sim_full_account(const std::string& login_name)
{
    return login_name.find(':') == std::string::npos ? login_name + ":客服" : login_name;
}

std::string sim_shop_name(const std::string& account)
{
    return account.substr(0, account.find(':'));
}

std::string sim_numbered_account(int number)
{
    static const char* const numerals[] = {"二", "三", "四", "五", "六", "七", "八", "九", "十"};
    if (number <= 1)
        return kSimFirstAccount;
    // The numerals start at shop 2, hence the offset: 2 reads entry 0 and 10 reads entry 8, the
    // last; 11 becomes "11".
    const std::string numeral = number <= 10 ? numerals[number - 2] : std::to_string(number);
    return "青禾" + numeral + "店:店长";
}
