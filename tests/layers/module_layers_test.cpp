// The modules form layers: each may include only the modules its row of the README's
// table names. The table is read from the README itself, so the page and the check
// cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korvelin {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KORVELIN_SOURCE_DIR;

// Folders of app/ that are modules of their own; anything else under app/ is the
// program's top, which may include everything.
const std::set<std::string> kAppModules = {"commands", "shell", "state", "bank"};

using Layers = std::map<std::string, std::set<std::string>>;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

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

// The module a file belongs to: core/<m>/… is `m`, app/<m>/… is `app/m`, the rest of
// app/ is `app`.
std::string module_of(const fs::path& relative) {
    auto part = relative.begin();
    const std::string root = part->string();
    ++part;
    const std::string first = part->string();
    ++part;
    if (root == "core") return first;
    if (part != relative.end() && kAppModules.contains(first)) return "app/" + first;
    return "app";
}

// The module an include names: a folder of core/, or one of app/.
std::string included_module(const std::string& folder) {
    if (kAppModules.contains(folder)) return "app/" + folder;
    return folder;
}

struct Edge {
    std::string file;
    int line;
    std::string from;
    std::string to;
};

std::vector<Edge> include_edges() {
    std::vector<Edge> edges;
    const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/)");
    for (const char* root : {"core", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / root)) {
            const fs::path path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
            const fs::path relative = fs::relative(path, kSource);
            const std::string from = module_of(relative);
            std::istringstream text(read_file(path));
            int number = 0;
            for (std::string line; std::getline(text, line);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const std::string to = included_module(m[1]);
                if (to != from) edges.push_back({relative.string(), number, from, to});
            }
        }
    }
    return edges;
}

TEST(ModuleLayers, EveryIncludeIsAllowedByTheTable) {
    const Layers layers = read_layers();
    ASSERT_FALSE(layers.empty()) << "README.md has no table of module layers";
    std::vector<std::string> wrong;
    for (const Edge& e : include_edges()) {
        if (e.from == "app") continue;  // the program's top includes everything
        const auto row = layers.find(e.from);
        if (row == layers.end()) {
            wrong.push_back(e.file + ":" + std::to_string(e.line) + ": module " + e.from + " has no row in the table");
        } else if (!row->second.contains(e.to)) {
            wrong.push_back(e.file + ":" + std::to_string(e.line) + ": " + e.from + " may not include " + e.to);
        }
    }
    std::string report;
    for (const std::string& w : wrong) report += w + "\n";
    EXPECT_TRUE(wrong.empty()) << report;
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

// Every module folder that exists has its row, so a new module enters the table when
// it lands.
TEST(ModuleLayers, EveryModuleFolderHasARow) {
    const Layers layers = read_layers();
    for (const auto& entry : fs::directory_iterator(kSource / "core")) {
        if (entry.is_directory()) {
            EXPECT_TRUE(layers.contains(entry.path().filename().string())) << entry.path();
        }
    }
    for (const std::string& m : kAppModules) {
        if (fs::is_directory(kSource / "app" / m)) {
            EXPECT_TRUE(layers.contains("app/" + m)) << m;
        }
    }
}

}  // namespace
}  // namespace korvelin
