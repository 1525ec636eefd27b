-- The SQLite store's schema, version 3 to 4.
-- The key of a request that moves money, kept a day with what the request did (a withdrawal's id, an
-- order's id, a reward's coins): a repeat of the request gets that outcome and changes nothing.
CREATE TABLE request_keys (
    user_id INTEGER NOT NULL REFERENCES users(id),
    request_key TEXT NOT NULL,
    fingerprint TEXT NOT NULL,
    outcome TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, request_key)
);
CREATE INDEX request_keys_time ON request_keys(created_at);
