-- The SQLite store's schema, version 4 to 5.
-- Moved on whenever one of the user's tokens ends (revoked or deleted), by the database itself in the
-- same transaction, whoever ends it: a process that remembers which user a token belongs to trusts that
-- only while the generation is the one it read then.
ALTER TABLE users ADD COLUMN token_generation INTEGER NOT NULL DEFAULT 0;
CREATE TRIGGER tokens_revoked AFTER UPDATE OF revoked ON tokens WHEN NEW.revoked <> OLD.revoked BEGIN
    UPDATE users SET token_generation = token_generation + 1 WHERE id = NEW.user_id;
END;
CREATE TRIGGER tokens_deleted AFTER DELETE ON tokens BEGIN
    UPDATE users SET token_generation = token_generation + 1 WHERE id = OLD.user_id;
END;
