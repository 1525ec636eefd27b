-- The SQLite store's schema, version 5 to 6.
-- The operator console: operators (a password hash and a sealed one-time-code secret each), their
-- sessions, the audit log of every console action, players' blocks, and the configuration's history.
CREATE TABLE operators (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    totp_secret TEXT NOT NULL,
    last_totp_step INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE operator_sessions (
    hash TEXT PRIMARY KEY,
    operator_id INTEGER NOT NULL REFERENCES operators(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL
);
CREATE INDEX operator_sessions_operator ON operator_sessions(operator_id);
CREATE TABLE audit_log (
    id INTEGER PRIMARY KEY,
    operator_name TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    action TEXT NOT NULL,
    target TEXT NOT NULL,
    detail TEXT NOT NULL
);
CREATE TRIGGER audit_log_no_update BEFORE UPDATE ON audit_log BEGIN SELECT RAISE(ABORT, 'audit lines are final'); END;
CREATE TRIGGER audit_log_no_delete BEFORE DELETE ON audit_log BEGIN SELECT RAISE(ABORT, 'audit lines are final'); END;
CREATE TABLE player_blocks (
    user_id INTEGER PRIMARY KEY REFERENCES users(id),
    reason TEXT NOT NULL,
    operator_name TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE config_changes (
    id INTEGER PRIMARY KEY,
    key TEXT NOT NULL,
    before_value TEXT NOT NULL,
    after_value TEXT NOT NULL,
    changed_by TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX withdrawals_status ON withdrawals(status, id);
CREATE INDEX games_running ON games(status, started_at);
CREATE INDEX reports_reported ON reports(reported_id, created_at);
