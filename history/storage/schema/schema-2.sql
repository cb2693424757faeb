-- From version 1 to 2. The first version kept every text in its record and a count trigger of
-- its own; its records and their indexes make way for those of version 2 (as in schema.sql), the
-- records are copied over, every one of them, and the day's visitors counted once. Its
-- daily_counts table stays. The program makes the new count trigger after this step, so that
-- the copied records, in the figures already, are not counted again.

DROP TRIGGER count_record;

DROP INDEX records_by_time;

DROP INDEX records_by_outcome;

ALTER TABLE records RENAME TO first_version_records;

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
    last_seen INTEGER);

CREATE INDEX records_by_time ON records (time);

CREATE INDEX records_unsent_by_day ON records
    (time / 86400, visitor_uv, coupon_id, outcome) WHERE sent = 0;

CREATE TABLE daily_visitors (
    day TEXT NOT NULL,
    visitor_uv TEXT NOT NULL,
    PRIMARY KEY (day, visitor_uv)) WITHOUT ROWID;

CREATE VIEW record_texts AS SELECT r.id AS id, r.time AS seconds,
    strftime('%Y-%m-%d %H:%M:%S', r.time, 'unixepoch') AS time,
    account.text AS shop_account, coupon.text AS coupon_id, coupon_text.text AS coupon_text,
    r.visitor_uv AS visitor_uv, city.text AS city, outcome.text AS outcome, r.sent AS sent,
    reply.text AS reply, r.count AS count,
    strftime('%Y-%m-%d %H:%M:%S', coalesce(r.last_seen, r.time), 'unixepoch') AS last_seen
    FROM records r JOIN texts account ON account.id = r.shop_account
    JOIN texts coupon ON coupon.id = r.coupon_id
    JOIN texts coupon_text ON coupon_text.id = r.coupon_text
    JOIN texts city ON city.id = r.city JOIN texts outcome ON outcome.id = r.outcome
    JOIN texts reply ON reply.id = r.reply;

INSERT OR IGNORE INTO texts (text)
    SELECT shop_account FROM first_version_records UNION SELECT coupon_id
    FROM first_version_records UNION SELECT coupon_text FROM first_version_records
    UNION SELECT city FROM first_version_records UNION SELECT outcome
    FROM first_version_records UNION SELECT reply FROM first_version_records;

INSERT INTO records (id, time, shop_account, coupon_id, coupon_text, visitor_uv, city,
    outcome, sent, reply)
    SELECT v.id, CAST(strftime('%s', v.time) AS INTEGER),
    (SELECT id FROM texts WHERE text = v.shop_account),
    (SELECT id FROM texts WHERE text = v.coupon_id),
    (SELECT id FROM texts WHERE text = v.coupon_text), v.visitor_uv,
    (SELECT id FROM texts WHERE text = v.city), (SELECT id FROM texts WHERE text = v.outcome),
    v.sent, (SELECT id FROM texts WHERE text = v.reply)
    FROM first_version_records v ORDER BY v.id;

DROP TABLE first_version_records;

UPDATE daily_counts SET seen = (SELECT count(DISTINCT visitor_uv) FROM records
    WHERE time >= CAST(strftime('%s', daily_counts.day) AS INTEGER)
    AND time < CAST(strftime('%s', daily_counts.day, '+1 day') AS INTEGER));

-- The visitors of the file's last two days, who already count in those days' figures.
INSERT OR IGNORE INTO daily_visitors (day, visitor_uv)
    SELECT DISTINCT date(time, 'unixepoch'), visitor_uv FROM records
    WHERE time >= (SELECT max(time) FROM records) / 86400 * 86400 - 86400;
