-- The PostgreSQL store's schema, version 1 to 2: players' ratings and records, the week's winnings, reports.
-- A row once a won or drawn game moved the player (the defaults come with the first one).
CREATE TABLE player_stats (
    user_id BIGINT PRIMARY KEY REFERENCES users(id),
    rating DOUBLE PRECISION NOT NULL,
    deviation DOUBLE PRECISION NOT NULL,
    volatility DOUBLE PRECISION NOT NULL,
    games BIGINT NOT NULL,
    wins BIGINT NOT NULL,
    losses BIGINT NOT NULL,
    draws BIGINT NOT NULL,
    streak BIGINT NOT NULL,
    longest_streak BIGINT NOT NULL,
    coins_won BIGINT NOT NULL,
    rated_at BIGINT NOT NULL
);
CREATE INDEX player_stats_rating ON player_stats(rating DESC, user_id);
-- What a settled game did to each player's rating, so a repeated finish answers the same.
CREATE TABLE game_ratings (
    game_id TEXT NOT NULL REFERENCES games(id),
    user_id BIGINT NOT NULL REFERENCES users(id),
    rating BIGINT NOT NULL,
    rating_change BIGINT NOT NULL,
    PRIMARY KEY (game_id, user_id)
);
-- Coins won per week (from Monday 00:00 UTC), for the week's board.
CREATE TABLE week_wins (
    week_start BIGINT NOT NULL,
    user_id BIGINT NOT NULL REFERENCES users(id),
    coins BIGINT NOT NULL,
    PRIMARY KEY (week_start, user_id)
);
CREATE INDEX week_wins_coins ON week_wins(week_start, coins DESC, user_id);
CREATE TABLE reports (
    id BIGSERIAL PRIMARY KEY,
    reporter_id BIGINT NOT NULL REFERENCES users(id),
    reported_id BIGINT NOT NULL REFERENCES users(id),
    room_id TEXT NOT NULL,
    reason TEXT NOT NULL,
    chat TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    resolved_at BIGINT,
    UNIQUE (reporter_id, reported_id, room_id)
);
CREATE INDEX reports_reporter ON reports(reporter_id, created_at);
CREATE INDEX reports_status ON reports(status, id);
