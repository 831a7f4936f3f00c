#pragma once
// The book held by a reading command on a thread of its own, until let go.
#include <future>
#include <memory>
#include <thread>

#include "state/app_state.hpp"

namespace korvelin::testing {

class HeldBook {
public:
    // Returns once the book is held.
    explicit HeldBook(state::AppState& state) {
        auto inside = std::make_shared<std::promise<void>>();
        std::future<void> held = inside->get_future();
        holder_ = std::thread([&state, inside, released = released_] {
            (void)state.with_book([&](store::Connection&, const ledger::Book&) -> Result<int> {
                inside->set_value();
                released.wait();
                return 1;
            });
        });
        held.wait();
    }
    HeldBook(const HeldBook&) = delete;
    HeldBook& operator=(const HeldBook&) = delete;
    ~HeldBook() { let_go(); }

    void let_go() {
        if (!holder_.joinable()) return;
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::thread holder_;
};

}  // namespace korvelin::testing
