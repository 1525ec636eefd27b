# shellcheck shell=bash
# Helpers of the arena benchmarks (sourced by run.sh and cluster.sh).

# write_backend_files DIR: the backend's API key, the arena's internal secret and the backend's settings
# for a benchmark in DIR. One generator on one address registers every player: the sign-up limits are
# lifted, and one video reward funds a player for every game of the run.
write_backend_files() {
    local dir="$1"
    head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/api.key"
    head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/internal.secret"
    cat >"$dir/backend.json" <<JSON
{
  "password_hash": { "opslimit": 2, "memlimit_kib": 19456 },
  "otp": { "max_per_device_per_hour": 1000000000, "max_per_address_per_hour": 1000000000,
           "max_total_per_hour": 1000000000 },
  "rate": { "user_exist_per_device": 1000000000, "user_exist_per_address": 1000000000 },
  "wallet": { "video_reward_coins": 1000000 }
}
JSON
}
