-- The store file at layout 6, made once on a new, empty database.

CREATE TABLE meta (
  key TEXT NOT NULL UNIQUE,
  value TEXT
);

CREATE TABLE mappings (
  source TEXT NOT NULL UNIQUE,
  columns TEXT
);

CREATE TABLE history (
  id INTEGER PRIMARY KEY,
  t TEXT,
  who TEXT,
  action TEXT,
  tbl TEXT,
  row TEXT,
  before TEXT,
  after TEXT
);

CREATE TABLE parts (
  id INTEGER PRIMARY KEY,
  name TEXT,
  maker TEXT,
  mpn TEXT,
  value TEXT,
  package TEXT,
  unit TEXT,
  min REAL,
  note TEXT,
  floor_life REAL DEFAULT NULL,
  gone INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE fields (
  key TEXT NOT NULL UNIQUE,
  label TEXT,
  kind TEXT,
  choices TEXT,
  position INTEGER,
  gone INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE part_fields (
  part INTEGER,
  field TEXT,
  value TEXT,
  UNIQUE (part, field)
);

CREATE TABLE places (
  id INTEGER PRIMARY KEY,
  name TEXT,
  parent INTEGER,
  kind TEXT,
  position INTEGER,
  gone INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE stock (
  part INTEGER,
  place INTEGER,
  qty REAL,
  about INTEGER,
  counted TEXT,
  UNIQUE (part, place)
);

CREATE TABLE vendors (
  id INTEGER PRIMARY KEY,
  name TEXT,
  site TEXT,
  search TEXT,
  by_words INTEGER,
  gone INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE packs (
  id INTEGER PRIMARY KEY,
  part INTEGER,
  vendor INTEGER,
  vendor_pn TEXT,
  label TEXT,
  size REAL,
  gone INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE nicknames (
  id INTEGER PRIMARY KEY,
  part INTEGER,
  text TEXT,
  squashed TEXT,
  gone INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE substitutes (
  part INTEGER,
  sub INTEGER,
  gone INTEGER NOT NULL DEFAULT 0,
  UNIQUE (part, sub)
);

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
  opened TEXT DEFAULT NULL,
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

CREATE TABLE label_stocks (
  id TEXT NOT NULL UNIQUE,
  name TEXT,
  kind TEXT,
  page_w REAL,
  page_h REAL,
  label_w REAL,
  label_h REAL,
  cols INTEGER,
  rows INTEGER,
  top REAL,
  left REAL,
  gap_x REAL,
  gap_y REAL,
  gone INTEGER NOT NULL DEFAULT 0
);

-- Indexes for the reads that would otherwise scan a large table, one
-- statement a line: opening a store at this layout adds any it lacks.
-- The stock changes of the last days, read from the index alone; only
-- the records of stock rows are in it.
CREATE INDEX history_stock_t ON history (tbl, t, row) WHERE tbl = 'stock';
CREATE INDEX parts_name ON parts (name COLLATE NOCASE);
CREATE INDEX part_fields_field ON part_fields (field);
CREATE INDEX places_parent ON places (parent);
CREATE INDEX places_name ON places (name COLLATE NOCASE);
-- A place's stock rows with their counts, read from the index alone.
CREATE INDEX stock_place_counts ON stock (place, part, qty, about, counted);
-- Covers the per-part stock sums, so they never visit the table rows.
CREATE INDEX stock_part_qty ON stock (part, qty, about, place);
CREATE INDEX vendors_name ON vendors (name COLLATE NOCASE);
CREATE INDEX packs_part ON packs (part);
CREATE INDEX nicknames_part ON nicknames (part);
CREATE INDEX nicknames_squashed ON nicknames (squashed);
CREATE INDEX substitutes_sub ON substitutes (sub);
CREATE INDEX wants_part ON wants (part);
CREATE INDEX wants_order ON wants (order_id);
CREATE INDEX orders_vendor ON orders (vendor);
CREATE INDEX order_lines_order ON order_lines (order_id);
CREATE INDEX order_lines_part ON order_lines (part);
CREATE INDEX lots_part ON lots (part, place);
CREATE INDEX lots_order_line ON lots (order_line);
CREATE INDEX lots_place ON lots (place);
CREATE INDEX receipts_order ON receipts (order_id);
CREATE INDEX kit_lines_kit ON kit_lines (kit);
-- Sums of what held builds reserve of one part.
CREATE INDEX kit_lines_part ON kit_lines (part);
CREATE INDEX builds_kit ON builds (kit);
CREATE INDEX takes_part ON takes (part);
CREATE INDEX takes_build ON takes (build);

INSERT INTO meta (key, value) VALUES ('schema', '6');
