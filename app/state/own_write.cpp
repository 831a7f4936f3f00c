#include "state/own_write.hpp"

#include <exception>

#include "store/schema.hpp"

namespace korvelin::state {

OwnWriteGuard::OwnWriteGuard(AppState* state) : state_(state) {
    if (state_) state_->begin_own_write();
}

OwnWriteGuard::~OwnWriteGuard() {
    if (!end()) return;
    try {
        state_->fail_own_write(start_);
    } catch (const std::exception&) {
        // Only the notice can throw, once the book was dealt with: the page's next command
        // meets what it missed all the same.
    }
}

bool OwnWriteGuard::end() {
    if (!state_ || ended_) return false;
    ended_ = true;
    return true;
}

Status OwnWriteGuard::writes_on(store::Connection& db) {
    if (!state_) return {};
    // The writer's version first, then the book: a write of another between the two is
    // met by one or the other.
    KRV_TRY(const std::int64_t seen, store::schema::data_version(db));
    alone_ = [&db, seen] {
        try {
            Result<std::int64_t> now = store::schema::data_version(db);
            return now && *now == seen;
        } catch (const std::exception&) {
            return false;
        }
    };
    start_ = state_->own_write_start();
    return {};
}

void OwnWriteGuard::changed() {
    if (!end()) return;
    if (alone_)
        state_->drop_book_after_own_write([this] { return !alone_(); });
    else
        state_->drop_book_after_own_write([] { return false; });
}

void OwnWriteGuard::changed_and_told() {
    if (end()) state_->drop_book_after_own_write([] { return false; });
}

void OwnWriteGuard::kept() {
    if (end()) state_->keep_book_after_own_write(start_, alone_);
}

std::optional<MarkedBuild> OwnWriteGuard::rates_changed() {
    if (!end()) return std::nullopt;
    return state_->drop_book_for_rates(start_, alone_);
}

}  // namespace korvelin::state
