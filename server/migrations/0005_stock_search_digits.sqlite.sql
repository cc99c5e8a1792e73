-- A second index for runs of digits. A trigram of digits stands in tens of thousands of parts, so
-- an exact code, barcode or OEM number walked long lists of the trigram index to find a handful of
-- parts; five digits in a row stand in a few hundred. The view gives each part's search text as
-- the five-digit pieces of its digit runs ("SAC-103269" -> "10326 03269"); the index keeps them as
-- words. Like `stock_search` it is filled from the stock table and must be rebuilt with it.
CREATE VIEW IF NOT EXISTS stock_search_digit_text AS
SELECT s.stokno, CASE WHEN s.search_text GLOB '*[0-9][0-9][0-9][0-9][0-9]*' THEN (
  -- By bytes, so that each piece is found without walking the text from its start; the bytes of a
  -- letter outside ASCII are never digits.
  WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM p WHERE i < length(CAST(s.search_text AS BLOB)) - 4)
  SELECT group_concat(g, ' ') FROM (SELECT CAST(substr(CAST(s.search_text AS BLOB), i, 5) AS TEXT) AS g FROM p)
  WHERE g GLOB '[0-9][0-9][0-9][0-9][0-9]') END AS digit_grams
FROM stock s;
CREATE VIRTUAL TABLE IF NOT EXISTS stock_search_digits USING fts5(
  digit_grams, content='stock_search_digit_text', content_rowid='stokno', tokenize='unicode61', detail='none',
  columnsize=0);
INSERT INTO stock_search_digits(stock_search_digits) VALUES('rebuild');
INSERT INTO stock_search_digits(stock_search_digits) VALUES('optimize');
