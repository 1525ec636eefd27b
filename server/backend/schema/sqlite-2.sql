-- The SQLite store's schema, version 1 to 2.
-- Who closed an order: 'page' (Cancel on the payment page) or 'gateway' (its failure report).
ALTER TABLE orders ADD COLUMN closed_by TEXT NOT NULL DEFAULT '';
-- Tokens expire after an idle time.
ALTER TABLE tokens ADD COLUMN last_used_at INTEGER NOT NULL DEFAULT 0;
UPDATE tokens SET last_used_at = created_at;
-- Every code sent, for the hourly limits; kept an hour, while code rows go once used or expired.
CREATE TABLE otp_sends (
    id INTEGER PRIMARY KEY,
    mobile TEXT NOT NULL,
    device TEXT NOT NULL,
    address TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX otp_sends_time ON otp_sends(created_at);
CREATE INDEX otp_sends_mobile ON otp_sends(mobile, created_at);
CREATE INDEX otp_sends_device ON otp_sends(device, created_at);
CREATE INDEX otp_sends_address ON otp_sends(address, created_at);
INSERT INTO otp_sends (mobile, device, address, created_at) SELECT mobile, '', '', created_at FROM otps;
DELETE FROM otps WHERE used = 1;
-- The registration record keeps no API key.
UPDATE otps SET data = json_remove(data, '$.key') WHERE json_valid(data);
