-- Layout 3: purchasing (wants, orders and their lines).
CREATE TABLE wants (
  id INTEGER PRIMARY KEY,
  part INTEGER,
  qty REAL,
  project TEXT,
  pack INTEGER DEFAULT NULL,
  made TEXT,
  order_id INTEGER DEFAULT NULL,
  gone INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  vendor INTEGER,
  made TEXT,
  placed TEXT DEFAULT NULL,
  number TEXT DEFAULT NULL,
  tracking TEXT DEFAULT NULL,
  paid REAL DEFAULT NULL,
  shipping REAL DEFAULT NULL,
  tax REAL DEFAULT NULL,
  note TEXT DEFAULT NULL,
  gone INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE order_lines (
  id INTEGER PRIMARY KEY,
  order_id INTEGER,
  part INTEGER,
  pack INTEGER,
  packs REAL,
  qty REAL,
  price REAL DEFAULT NULL,
  projects TEXT,
  closed INTEGER NOT NULL DEFAULT 0,
  gone INTEGER NOT NULL DEFAULT 0
);
UPDATE meta SET value = '3' WHERE key = 'schema';
