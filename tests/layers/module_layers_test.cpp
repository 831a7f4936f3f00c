// The modules form layers: each may include only the modules its row of the README's
// table names. The table is read from the README itself, so the page and the check
// cannot drift apart. Every include line is resolved as the compiler resolves it, so
// no spelling of a path slips past the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layers/source_text.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::joined;
using testing::read_file;

const fs::path kSource = KORVELIN_SOURCE_DIR;

// The folders the build names as include roots, in the compiler's order of search.
std::vector<std::string> include_roots() {
    std::vector<std::string> roots;
    std::istringstream list(KORVELIN_INCLUDE_ROOTS);
    for (std::string root; std::getline(list, root, ':');) roots.push_back(root);
    return roots;
}

using Layers = std::map<std::string, std::set<std::string>>;

// Rows of the form "| `module` | `a`, `b` |" between the two markers of the README.
Layers read_layers() {
    const std::string readme = read_file(kSource / "README.md");
    const auto begin = readme.find("<!-- module layers -->");
    const auto end = readme.find("<!-- end of module layers -->");
    Layers layers;
    if (begin == std::string::npos || end == std::string::npos) return layers;
    std::istringstream rows(readme.substr(begin, end - begin));
    const std::regex row(R"(^\|\s*`([a-z_/]+)`\s*\|([^|]*)\|)");
    const std::regex name("`([a-z_/]+)`");
    for (std::string line; std::getline(rows, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        std::set<std::string>& allowed = layers[m[1]];
        const std::string cell = m[2];
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), name); it != std::sregex_iterator(); ++it)
            allowed.insert((*it)[1]);
    }
    return layers;
}

bool is_source(const fs::path& path) { return path.extension() == ".cpp" || path.extension() == ".hpp"; }

// The module a file of the tree belongs to: core/<m>/… is `m`; app/<m>/… is `app/m`
// for every folder of app/; a file directly in app/ is the program's top, `app`. None
// for a file outside core/ and app/.
std::optional<std::string> module_of(const fs::path& root, const fs::path& file) {
    const fs::path relative = file.lexically_normal().lexically_relative(root);
    std::vector<std::string> parts;
    for (const auto& part : relative) parts.push_back(part.string());
    if (parts.size() < 2 || parts.front() == "..") return std::nullopt;
    if (parts[0] == "core") return parts.size() == 2 ? "core" : parts[1];
    if (parts[0] == "app") return parts.size() == 2 ? std::string("app") : "app/" + parts[1];
    return std::nullopt;
}

