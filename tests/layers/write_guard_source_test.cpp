// A command reaches a writing connection only through its own-write guard
// (state::OwnWriteGuard::open_write, or the import's effects from the guard): nothing
// under app/commands or app/bank opens one of its own, so a writing command added there
// cannot skip the guard and make the page reload twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "layers/source_text.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::joined;
using testing::read_file;

const fs::path kSource = KORVELIN_SOURCE_DIR;

// What opens a writing connection or takes an import's effects without a guard: the
// context's functions by name (qualified or not, never as a guard's member), the opener's
// writer itself, and the header that makes an import's effects.
const std::regex kUnguarded(
    R"((^|[^.>\w])(context::)?(open_write|import_effects)\s*\(|\bopener\s*\.\s*write\b|"context/import_effects\.hpp")");

std::vector<std::string> unguarded_lines(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        const std::string text = read_file(entry.path());
        std::size_t line_start = 0;
        for (int line = 1; line_start <= text.size(); ++line) {
            std::size_t end = text.find('\n', line_start);
            if (end == std::string::npos) end = text.size();
            const std::string content = text.substr(line_start, end - line_start);
            if (std::regex_search(content, kUnguarded))
                found.push_back(fs::relative(entry.path(), kSource).string() + ":" + std::to_string(line) + ": " +
                                content);
            line_start = end + 1;
        }
    }
    return found;
}

TEST(WriteGuardSource, NoCommandOrBankFetchOpensAWritingConnectionOfItsOwn) {
    for (const char* folder : {"app/commands", "app/bank"}) {
        const std::vector<std::string> found = unguarded_lines(kSource / folder);
        EXPECT_TRUE(found.empty()) << "a writing connection opened without the own-write guard:\n" << joined(found);
    }
}

// The check is not blind: the guard itself and the start, which writes before any state
// exists, are found, and so is every way around the guard; a guard's own calls are not.
TEST(WriteGuardSource, TheCheckFindsWhatTheGuardAndTheStartOpen) {
    EXPECT_FALSE(unguarded_lines(kSource / "app/state").empty());
    const std::string start = read_file(kSource / "app/startup.cpp");
    EXPECT_TRUE(std::regex_search(start, kUnguarded));
    for (const std::string line : {"    KRV_TRY(store::Connection& db, write.open_write(app.context));",
                                   "    auto effects = write.import_effects(context);"})
        EXPECT_FALSE(std::regex_search(line, kUnguarded)) << line;
    for (const std::string line : {"    KRV_TRY(store::Connection db, context::open_write(app.context));",
                                   "    auto db = open_write(app.context);", "    app.context.opener.write(path, w);",
                                   "    import::save_to_inbox(context::import_effects(ctx), t, n, b, k);",
                                   "#include \"context/import_effects.hpp\""})
        EXPECT_TRUE(std::regex_search(line, kUnguarded)) << line;
}

}  // namespace
}  // namespace korvelin
