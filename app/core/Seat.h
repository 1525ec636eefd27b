#pragma once
// One seat of a match: a player record shared with the turn, compared by identity. The record is
// read only through a seat; the steps that make or change a seat's record (MatchWriter, the
// account's refresh reader) reach it as friends, so a screen holding the match state cannot change
// a player behind it.
#include <cstddef>
#include <memory>
#include <utility>

#include "core/UserController.h"

namespace talvine::core {

class Seat {
public:
    Seat() = default; // no record: no one's turn
    const UserController* operator->() const { return record_.get(); }
    const UserController& operator*() const { return *record_; }
    explicit operator bool() const { return record_ != nullptr; }
    bool operator==(const Seat& other) const { return record_ == other.record_; }
    bool operator==(std::nullptr_t) const { return record_ == nullptr; }

private:
    friend class GameManager;    // makes the two seats' first records
    friend class MatchWriter;    // the match's steps
    friend class AccountService; // fills and empties the user's record
    explicit Seat(std::shared_ptr<UserController> record) : record_(std::move(record)) {}
    UserController& record() const { return *record_; }

    std::shared_ptr<UserController> record_;
};

} // namespace talvine::core
