-- The catalogue search: a trigram index over the folded search text answers LIKE '%word%' for
-- words of three or more characters; the rows it finds are checked against the pattern itself.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS stock_search_trgm ON stock USING gin (search_text gin_trgm_ops);
