-- Layout 4: received lots, receipts, and the floor life of parts.
CREATE TABLE lots (
  id INTEGER PRIMARY KEY,
  part INTEGER,
  order_line INTEGER,
  place INTEGER,
  qty REAL,
  received TEXT,
  date_code TEXT,
  expiry TEXT,
  cost REAL,
  used REAL NOT NULL DEFAULT 0,
  gone INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE receipts (
  id INTEGER PRIMARY KEY,
  order_id INTEGER,
  name TEXT,
  kind TEXT,
  data BLOB,
  added TEXT,
  gone INTEGER NOT NULL DEFAULT 0
);
ALTER TABLE parts ADD COLUMN floor_life REAL DEFAULT NULL;
UPDATE meta SET value = '4' WHERE key = 'schema';
