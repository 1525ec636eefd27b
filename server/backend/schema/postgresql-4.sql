-- The PostgreSQL store's schema, version 3 to 4.
-- Moved on by whatever ends a user's tokens, in the same transaction: a replica that remembers which user
-- a token belongs to trusts that only while the generation is the one it read then.
ALTER TABLE users ADD COLUMN token_generation BIGINT NOT NULL DEFAULT 0;
