/*
 * Sets up what an import test needs under one temporary folder: the paths, a database open for
 * writing and the effects bundle. The fixture and the import work on the same data folder with the
 * same write key.
 */
#include "pdf/native/extract.hpp"
#include "support/pipeline_fixture.hpp"

#include <stdexcept>

#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/statement_values.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {
namespace {

// Throws with the store's own error text, so a failed open stops the test in the fixture's
// constructor.
store::Connection open_db(const store::DataFolder& folder) {
    auto db = store::schema::open_rw(folder.database, files::real_writer(), testing::write_key());
    if (!db) throw std::runtime_error(db.error());
    return std::move(db).value();
}

}  // namespace

import::Effects import_effects(const std::filesystem::path& root){
    return import::Effects{.data = store::data_folder(root),
                           .writer = files::real_writer(),
                           .opener = store::real_opener(),
                           .key = write_key(),
                           .now = kImportStamp,
                           .read_pdf = pdf::native::read_in_process,
                           .read_table = bankfiles::read_table_in_process};
}

// Members initialise in declaration order: dir comes first because folder and effects take its
// path, and db needs folder.
PipelineFixture::PipelineFixture()
    : folder(store::data_folder(dir.path())),
      effects(import_effects(dir.path())),
      db(open_db(folder)),
      registry(card_registry()) {}

std::filesystem::path PipelineFixture::inbox_file(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(folder.inbox);
    const auto path = folder.inbox / name;
    write_file(path, bytes);
    return path;
}

// Only builds the path; nothing is created or checked.
std::filesystem::path PipelineFixture::filed(const std::string& name) const {
    return folder.statements / kCardFolder / name;
}

}  // namespace korvelin::testing
