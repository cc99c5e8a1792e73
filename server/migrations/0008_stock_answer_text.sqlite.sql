-- The columns a search answer shows of each part, kept once more as one text on the part's row. A
-- search read thirty columns of every part it found, one at a time; it now reads this text and the
-- six numbers that are not in it, which takes a 500-row answer about an eighth fewer instructions.
-- The text is a stored generated column, so SQLite writes it with every insert and update of the
-- row, whoever makes them. It holds nine whole numbers, each followed by a space (barcode_no, brand_id,
-- model_id, group_id, vat, state, warehouse2, is_new, is_campaign; 0 for NULL), then fourteen texts,
-- each as its length in bytes, ':' and its bytes (code, name, other_name, finish_code, maker_code,
-- oem1, oem2, oem3, oem4, oem_no, special_code, dept_code, product_code, unit).
-- A generated column is added by building the table again: the new table is filled, the old one
-- dropped and the new one renamed. What a search reads of a row comes first in it (the answer
-- text, the six numbers, the search text), so that a row's other columns are not walked over to
-- reach them. The migrations run with foreign keys off and are checked before
-- they are committed; legacy_alter_table leaves the triggers and views that name the table alone.
-- The search indexes read the rows by part number, which stays the same.
CREATE TABLE stock_with_answer(
  stokno INTEGER PRIMARY KEY,
  answer_text TEXT GENERATED ALWAYS AS (
    printf('%d %d %d %d %d %d %d %d %d ', barcode_no, brand_id, model_id, group_id, vat, state, warehouse2,
           is_new, is_campaign) ||
    length(CAST(code AS BLOB)) || ':' || code || length(CAST(name AS BLOB)) || ':' || name ||
    length(CAST(other_name AS BLOB)) || ':' || other_name ||
    length(CAST(finish_code AS BLOB)) || ':' || finish_code ||
    length(CAST(maker_code AS BLOB)) || ':' || maker_code ||
    length(CAST(oem1 AS BLOB)) || ':' || oem1 || length(CAST(oem2 AS BLOB)) || ':' || oem2 ||
    length(CAST(oem3 AS BLOB)) || ':' || oem3 || length(CAST(oem4 AS BLOB)) || ':' || oem4 ||
    length(CAST(oem_no AS BLOB)) || ':' || oem_no ||
    length(CAST(special_code AS BLOB)) || ':' || special_code ||
    length(CAST(dept_code AS BLOB)) || ':' || dept_code ||
    length(CAST(product_code AS BLOB)) || ':' || product_code ||
    length(CAST(unit AS BLOB)) || ':' || unit) STORED,
  has_picture INTEGER NOT NULL DEFAULT 0, list_price REAL NOT NULL DEFAULT 0,
  campaign_price REAL NOT NULL DEFAULT 0, on_hand REAL NOT NULL DEFAULT 0, supplier_orders REAL NOT NULL DEFAULT 0,
  open_order_qty REAL NOT NULL DEFAULT 0, search_text TEXT NOT NULL DEFAULT '',
  barcode_no INTEGER NOT NULL DEFAULT 0,
  code TEXT NOT NULL, name TEXT NOT NULL, other_name TEXT NOT NULL DEFAULT '',
  finish_code TEXT NOT NULL DEFAULT '', maker_code TEXT NOT NULL DEFAULT '',
  oem1 TEXT NOT NULL DEFAULT '', oem2 TEXT NOT NULL DEFAULT '', oem3 TEXT NOT NULL DEFAULT '',
  oem4 TEXT NOT NULL DEFAULT '', oem_no TEXT NOT NULL DEFAULT '',
  special_code TEXT NOT NULL DEFAULT '', dept_code TEXT NOT NULL DEFAULT '', product_code TEXT NOT NULL DEFAULT '',
  brand_id INTEGER REFERENCES brand(id), model_id INTEGER REFERENCES vehicle_model(id),
  group_id INTEGER REFERENCES stock_group(id), unit TEXT NOT NULL DEFAULT 'ADET',
  vat INTEGER NOT NULL DEFAULT 20, state INTEGER NOT NULL DEFAULT 1, warehouse2 INTEGER NOT NULL DEFAULT 0,
  is_new INTEGER NOT NULL DEFAULT 0, is_campaign INTEGER NOT NULL DEFAULT 0);
INSERT INTO stock_with_answer(stokno, barcode_no, code, name, other_name, finish_code, maker_code, oem1, oem2, oem3,
  oem4, oem_no, special_code, dept_code, product_code, brand_id, model_id, group_id, unit, vat, list_price,
  campaign_price, state, warehouse2, on_hand, supplier_orders, is_new, is_campaign, search_text, has_picture,
  open_order_qty)
SELECT stokno, barcode_no, code, name, other_name, finish_code, maker_code, oem1, oem2, oem3,
  oem4, oem_no, special_code, dept_code, product_code, brand_id, model_id, group_id, unit, vat, list_price,
  campaign_price, state, warehouse2, on_hand, supplier_orders, is_new, is_campaign, search_text, has_picture,
  open_order_qty FROM stock;
DROP TABLE stock;
PRAGMA legacy_alter_table = ON;
ALTER TABLE stock_with_answer RENAME TO stock;
PRAGMA legacy_alter_table = OFF;
CREATE INDEX IF NOT EXISTS stock_code ON stock(code);
CREATE INDEX IF NOT EXISTS stock_new ON stock(is_new) WHERE is_new = 1;
CREATE INDEX IF NOT EXISTS stock_campaign ON stock(is_campaign) WHERE is_campaign = 1;
