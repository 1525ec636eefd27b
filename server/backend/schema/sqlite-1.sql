-- The SQLite store's schema, version 1. A released file is never edited: a change is a new file.
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    mobile TEXT UNIQUE,
    email TEXT NOT NULL DEFAULT '',
    google_sub TEXT UNIQUE,
    password_hash TEXT,
    image TEXT NOT NULL DEFAULT '',
    r_code TEXT NOT NULL UNIQUE,
    parent_id INTEGER REFERENCES users(id),
    coin INTEGER NOT NULL DEFAULT 0 CHECK (coin >= 0),
    deposit_coin INTEGER NOT NULL DEFAULT 0 CHECK (deposit_coin >= 0),
    device TEXT NOT NULL DEFAULT '',
    game_version TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
);
CREATE TABLE tokens (
    hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    device TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    revoked INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tokens_user ON tokens(user_id);
CREATE TABLE otps (
    id TEXT PRIMARY KEY,
    mobile TEXT NOT NULL,
    type TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    paytm TEXT NOT NULL DEFAULT '',
    data TEXT NOT NULL DEFAULT '',
    attempts INTEGER NOT NULL DEFAULT 0,
    used INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX otps_mobile ON otps(mobile, created_at);
CREATE TABLE ledger (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    account TEXT NOT NULL CHECK (account IN ('coin', 'deposit')),
    delta INTEGER NOT NULL CHECK (delta <> 0),
    kind TEXT NOT NULL,
    ref TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX ledger_user ON ledger(user_id);
-- Balances move only with a ledger entry: the entry's insert applies it, and a balance that would go
-- below zero fails the insert and with it the transaction.
CREATE TRIGGER ledger_apply AFTER INSERT ON ledger BEGIN
    UPDATE users SET
        coin = coin + CASE WHEN NEW.account = 'coin' THEN NEW.delta ELSE 0 END,
        deposit_coin = deposit_coin + CASE WHEN NEW.account = 'deposit' THEN NEW.delta ELSE 0 END
    WHERE id = NEW.user_id;
END;
CREATE TRIGGER ledger_no_update BEFORE UPDATE ON ledger BEGIN SELECT RAISE(ABORT, 'ledger entries are final'); END;
CREATE TRIGGER ledger_no_delete BEFORE DELETE ON ledger BEGIN SELECT RAISE(ABORT, 'ledger entries are final'); END;
CREATE TABLE orders (
    id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    coin INTEGER NOT NULL CHECK (coin > 0),
    status INTEGER NOT NULL DEFAULT 0,
    provider TEXT NOT NULL DEFAULT 'local',
    provider_ref TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    closed_at INTEGER
);
CREATE INDEX orders_user ON orders(user_id, created_at);
CREATE TABLE withdrawals (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    amount INTEGER NOT NULL CHECK (amount > 0),
    mobile TEXT NOT NULL,
    transfer_type INTEGER NOT NULL,
    status INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    settled_at INTEGER
);
CREATE INDEX withdrawals_user ON withdrawals(user_id, created_at);
CREATE TABLE video_rewards (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    amount INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX video_rewards_user ON video_rewards(user_id, created_at);
CREATE TABLE usage_log (
    id INTEGER PRIMARY KEY,
    device TEXT NOT NULL,
    action TEXT NOT NULL,
    game_version TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE games (
    id TEXT PRIMARY KEY,
    room_id TEXT NOT NULL,
    stake INTEGER NOT NULL CHECK (stake >= 0),
    status TEXT NOT NULL,
    winner_id INTEGER REFERENCES users(id),
    winning_amount INTEGER NOT NULL DEFAULT 0,
    commission INTEGER NOT NULL DEFAULT 0,
    started_at INTEGER NOT NULL,
    finished_at INTEGER
);
CREATE TABLE game_players (
    game_id TEXT NOT NULL REFERENCES games(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    seat INTEGER NOT NULL,
    name TEXT NOT NULL,
    from_deposit INTEGER NOT NULL,
    from_coin INTEGER NOT NULL,
    PRIMARY KEY (game_id, user_id)
);
CREATE INDEX game_players_user ON game_players(user_id);
