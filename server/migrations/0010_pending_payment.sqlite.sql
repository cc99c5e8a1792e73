-- Card payments through the payment provider: the page starts a pending payment under a fresh
-- reference, and only the provider's signed confirmation of that reference settles it, once.
CREATE TABLE pending_payment(
  reference TEXT PRIMARY KEY,
  carino INTEGER NOT NULL REFERENCES customer(carino),
  amount REAL NOT NULL,
  created REAL NOT NULL,
  expires REAL NOT NULL,
  state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'paid', 'declined', 'late', 'mismatch')),
  settled REAL NOT NULL DEFAULT 0,
  reported_amount TEXT NOT NULL DEFAULT '',
  reported_result TEXT NOT NULL DEFAULT '',
  card_sirano INTEGER NOT NULL DEFAULT 0);
