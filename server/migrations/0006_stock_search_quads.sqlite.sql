-- A third index, of the four-letter pieces of each word of a part's search text. The trigram
-- index keeps no positions, so a word made of pieces of two common words ("TASILI" from
-- "BALATASI" and "SILINDIR") was offered every part that holds all its trigrams anywhere, and
-- each of those thousands was read and refused. Four letters in a row tell such words apart:
-- words of four letters or more are looked up here, shorter ones in the trigram index. The view
-- gives each part's pieces as words of hex digits (quad_grams(), which every connection of the
-- server registers); like the other two indexes it is filled from the stock table and must be
-- rebuilt with it.
CREATE VIEW IF NOT EXISTS stock_search_quad_text AS
SELECT s.stokno, quad_grams(s.search_text) AS quad_grams FROM stock s;
CREATE VIRTUAL TABLE IF NOT EXISTS stock_search_quads USING fts5(
  quad_grams, content='stock_search_quad_text', content_rowid='stokno', tokenize='ascii', detail='none',
  columnsize=0);
INSERT INTO stock_search_quads(stock_search_quads) VALUES('rebuild');
INSERT INTO stock_search_quads(stock_search_quads) VALUES('optimize');
