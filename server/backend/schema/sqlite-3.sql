-- The SQLite store's schema, version 2 to 3: players' ratings and records, the week's winnings, reports.
-- A row once a won or drawn game moved the player (the defaults come with the first one).
CREATE TABLE player_stats (
    user_id INTEGER PRIMARY KEY REFERENCES users(id),
    rating REAL NOT NULL,
    deviation REAL NOT NULL,
    volatility REAL NOT NULL,
    games INTEGER NOT NULL,
    wins INTEGER NOT NULL,
    losses INTEGER NOT NULL,
    draws INTEGER NOT NULL,
    streak INTEGER NOT NULL,
    longest_streak INTEGER NOT NULL,
    coins_won INTEGER NOT NULL,
    rated_at INTEGER NOT NULL
);
CREATE INDEX player_stats_rating ON player_stats(rating DESC, user_id);
-- What a settled game did to each player's rating, so a repeated finish answers the same.
CREATE TABLE game_ratings (
    game_id TEXT NOT NULL REFERENCES games(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    rating INTEGER NOT NULL,
    rating_change INTEGER NOT NULL,
    PRIMARY KEY (game_id, user_id)
);
-- Coins won per week (from Monday 00:00 UTC), for the week's board.
CREATE TABLE week_wins (
    week_start INTEGER NOT NULL,
    user_id INTEGER NOT NULL REFERENCES users(id),
    coins INTEGER NOT NULL,
    PRIMARY KEY (week_start, user_id)
);
CREATE INDEX week_wins_coins ON week_wins(week_start, coins DESC, user_id);
CREATE TABLE reports (
    id INTEGER PRIMARY KEY,
    reporter_id INTEGER NOT NULL REFERENCES users(id),
    reported_id INTEGER NOT NULL REFERENCES users(id),
    room_id TEXT NOT NULL,
    reason TEXT NOT NULL,
    chat TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    resolved_at INTEGER,
    UNIQUE (reporter_id, reported_id, room_id)
);
CREATE INDEX reports_reporter ON reports(reporter_id, created_at);
CREATE INDEX reports_status ON reports(status, id);
