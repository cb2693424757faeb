-- A new history file, at the current schema version. The program runs each statement with its
-- comments left out and its white space folded to single spaces, and then makes the count
-- trigger itself (history_schema.cpp).
--
-- A record is kept small, for a year of a busy shop: its time is a number of seconds (the local
-- date and time counted as if it were UTC, so that a day is 86400 of them), and texts that repeat
-- (account, coupon, city, outcome, reply, the shop's key) are kept once in `texts`. A record's
-- shop is the shop's own key (its group in the settings, "shop1" for the first shop); the
-- account it was logged in as is kept beside it.

CREATE TABLE texts (id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);

CREATE TABLE records (
    id INTEGER PRIMARY KEY,
    time INTEGER NOT NULL,
    shop_account INTEGER NOT NULL,
    coupon_id INTEGER NOT NULL,
    coupon_text INTEGER NOT NULL,
    visitor_uv TEXT NOT NULL,
    city INTEGER NOT NULL,
    outcome INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    reply INTEGER NOT NULL,
    count INTEGER NOT NULL DEFAULT 1,
    last_seen INTEGER,
    shop INTEGER NOT NULL DEFAULT 0);

-- Newest first within a date range, straight off an index.
CREATE INDEX records_by_time ON records (time);

-- The day's record of a visitor who was sent nothing, found again when the visitor shows the
-- same outcome later that day.
CREATE INDEX records_unsent_by_day ON records
    (time / 86400, visitor_uv, coupon_id, outcome) WHERE sent = 0;

-- One shop's records within a date range, newest first, without reading the other shops'.
CREATE INDEX records_by_shop ON records (shop, time);

-- The visitors of the last days that already count in the day's figures, with each shop they
-- were seen in; older days never get new records, so they are removed as the days pass.
CREATE TABLE daily_visitors (
    day TEXT NOT NULL,
    visitor_uv TEXT NOT NULL,
    shop INTEGER NOT NULL,
    PRIMARY KEY (day, visitor_uv, shop)) WITHOUT ROWID;

-- The records as texts, for reading: `seconds` is the stored time, for ranges and order.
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

-- The chart's figures per day, kept by the count trigger as each record is written.
CREATE TABLE daily_counts (
    day TEXT PRIMARY KEY,
    seen INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    succeeded INTEGER NOT NULL) WITHOUT ROWID;

-- The same figures for each shop, by its key.
CREATE TABLE shop_daily_counts (
    shop INTEGER NOT NULL,
    day TEXT NOT NULL,
    seen INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    succeeded INTEGER NOT NULL,
    PRIMARY KEY (shop, day)) WITHOUT ROWID;
