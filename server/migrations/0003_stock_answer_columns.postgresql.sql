-- Two values of every stock answer kept on the stock row instead of being looked up for each
-- row of an answer: whether the part has a picture, and the quantity still outstanding on open
-- order lines. Triggers keep them right on every write of the tables they come from. The sum is
-- always recomputed, never adjusted by differences: it stays exactly what a direct sum gives.
-- The stock row is locked before the sum is read, so that of two transactions changing lines
-- of one part at once the later one counts the earlier one's committed lines.
ALTER TABLE stock ADD COLUMN IF NOT EXISTS has_picture integer NOT NULL DEFAULT 0;
ALTER TABLE stock ADD COLUMN IF NOT EXISTS open_order_qty double precision NOT NULL DEFAULT 0;

UPDATE stock SET has_picture = 1 WHERE stokno IN (SELECT stokno FROM picture);
UPDATE stock s SET open_order_qty =
    (SELECT COALESCE(SUM(ol.qty - ol.delivered), 0) FROM order_line ol
     WHERE ol.stokno = s.stokno AND ol.closed = 0 AND ol.qty > ol.delivered)
  WHERE stokno IN (SELECT stokno FROM order_line);

CREATE OR REPLACE FUNCTION stock_recount_pictures(part integer) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM 1 FROM stock WHERE stokno = part FOR UPDATE;
  UPDATE stock SET has_picture = CASE WHEN EXISTS(SELECT 1 FROM picture p WHERE p.stokno = part) THEN 1 ELSE 0 END
    WHERE stokno = part;
END $$;

CREATE OR REPLACE FUNCTION stock_recount_open_orders(part integer) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM 1 FROM stock WHERE stokno = part FOR UPDATE;
  UPDATE stock SET open_order_qty =
      (SELECT COALESCE(SUM(ol.qty - ol.delivered), 0) FROM order_line ol
       WHERE ol.stokno = part AND ol.closed = 0 AND ol.qty > ol.delivered)
    WHERE stokno = part;
END $$;

CREATE OR REPLACE FUNCTION picture_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN PERFORM stock_recount_pictures(OLD.stokno); END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN PERFORM stock_recount_pictures(NEW.stokno); END IF;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION order_line_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN PERFORM stock_recount_open_orders(OLD.stokno); END IF;
  IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND NEW.stokno <> OLD.stokno) THEN
    PERFORM stock_recount_open_orders(NEW.stokno);
  END IF;
  RETURN NULL;
END $$;

DROP TRIGGER IF EXISTS picture_changed ON picture;
CREATE TRIGGER picture_changed AFTER INSERT OR DELETE OR UPDATE OF stokno ON picture
  FOR EACH ROW EXECUTE FUNCTION picture_changed();
DROP TRIGGER IF EXISTS order_line_changed ON order_line;
CREATE TRIGGER order_line_changed AFTER INSERT OR DELETE OR UPDATE OF stokno, qty, delivered, closed ON order_line
  FOR EACH ROW EXECUTE FUNCTION order_line_changed();
