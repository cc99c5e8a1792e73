-- The client's first call on every start counts the advertisements (`is_ad`). Each announcement
-- row holds its picture, so each fills a page of its own, and the count read them all; it now
-- reads this index's single page.
CREATE INDEX announcement_is_ad ON announcement(is_ad);
