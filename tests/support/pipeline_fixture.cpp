#include "support/pipeline_fixture.hpp"

#include <stdexcept>

#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/statement_values.hpp"

namespace korvelin::testing {
namespace {

store::Connection open_db() {
    auto db = store::schema::open_rw(store::db_path());
    if (!db) throw std::runtime_error(db.error());
    return std::move(db).value();
}

}  // namespace

PipelineFixture::PipelineFixture()
    : data("KORVELIN_DATA", dir.path().c_str()), db(open_db()), registry(card_registry()) {}

std::filesystem::path PipelineFixture::inbox_file(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(store::inbox_dir());
    const auto path = store::inbox_dir() / name;
    write_file(path, bytes);
    return path;
}

std::filesystem::path PipelineFixture::filed(const std::string& name) const {
    return store::statement_dir() / kCardFolder / name;
}

}  // namespace korvelin::testing
