// Built only by the ctest entries WriteKeyRequired.*, WriteKeyKept.* and WriteKeyTwinBuilds,
// never with the tests. Each way core opens a database for writing, asked as a command that
// skips the own-write guard would ask it: with a key of its own making. Each must fail to
// compile («is private within this context»). So must a key kept past its guard: copied
// out of an import's effects into a static, or made of bytes. The twin asks every one of
// them with a key from the test-only library, and hands an import's key on by reference,
// and builds.
#include <bit>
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

#if defined(KORVELIN_ASKS_ALL)
// The key of an import's effects handed on, by reference, as every import hands it on.
Result<store::Connection> hand_the_key_on(const import::Effects& effects) {
    return effects.opener.write(effects.data.database, effects.writer, effects.key);
}
#endif

#if defined(KORVELIN_KEEP_IN_STATIC)
// The key of an import's effects kept for a write after the guard has gone.
Result<store::Connection> keep_the_key(const import::Effects& effects) {
    static const store::WriteKey kept = effects.key;
    return effects.opener.write(effects.data.database, effects.writer, kept);
}
#endif

#if defined(KORVELIN_KEEP_FROM_BYTES)
// A key made of a byte, as a copy of one would be.
Result<store::Connection> key_from_bytes(const import::Effects& effects) {
    static const store::WriteKey made = std::bit_cast<store::WriteKey>(char{});
    return effects.opener.write(effects.data.database, effects.writer, made);
}
#endif

}  // namespace korvelin
