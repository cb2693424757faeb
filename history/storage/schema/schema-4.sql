-- From version 3 to 4. A record is kept with its shop's own key (the shop's group in the
-- settings, "shop1" for the first shop) beside the account the shop was logged in as, so that a
-- shop's records, its day's count and its figures stay its own when its login changes or is
-- lost. The shops' figures and the day's visitors are kept by that key. The program fills the
-- shops' figures from the records after this step, and then makes the new triggers.
--
-- The records so far carry only an account. A file with one account (besides the text of a lost
-- login) comes from a program that held one shop or logged only its first shop in: every record
-- is the first shop's. A file with several accounts does not say which shop each account was;
-- its records keep their account as their key, and the 发券记录 page lists them under it as it
-- lists a removed shop's.

DROP TRIGGER IF EXISTS count_record;

ALTER TABLE records ADD COLUMN shop INTEGER NOT NULL DEFAULT 0;

INSERT OR IGNORE INTO texts (text) VALUES ('shop1');

UPDATE records SET shop = CASE WHEN (SELECT count(DISTINCT r.shop_account) FROM records r
    JOIN texts t ON t.id = r.shop_account WHERE t.text NOT IN ('', '未登陆账号')) <= 1
    THEN (SELECT id FROM texts WHERE text = 'shop1') ELSE shop_account END;

DROP INDEX records_by_shop;

CREATE INDEX records_by_shop ON records (shop, time);

DROP VIEW record_texts;

CREATE VIEW record_texts AS SELECT r.id AS id, r.time AS seconds,
    strftime('%Y-%m-%d %H:%M:%S', r.time, 'unixepoch') AS time,
    account.text AS shop_account, coupon.text AS coupon_id, coupon_text.text AS coupon_text,
    r.visitor_uv AS visitor_uv, city.text AS city, outcome.text AS outcome, r.sent AS sent,
    reply.text AS reply, r.count AS count,
    strftime('%Y-%m-%d %H:%M:%S', coalesce(r.last_seen, r.time), 'unixepoch') AS last_seen,
    shop.text AS shop
    FROM records r JOIN texts account ON account.id = r.shop_account
    JOIN texts coupon ON coupon.id = r.coupon_id
    JOIN texts coupon_text ON coupon_text.id = r.coupon_text
    JOIN texts city ON city.id = r.city JOIN texts outcome ON outcome.id = r.outcome
    JOIN texts reply ON reply.id = r.reply JOIN texts shop ON shop.id = r.shop;

DROP TABLE daily_visitors;

CREATE TABLE daily_visitors (
    day TEXT NOT NULL,
    visitor_uv TEXT NOT NULL,
    shop INTEGER NOT NULL,
    PRIMARY KEY (day, visitor_uv, shop)) WITHOUT ROWID;

INSERT OR IGNORE INTO daily_visitors (day, visitor_uv, shop)
    SELECT DISTINCT date(time, 'unixepoch'), visitor_uv, shop FROM records
    WHERE time >= (SELECT max(time) FROM records) / 86400 * 86400 - 86400;

DROP TABLE shop_daily_counts;

CREATE TABLE shop_daily_counts (
    shop INTEGER NOT NULL,
    day TEXT NOT NULL,
    seen INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    succeeded INTEGER NOT NULL,
    PRIMARY KEY (shop, day)) WITHOUT ROWID;