// The file an include names, found as the compiler finds it: a quoted name first beside
// the including file, then in each include root; an angle name in the roots only. None
// for a header of the system or a library.
std::optional<fs::path> resolve(const fs::path& root, const fs::path& including, char opening,
                                const std::string& name) {
    std::vector<fs::path> places;
    if (opening == '"') places.push_back(including.parent_path());
    for (const std::string& include_root : include_roots()) places.push_back(root / include_root);
    for (const fs::path& place : places) {
        const fs::path candidate = (place / name).lexically_normal();
        if (fs::is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

struct Edge {
    std::string file;
    int line;
    std::string from;
    std::string to;
};

// Every include of every source under core/ and app/ that reaches another module.
// Conditional sections count too: the table holds for every build.
std::vector<Edge> include_edges(const fs::path& root) {
    std::vector<Edge> edges;
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const char* top : {"core", "app"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path path = entry.path();
            if (!entry.is_regular_file() || !is_source(path)) continue;
            const std::optional<std::string> from = module_of(root, path);
            if (!from) continue;
            std::istringstream text(read_file(path));
            int number = 0;
            for (std::string line; std::getline(text, line);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const auto target = resolve(root, path, m[1].str()[0], m[2]);
                if (!target) continue;
                const std::optional<std::string> to = module_of(root, *target);
                if (to && *to != *from)
                    edges.push_back({fs::relative(path, root).string(), number, *from, *to});
            }
        }
    }
    return edges;
}

// One line per include the table does not allow: "file:line: why".
std::vector<std::string> layer_faults(const fs::path& root, const Layers& layers) {
    std::vector<std::string> faults;
    for (const Edge& e : include_edges(root)) {
        if (e.from == "app") continue;  // the program's top includes everything
        const std::string where = e.file + ":" + std::to_string(e.line) + ": ";
        const auto row = layers.find(e.from);
        if (row == layers.end())
            faults.push_back(where + "module " + e.from + " has no row in the table");
        else if (!row->second.contains(e.to))
            faults.push_back(where + e.from + " may not include " + e.to);
    }
    return faults;
}

TEST(ModuleLayers, EveryIncludeIsAllowedByTheTable) {
    const Layers layers = read_layers();
    ASSERT_FALSE(layers.empty()) << "README.md has no table of module layers";
    const std::vector<std::string> faults = layer_faults(kSource, layers);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// Each way an include could once pass unseen, planted in a tree of its own beside
// headers that really exist there, is caught with its file and line.
TEST(ModuleLayers, PlantedEscapesAreCaughtWithFileAndLine) {
    struct Planted {
        const char* what;
        std::map<std::string, std::string> files;  // path under the tree → text
        std::string fault;                          // the start of the expected line
    };
    const std::vector<Planted> cases = {
        {"a path relative to the including file",
         {{"core/ledger/book.cpp", "#include \"ledger/book.hpp\"\n#include \"../view/overview.hpp\"\n"},
          {"core/ledger/book.hpp", ""},
          {"core/view/overview.hpp", ""}},
         "core/ledger/book.cpp:2: ledger may not include view"},
        {"an angle include of a module",
         {{"core/ledger/book.cpp", "#include <tax/year.hpp>\n"}, {"core/tax/year.hpp", ""}},
         "core/ledger/book.cpp:1: ledger may not include tax"},
        {"a bare include of the program's top",
         {{"app/shell/bridge.cpp", "#include <string>\n\n#include \"config.hpp\"\n"}, {"app/config.hpp", ""}},
         "app/shell/bridge.cpp:3: app/shell may not include app"},
        {"a new folder of the app",
         {{"app/wizard/steps.cpp", "#include \"commands/app.hpp\"\n"}, {"app/commands/app.hpp", ""}},
         "app/wizard/steps.cpp:1: module app/wizard has no row in the table"},
        {"a cycle through two modules",
         {{"core/view/overview.hpp", "#include \"ledger/book.hpp\"\n"},
          {"core/ledger/book.hpp", "#pragma once\n#include \"view/overview.hpp\"\n"}},
         "core/ledger/book.hpp:2: ledger may not include view"},
        {"an include inside a conditional section",
         {{"core/base/money.cpp", "#if 0\n#include \"store/sqlite.hpp\"\n#endif\n"}, {"core/store/sqlite.hpp", ""}},
         "core/base/money.cpp:2: base may not include store"},
    };
    const Layers layers = read_layers();
    ASSERT_FALSE(layers.empty());
    for (const Planted& planted : cases) {
        testing::TempDir tree;
        for (const auto& [path, text] : planted.files) {
            const fs::path file = tree.path() / path;
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << text;
        }
        const std::vector<std::string> faults = layer_faults(tree.path(), layers);
        ASSERT_EQ(faults.size(), 1u) << planted.what << "\n" << joined(faults);
        EXPECT_EQ(faults[0].substr(0, planted.fault.size()), planted.fault) << planted.what;
    }
}

// The table itself is a set of layers: no module reaches back to one that reaches it,
// and every module it names has a row.
TEST(ModuleLayers, TheTableHasNoCycle) {
    const Layers layers = read_layers();
    ASSERT_FALSE(layers.empty());
    for (const auto& [module, allowed] : layers)
        for (const std::string& dep : allowed) EXPECT_TRUE(layers.contains(dep)) << module << " names " << dep;

    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& m) {
        if (state[m] == 2) return false;
        if (state[m] == 1) {
            for (const std::string& p : path) cycle += p + " -> ";
            cycle += m;
            return true;
        }
        state[m] = 1;
        path.push_back(m);
        if (const auto row = layers.find(m); row != layers.end())
            for (const std::string& dep : row->second)
                if (visit(dep)) return true;
        path.pop_back();
        state[m] = 2;
        return false;
    };
    for (const auto& [module, allowed] : layers)
        if (visit(module)) break;
    EXPECT_TRUE(cycle.empty()) << cycle;
}

// Every folder of core/ and app/ is a module with its row, so a new module enters the
// table when it lands.
TEST(ModuleLayers, EveryModuleFolderHasARow) {
    const Layers layers = read_layers();
    for (const auto& entry : fs::directory_iterator(kSource / "core")) {
        if (entry.is_directory()) {
            EXPECT_TRUE(layers.contains(entry.path().filename().string())) << entry.path();
        }
    }
    for (const auto& entry : fs::directory_iterator(kSource / "app")) {
        if (entry.is_directory()) {
            EXPECT_TRUE(layers.contains("app/" + entry.path().filename().string())) << entry.path();
        }
    }
}

}  // namespace
}  // namespace korvelin
