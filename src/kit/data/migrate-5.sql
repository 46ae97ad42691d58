-- Layout 5: kits, builds and takes, and the vendors' search flag.
CREATE TABLE kits (
  id INTEGER PRIMARY KEY,
  name TEXT,
  gone INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE kit_lines (
  id INTEGER PRIMARY KEY,
  kit INTEGER,
  part INTEGER,
  qty REAL,
  gone INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE builds (
  id INTEGER PRIMARY KEY,
  kit INTEGER,
  count REAL,
  status TEXT,
  made TEXT,
  done TEXT DEFAULT NULL
);
CREATE TABLE takes (
  id INTEGER PRIMARY KEY,
  part INTEGER,
  place INTEGER,
  lot INTEGER,
  qty REAL,
  reason TEXT,
  build INTEGER,
  made TEXT,
  note TEXT
);
ALTER TABLE vendors ADD COLUMN by_words INTEGER;
UPDATE meta SET value = '5' WHERE key = 'schema';
