-- The SQLite store's schema, version 4 to 5.
-- Moved on by whatever ends a user's tokens, in the same transaction: a process that remembers which user
-- a token belongs to trusts that only while the generation is the one it read then.
ALTER TABLE users ADD COLUMN token_generation INTEGER NOT NULL DEFAULT 0;
