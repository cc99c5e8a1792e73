-- The index of four-letter pieces gives way to one of four- and five-letter pieces. Two common
-- words that share three letters make words whose four-letter pieces all stand in the same parts
-- ("DERODO" from "SANDERO" and "FERODO": 1,246 of 1,000,000 parts, each read and refused); their
-- five-letter pieces do not. Words of five letters or more are looked up by their five-letter
-- pieces, words of four by themselves; one index holds both lengths so that one query asks for
-- the words of either. The view gives each part's pieces as words of hex digits
-- (search_pieces(), which every connection of the server registers); like the other indexes it
-- is filled from the stock table and must be rebuilt with it.
DROP TABLE IF EXISTS stock_search_quads;
DROP VIEW IF EXISTS stock_search_quad_text;
CREATE VIEW IF NOT EXISTS stock_search_piece_text AS
SELECT s.stokno, search_pieces(s.search_text) AS pieces FROM stock s;
CREATE VIRTUAL TABLE IF NOT EXISTS stock_search_pieces USING fts5(
  pieces, content='stock_search_piece_text', content_rowid='stokno', tokenize='ascii', detail='none',
  columnsize=0);
INSERT INTO stock_search_pieces(stock_search_pieces) VALUES('rebuild');
INSERT INTO stock_search_pieces(stock_search_pieces) VALUES('optimize');
