#pragma once

class RunLog;
class ShopRun;

// Completes a captured login: the coupon list is read again, and a countdown that stopped while
// the login was missing goes on. With no coupon in the shop the seller is told to create one, in a
// box, or in the log when the run is on by the program's own start (a run resumed after a
// restart, whose login the program captured by itself); a run that is on asks for the list again at
// its next countdown, whether the shop had none or the list could not be read. The steps are told
// in `log`.
void complete_login(ShopRun& run, RunLog& log);
