-- The PostgreSQL store's schema, version 3 to 4.
-- Moved on whenever one of the user's tokens ends (revoked or deleted), by the database itself in the
-- same transaction, whoever ends it: a replica that remembers which user a token belongs to trusts that
-- only while the generation is the one it read then.
ALTER TABLE users ADD COLUMN token_generation BIGINT NOT NULL DEFAULT 0;
CREATE FUNCTION tokens_end() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        UPDATE users SET token_generation = token_generation + 1 WHERE id = OLD.user_id;
        RETURN OLD;
    END IF;
    IF NEW.revoked IS DISTINCT FROM OLD.revoked THEN
        UPDATE users SET token_generation = token_generation + 1 WHERE id = NEW.user_id;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER tokens_end AFTER UPDATE OF revoked OR DELETE ON tokens FOR EACH ROW EXECUTE FUNCTION tokens_end();
