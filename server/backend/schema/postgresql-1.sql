-- The PostgreSQL store's schema, version 1. A released file is never edited: a change is a new file.
CREATE TABLE users (
    id BIGSERIAL PRIMARY KEY,
    name TEXT NOT NULL,
    mobile TEXT UNIQUE,
    email TEXT NOT NULL DEFAULT '',
    google_sub TEXT UNIQUE,
    password_hash TEXT,
    image TEXT NOT NULL DEFAULT '',
    r_code TEXT NOT NULL UNIQUE,
    parent_id BIGINT REFERENCES users(id),
    coin BIGINT NOT NULL DEFAULT 0 CHECK (coin >= 0),
    deposit_coin BIGINT NOT NULL DEFAULT 0 CHECK (deposit_coin >= 0),
    device TEXT NOT NULL DEFAULT '',
    game_version TEXT NOT NULL DEFAULT '',
    created_at BIGINT NOT NULL
);
CREATE TABLE tokens (
    hash TEXT PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id),
    device TEXT NOT NULL DEFAULT '',
    created_at BIGINT NOT NULL,
    last_used_at BIGINT NOT NULL,
    revoked BOOLEAN NOT NULL DEFAULT FALSE
);
CREATE INDEX tokens_user ON tokens(user_id, device);
CREATE TABLE otps (
    id TEXT PRIMARY KEY,
    mobile TEXT NOT NULL,
    type TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    paytm TEXT NOT NULL DEFAULT '',
    data TEXT NOT NULL DEFAULT '',
    attempts INTEGER NOT NULL DEFAULT 0,
    used BOOLEAN NOT NULL DEFAULT FALSE,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX otps_mobile ON otps(mobile, type);
CREATE INDEX otps_expiry ON otps(expires_at);
CREATE TABLE otp_sends (
    id BIGSERIAL PRIMARY KEY,
    mobile TEXT NOT NULL,
    device TEXT NOT NULL,
    address TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX otp_sends_time ON otp_sends(created_at);
CREATE INDEX otp_sends_mobile ON otp_sends(mobile, created_at);
CREATE INDEX otp_sends_device ON otp_sends(device, created_at);
CREATE INDEX otp_sends_address ON otp_sends(address, created_at);
CREATE TABLE ledger (
    id BIGSERIAL PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id),
    account TEXT NOT NULL CHECK (account IN ('coin', 'deposit')),
    delta BIGINT NOT NULL CHECK (delta <> 0),
    kind TEXT NOT NULL,
    ref TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX ledger_user ON ledger(user_id);
-- Balances move only with a ledger entry: the entry's insert applies it, and a balance that would go
-- below zero fails the insert (the CHECK on users) and with it the transaction.
CREATE FUNCTION ledger_apply() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE users SET
        coin = coin + CASE WHEN NEW.account = 'coin' THEN NEW.delta ELSE 0 END,
        deposit_coin = deposit_coin + CASE WHEN NEW.account = 'deposit' THEN NEW.delta ELSE 0 END
    WHERE id = NEW.user_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ledger entry for an unknown user %', NEW.user_id;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER ledger_apply AFTER INSERT ON ledger FOR EACH ROW EXECUTE FUNCTION ledger_apply();
CREATE FUNCTION ledger_final() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'ledger entries are final';
END $$;
CREATE TRIGGER ledger_no_change BEFORE UPDATE OR DELETE ON ledger FOR EACH ROW EXECUTE FUNCTION ledger_final();
CREATE TRIGGER ledger_no_truncate BEFORE TRUNCATE ON ledger FOR EACH STATEMENT EXECUTE FUNCTION ledger_final();
-- A balance changes only from inside ledger_apply (a trigger's own statement), and an account starts
-- at zero: so the sum of the entries is the sum of the balances.
CREATE FUNCTION balances_follow_ledger() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        IF NEW.coin <> 0 OR NEW.deposit_coin <> 0 THEN
            RAISE EXCEPTION 'an account starts with no coins';
        END IF;
    ELSIF (NEW.coin <> OLD.coin OR NEW.deposit_coin <> OLD.deposit_coin) AND pg_trigger_depth() < 2 THEN
        RAISE EXCEPTION 'balances change only with a ledger entry';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER balances_follow_ledger BEFORE INSERT OR UPDATE ON users FOR EACH ROW
    EXECUTE FUNCTION balances_follow_ledger();
CREATE TABLE orders (
    id TEXT PRIMARY KEY,
    seq BIGSERIAL,
    user_id BIGINT NOT NULL REFERENCES users(id),
    coin BIGINT NOT NULL CHECK (coin > 0),
    status INTEGER NOT NULL DEFAULT 0,
    provider TEXT NOT NULL DEFAULT 'local',
    provider_ref TEXT NOT NULL DEFAULT '',
    closed_by TEXT NOT NULL DEFAULT '',
    created_at BIGINT NOT NULL,
    closed_at BIGINT
);
CREATE INDEX orders_user ON orders(user_id, created_at);
CREATE TABLE withdrawals (
    id BIGSERIAL PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id),
    amount BIGINT NOT NULL CHECK (amount > 0),
    mobile TEXT NOT NULL,
    transfer_type INTEGER NOT NULL,
    status INTEGER NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    settled_at BIGINT
);
CREATE INDEX withdrawals_user ON withdrawals(user_id, created_at);
CREATE TABLE video_rewards (
    id BIGSERIAL PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id),
    amount BIGINT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX video_rewards_user ON video_rewards(user_id, created_at);
CREATE TABLE usage_log (
    id BIGSERIAL PRIMARY KEY,
    device TEXT NOT NULL,
    action TEXT NOT NULL,
    game_version TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE games (
    id TEXT PRIMARY KEY,
    seq BIGSERIAL,
    room_id TEXT NOT NULL,
    stake BIGINT NOT NULL CHECK (stake >= 0),
    status TEXT NOT NULL,
    winner_id BIGINT REFERENCES users(id),
    winning_amount BIGINT NOT NULL DEFAULT 0,
    commission BIGINT NOT NULL DEFAULT 0,
    started_at BIGINT NOT NULL,
    finished_at BIGINT
);
CREATE INDEX games_running ON games(started_at) WHERE status = 'running';
CREATE TABLE game_players (
    game_id TEXT NOT NULL REFERENCES games(id),
    user_id BIGINT NOT NULL REFERENCES users(id),
    seat INTEGER NOT NULL,
    name TEXT NOT NULL,
    from_deposit BIGINT NOT NULL,
    from_coin BIGINT NOT NULL,
    PRIMARY KEY (game_id, user_id)
);
CREATE INDEX game_players_user ON game_players(user_id);
-- What every replica shares: failed logins, request counts, leases, the live configuration and the
-- fingerprints of the secrets the replicas must have alike.
CREATE TABLE login_numbers (
    key TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    last BIGINT NOT NULL,
    next_at BIGINT NOT NULL
);
CREATE INDEX login_numbers_last ON login_numbers(last);
CREATE TABLE login_wide (
    key TEXT NOT NULL,
    at BIGINT NOT NULL
);
CREATE INDEX login_wide_key ON login_wide(key, at);
CREATE INDEX login_wide_at ON login_wide(at);
CREATE TABLE request_counts (
    key TEXT PRIMARY KEY,
    window_start BIGINT NOT NULL,
    n BIGINT NOT NULL
);
CREATE INDEX request_counts_window ON request_counts(window_start);
CREATE TABLE leases (
    name TEXT PRIMARY KEY,
    holder TEXT NOT NULL,
    until BIGINT NOT NULL
);
CREATE TABLE config_overrides (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    revision BIGINT NOT NULL,
    body TEXT NOT NULL
);
CREATE TABLE shared_secrets (
    name TEXT PRIMARY KEY,
    fingerprint TEXT NOT NULL
);
