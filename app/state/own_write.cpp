#include "state/own_write.hpp"

#include <exception>

#include "context/import_effects.hpp"
#include "import/pipeline.hpp"
#include "store/schema.hpp"

namespace korvelin::state {

OwnWriteGuard::OwnWriteGuard(AppState& state) : state_(state) { state_.begin_own_write(); }

OwnWriteGuard::~OwnWriteGuard() {
    if (!end()) return;
    try {
        // A connection handed from outside may be gone by now (it is closed before the
        // guard that watched it); the guard's own is still open.
        state_.fail_own_write(start_, db_ ? alone_ : WrittenAlone{});
    } catch (const std::exception&) {
        // Only the notice can throw, once the book was dealt with: the page's next command
        // meets what it missed all the same.
    }
}

bool OwnWriteGuard::end() {
    if (ended_) return false;
    ended_ = true;
    return true;
}

Result<std::reference_wrapper<store::Connection>> OwnWriteGuard::open_write(const context::Context& context) {
    KRV_TRY(store::Connection db, context::open_write(context, key_));
    db_.emplace(std::move(db));
    KRV_CHECK(writes_on(*db_));
    return std::ref(*db_);
}

import::Effects OwnWriteGuard::import_effects(const context::Context& context) const {
    return context::import_effects(context, key_);
}

Status OwnWriteGuard::writes_on(store::Connection& db) {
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
    start_ = state_.own_write_start();
    return {};
}

void OwnWriteGuard::changed() {
    if (end()) state_.drop_book_after_own_write(alone_, true);
}

void OwnWriteGuard::changed_and_told() {
    if (end()) state_.drop_book_after_own_write(alone_, false);
}

void OwnWriteGuard::kept() {
    if (end()) state_.keep_book_after_own_write(start_, alone_);
}

std::optional<MarkedBuild> OwnWriteGuard::rates_changed() {
    if (!end()) return std::nullopt;
    return state_.drop_book_for_rates(start_, alone_);
}

void end_import(OwnWriteGuard& write, bool reached_store) {
    if (reached_store)
        write.changed();
    else
        write.kept();
}

}  // namespace korvelin::state
