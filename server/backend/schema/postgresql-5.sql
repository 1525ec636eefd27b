-- The PostgreSQL store's schema, version 4 to 5.
-- The operator console: operators (a password hash and a sealed one-time-code secret each), their
-- sessions, the audit log of every console action, players' blocks, and the configuration's history.
CREATE TABLE operators (
    id BIGSERIAL PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    totp_secret TEXT NOT NULL,
    last_totp_step BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL
);
CREATE TABLE operator_sessions (
    hash TEXT PRIMARY KEY,
    operator_id BIGINT NOT NULL REFERENCES operators(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    last_used_at BIGINT NOT NULL
);
CREATE INDEX operator_sessions_operator ON operator_sessions(operator_id);
CREATE TABLE audit_log (
    id BIGSERIAL PRIMARY KEY,
    operator_name TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    action TEXT NOT NULL,
    target TEXT NOT NULL,
    detail TEXT NOT NULL
);
CREATE FUNCTION audit_log_final() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'audit lines are final';
END;
$$;
CREATE TRIGGER audit_log_no_change BEFORE UPDATE OR DELETE ON audit_log FOR EACH ROW EXECUTE FUNCTION audit_log_final();
CREATE TABLE player_blocks (
    user_id BIGINT PRIMARY KEY REFERENCES users(id),
    reason TEXT NOT NULL,
    operator_name TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE config_changes (
    id BIGSERIAL PRIMARY KEY,
    key TEXT NOT NULL,
    before_value TEXT NOT NULL,
    after_value TEXT NOT NULL,
    changed_by TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX withdrawals_status ON withdrawals(status, id);
CREATE INDEX reports_reported ON reports(reported_id, created_at);
