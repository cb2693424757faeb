-- From version 2 to 3. The history holds the records of several shops: a shop's records get an
-- index of their own, the day's visitors are kept with the shop they were seen in (taken again
-- from the records of the file's last two days, as in version 2), and the chart's figures are
-- kept per shop as well. The program fills the shops' figures from the records after this step,
-- and then makes the new count trigger.

-- A file of version 1 has none by now: the step to version 2 took it away.
DROP TRIGGER IF EXISTS count_record;

CREATE INDEX records_by_shop ON records (shop_account, time);

DROP TABLE daily_visitors;

CREATE TABLE daily_visitors (
    day TEXT NOT NULL,
    visitor_uv TEXT NOT NULL,
    shop_account INTEGER NOT NULL,
    PRIMARY KEY (day, visitor_uv, shop_account)) WITHOUT ROWID;

INSERT OR IGNORE INTO daily_visitors (day, visitor_uv, shop_account)
    SELECT DISTINCT date(time, 'unixepoch'), visitor_uv, shop_account FROM records
    WHERE time >= (SELECT max(time) FROM records) / 86400 * 86400 - 86400;

CREATE TABLE shop_daily_counts (
    shop_account INTEGER NOT NULL,
    day TEXT NOT NULL,
    seen INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    succeeded INTEGER NOT NULL,
    PRIMARY KEY (shop_account, day)) WITHOUT ROWID;
