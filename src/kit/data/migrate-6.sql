-- Layout 6: label stocks, opened lots, and the indexes of the larger reads.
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
ALTER TABLE lots ADD COLUMN opened TEXT DEFAULT NULL;

CREATE INDEX IF NOT EXISTS history_stock_t ON history (tbl, t, row) WHERE tbl = 'stock';
CREATE INDEX IF NOT EXISTS parts_name ON parts (name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS part_fields_field ON part_fields (field);
CREATE INDEX IF NOT EXISTS places_parent ON places (parent);
CREATE INDEX IF NOT EXISTS places_name ON places (name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS stock_place_counts ON stock (place, part, qty, about, counted);
CREATE INDEX IF NOT EXISTS stock_part_qty ON stock (part, qty, about, place);
CREATE INDEX IF NOT EXISTS vendors_name ON vendors (name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS packs_part ON packs (part);
CREATE INDEX IF NOT EXISTS nicknames_part ON nicknames (part);
CREATE INDEX IF NOT EXISTS nicknames_squashed ON nicknames (squashed);
CREATE INDEX IF NOT EXISTS substitutes_sub ON substitutes (sub);
CREATE INDEX IF NOT EXISTS wants_part ON wants (part);
CREATE INDEX IF NOT EXISTS wants_order ON wants (order_id);
CREATE INDEX IF NOT EXISTS orders_vendor ON orders (vendor);
CREATE INDEX IF NOT EXISTS order_lines_order ON order_lines (order_id);
CREATE INDEX IF NOT EXISTS order_lines_part ON order_lines (part);
CREATE INDEX IF NOT EXISTS lots_part ON lots (part, place);
CREATE INDEX IF NOT EXISTS lots_order_line ON lots (order_line);
CREATE INDEX IF NOT EXISTS lots_place ON lots (place);
CREATE INDEX IF NOT EXISTS receipts_order ON receipts (order_id);
CREATE INDEX IF NOT EXISTS kit_lines_kit ON kit_lines (kit);
CREATE INDEX IF NOT EXISTS kit_lines_part ON kit_lines (part);
CREATE INDEX IF NOT EXISTS builds_kit ON builds (kit);
CREATE INDEX IF NOT EXISTS takes_part ON takes (part);
CREATE INDEX IF NOT EXISTS takes_build ON takes (build);

UPDATE meta SET value = '6' WHERE key = 'schema';
