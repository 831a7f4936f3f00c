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
#include "store/write_key.hpp"

namespace korvelin::store {

struct Opener {
    // The ways to open, each a seam a test may replace.
    //
    // schema::open, once: read-only, a missing file and a newer schema refused, a journal
    // a crash left hot refused as schema::met_hot_journal tells. Opened through `read`.
    std::function<Result<Connection>(const std::filesystem::path&)> read_once;
    // schema::open_rw: for writing, the folder and the file made through the writer; only
    // with a key (write_key.hpp).
    std::function<Result<Connection>(const std::filesystem::path&, const files::Writer&, const WriteKey&)> write;
    // What a crash left half-written undone: the existing database opened for writing by
    // a short writer with a key of its own (never created), read once, closed. Nothing to
    // do when there is no database. The only way to that roll-back.
    std::function<Status(const std::filesystem::path&)> recover;
    // schema::open_as_is, once: read-only, any schema, for a copy of the database; a hot
    // journal refused as read_once refuses it. Opened through `as_is`.
    std::function<Result<Connection>(const std::filesystem::path&)> as_is_once;

    // Read-only, as read_once opens; a journal a crash left hot is rolled back through
    // `recover` and the open tried again, once. A recover that fails is the answer.
    Result<Connection> read(const std::filesystem::path& database) const;
    // The same for as_is_once.
    Result<Connection> as_is(const std::filesystem::path& database) const;

    // Only the real openers (real_opener) or a copy of them with some put in their
    // place: none is made by default, so whoever opens the database is handed one.
    Opener() = delete;

private:
    struct Real {};
    explicit Opener(Real);
    friend Opener real_opener();
};

// The openers of the schema's functions themselves.
Opener real_opener();

}  // namespace korvelin::store
