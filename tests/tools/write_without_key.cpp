// Built only by the ctest entries WriteKeyRequired.* and WriteKeyTwinBuilds, never with the
// tests. Each way core opens a database for writing, asked as a command that skips the
// own-write guard would ask it: with a key of its own making. Each must fail to compile
// («is private within this context»). The twin asks every one of them with a key from the
// test-only library, and builds.
#include <filesystem>

#include "base/writer.hpp"
#include "import/pipeline.hpp"
#include "store/opener.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"

#if defined(KORVELIN_WITH_TEST_KEY)
#include "support/write_key.hpp"
#define KORVELIN_KEY ::korvelin::testing::write_key()
#define KORVELIN_ASKS_ALL 1
#else
#define KORVELIN_KEY ::korvelin::store::WriteKey()
#endif

namespace korvelin {

#if defined(KORVELIN_ASKS_ALL) || defined(KORVELIN_ASK_OPENER)
Result<store::Connection> through_the_opener(const store::Opener& opener, const std::filesystem::path& database) {
    return opener.write(database, files::real_writer(), KORVELIN_KEY);
}
#endif

#if defined(KORVELIN_ASKS_ALL) || defined(KORVELIN_ASK_SCHEMA)
Result<store::Connection> through_the_schema(const std::filesystem::path& database) {
    return store::schema::open_rw(database, files::real_writer(), KORVELIN_KEY);
}
#endif

#if defined(KORVELIN_ASKS_ALL) || defined(KORVELIN_ASK_CONNECTION)
Result<store::Connection> through_the_connection(const std::filesystem::path& database) {
    return store::Connection::open(database, store::OpenMode::existing, KORVELIN_KEY);
}
#endif

#if defined(KORVELIN_ASKS_ALL) || defined(KORVELIN_ASK_IMPORT)
import::Effects import_effects(const store::DataFolder& data, const pdf::ReadPdf& read) {
    return import::Effects{.data = data,
                           .writer = files::real_writer(),
                           .opener = store::real_opener(),
                           .key = KORVELIN_KEY,
                           .now = {},
                           .read_pdf = read,
                           .read_table = bankfiles::read_table_in_process};
}
#endif

}  // namespace korvelin
