#pragma once
// Opening the database as one record: the real openers unless a test puts its own in
// their place (to make an opening fail, say). Whoever opens the database takes the opener
// it is handed, never the functions themselves.
#include <filesystem>
#include <functional>

#include "base/result.hpp"
#include "base/writer.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store {

struct Opener {
    // schema::open: read-only, a missing file and a newer schema refused.
    std::function<Result<Connection>(const std::filesystem::path&)> read;
    // schema::open_rw: for writing, the folder and the file made through the writer.
    std::function<Result<Connection>(const std::filesystem::path&, const files::Writer&)> write;
    // schema::roll_back_hot_journal: what a crash left half-written undone, before anything reads.
    std::function<Status(const std::filesystem::path&)> recover;
    // schema::open_as_is: read-only, any schema, for a copy of the database.
    std::function<Result<Connection>(const std::filesystem::path&)> as_is;

    // Only the real openers (real_opener) or a copy of them with some put in their
    // place: none is made by default, so whoever opens the database is handed one.
    Opener() = delete;

private:
    struct Real {};
    explicit Opener(Real)
        : read(schema::open), write(schema::open_rw), recover(schema::roll_back_hot_journal), as_is(schema::open_as_is) {}
    friend Opener real_opener();
};

// The openers of the schema's functions themselves.
inline Opener real_opener() { return Opener(Opener::Real{}); }

}  // namespace korvelin::store
