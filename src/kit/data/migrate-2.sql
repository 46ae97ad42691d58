-- Layout 2: nicknames and substitutes of parts.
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
UPDATE meta SET value = '2' WHERE key = 'schema';
