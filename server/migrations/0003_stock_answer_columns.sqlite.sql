-- Two values of every stock answer kept on the stock row instead of being looked up for each
-- row of an answer: whether the part has a picture, and the quantity still outstanding on open
-- order lines. Triggers keep them right on every write of the tables they come from; the sum
-- is always recomputed the same way (never adjusted by differences), so it is exactly what a
-- direct sum over the order lines gives.
ALTER TABLE stock ADD COLUMN has_picture INTEGER NOT NULL DEFAULT 0;
ALTER TABLE stock ADD COLUMN open_order_qty REAL NOT NULL DEFAULT 0;

UPDATE stock SET has_picture = 1 WHERE stokno IN (SELECT stokno FROM picture);
UPDATE stock SET open_order_qty =
    (SELECT COALESCE(SUM(ol.qty - ol.delivered), 0) FROM order_line ol
     WHERE ol.stokno = stock.stokno AND ol.closed = 0 AND ol.qty > ol.delivered)
  WHERE stokno IN (SELECT stokno FROM order_line);

CREATE TRIGGER IF NOT EXISTS picture_added AFTER INSERT ON picture BEGIN
  UPDATE stock SET has_picture = 1 WHERE stokno = NEW.stokno;
END;
CREATE TRIGGER IF NOT EXISTS picture_removed AFTER DELETE ON picture BEGIN
  UPDATE stock SET has_picture = EXISTS(SELECT 1 FROM picture p WHERE p.stokno = OLD.stokno)
    WHERE stokno = OLD.stokno;
END;
CREATE TRIGGER IF NOT EXISTS picture_moved AFTER UPDATE OF stokno ON picture BEGIN
  UPDATE stock SET has_picture = EXISTS(SELECT 1 FROM picture p WHERE p.stokno = stock.stokno)
    WHERE stokno IN (OLD.stokno, NEW.stokno);
END;

CREATE TRIGGER IF NOT EXISTS order_line_added AFTER INSERT ON order_line BEGIN
  UPDATE stock SET open_order_qty =
      (SELECT COALESCE(SUM(ol.qty - ol.delivered), 0) FROM order_line ol
       WHERE ol.stokno = stock.stokno AND ol.closed = 0 AND ol.qty > ol.delivered)
    WHERE stokno = NEW.stokno;
END;
CREATE TRIGGER IF NOT EXISTS order_line_removed AFTER DELETE ON order_line BEGIN
  UPDATE stock SET open_order_qty =
      (SELECT COALESCE(SUM(ol.qty - ol.delivered), 0) FROM order_line ol
       WHERE ol.stokno = stock.stokno AND ol.closed = 0 AND ol.qty > ol.delivered)
    WHERE stokno = OLD.stokno;
END;
CREATE TRIGGER IF NOT EXISTS order_line_changed AFTER UPDATE OF stokno, qty, delivered, closed ON order_line BEGIN
  UPDATE stock SET open_order_qty =
      (SELECT COALESCE(SUM(ol.qty - ol.delivered), 0) FROM order_line ol
       WHERE ol.stokno = stock.stokno AND ol.closed = 0 AND ol.qty > ol.delivered)
    WHERE stokno IN (OLD.stokno, NEW.stokno);
END;
