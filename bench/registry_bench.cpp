// A registry of 500 aliases (plain, "re:" and phone) built from its tree and used to
// name the party of 50,000 descriptions, the way the book resolves them.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "registry/registry.hpp"

namespace korvelin {
namespace {

// Builds a registry from a generated JSON tree and counts how many generated descriptions at least
// one alias matches. Aliases and descriptions draw on the same `word` and `phone_digits`
// generators, which is what makes some descriptions match; changing a generator or a count on one
// side only would alter the share of matches. One benchmark times the build alone, the other the
// build followed by resolving every description. The tree and the texts are prepared before the
// timed loops.
constexpr int kPlain = 300;
constexpr int kExpressions = 100;
constexpr int kPhones = 100;
constexpr int kDescriptions = 50'000;

const std::vector<std::string> kHeads = {"Вер", "Мир", "Зар", "Лад", "Сол", "Бор", "Кед", "Лин", "Рус", "Тай",
                                         "Нор", "Вол", "Гор", "Дар", "Ель", "Жар", "Ива", "Кам", "Лес", "Мор"};
const std::vector<std::string> kTails = {"ана", "ино", "ель", "ород", "уна", "екс", "ита", "ория", "ант", "ис",
                                         "ода", "ема", "ура", "ион", "ика"};

// The head changes at every step and the tail every 20: 27 gives head 7 and tail 1, "Линино". With
// 20 heads and 15 tails, words repeat only from 300 on, so the plain aliases are all distinct.
std::string word(int i) { return kHeads[i % kHeads.size()] + kTails[(i / kHeads.size()) % kTails.size()]; }
// Yields 11 digits: 1 gives "79100007919". The largest index in use, 99, still fits the nine-digit
// field.
std::string phone_digits(int i) { return ::fmt::format("79{:09d}", 100'000'000 + i * 7919); }

nlohmann::json make_tree() {
    using nlohmann::json;
    json parties = json::array();
    for (int i = 0; i < kPlain; ++i)
        parties.push_back({{"label", "Магазин " + std::to_string(i)}, {"aliases", {"ООО " + word(i)}}});
    // Doubled braces are literal to fmt, so index 0 gives `re:ИП\s+Линана\s+\d{2}\b`.
    for (int i = 0; i < kExpressions; ++i)
        parties.push_back({{"label", "ИП " + std::to_string(i)},
                           {"aliases", {::fmt::format(R"(re:ИП\s+{}\s+\d{{2}}\b)", word(i + 7))}}});
    for (int i = 0; i < kPhones; ++i)
        parties.push_back({{"label", "Человек " + std::to_string(i)}, {"aliases", {"phone:" + phone_digits(i)}}});
    return json{{"owner", {{"label", "Личный"}, {"aliases", json::array()}}}, {"parties", parties}};
}

// Four in ten name a shop, one in ten a sole trader, one in ten a phone; the rest
// name nobody and are tried against every alias.
std::vector<std::string> make_descriptions() {
    // A fixed seed gives the same descriptions on every run, so figures stay comparable.
    std::mt19937 rng(20240611);
    std::vector<std::string> out;
    out.reserve(kDescriptions);
    for (int i = 0; i < kDescriptions; ++i) {
        const int kind = static_cast<int>(rng() % 10);
        const int n = static_cast<int>(rng() % 300);
        // `n` stays below 300, so each shop word belongs to a plain alias. The text has "ооо"
        // where the alias has "ООО", so it is named only if matching ignores case.
        if (kind < 4)
            out.push_back(::fmt::format("Оплата товаров и услуг ооо {} г. Москва 220220******{:04d}", word(n), n));
        else if (kind == 4)
            out.push_back(::fmt::format("Оплата ИП  {} {:02d} по счёту", word(n % kExpressions + 7), n % 100));
        else if (kind == 5) {
            const std::string d = phone_digits(n % kPhones);
            // Splits the digits the way people write them: "79100007919" becomes "+7 (910)
            // 000-79-19", so the alias's digits no longer stand together in the text.
            out.push_back(::fmt::format("Перевод по номеру телефона +7 ({}) {}-{}-{}", d.substr(1, 3), d.substr(4, 3),
                                        d.substr(7, 2), d.substr(9, 2)));
        } else
            out.push_back(::fmt::format("Внутрибанковский перевод с договора {:010d} Зачисление кэшбэка", n * 31));
    }
    return out;
}

std::size_t resolve_all(const registry::Registry& reg, const std::vector<std::string>& descriptions) {
    std::size_t named = 0;
    for (const std::string& text : descriptions) {
        // The first matching alias ends the search, so a description counts once at most. One that
        // matches nothing costs a try of every pattern and dominates the work.
        for (const auto& alias : reg.aliases) {
            if (regex::is_match(*alias.pattern, text)) {
                ++named;
                break;
            }
        }
    }
    return named;
}

void BM_RegistryBuild500(benchmark::State& state) {
    const nlohmann::json tree = make_tree();
    for (auto _ : state) {
        auto reg = registry::Registry::from_value(tree);
        if (!reg) state.SkipWithError(reg.error().c_str());
        benchmark::DoNotOptimize(reg);
    }
}
BENCHMARK(BM_RegistryBuild500)->Unit(benchmark::kMillisecond);

void BM_RegistryBuildAndResolve50k(benchmark::State& state) {
    const nlohmann::json tree = make_tree();
    const std::vector<std::string> descriptions = make_descriptions();
    std::size_t named = 0;
    for (auto _ : state) {
        auto reg = registry::Registry::from_value(tree);
        // Leaves before `*reg` is dereferenced, since a failed build holds no registry to resolve
        // against.
        if (!reg) {
            state.SkipWithError(reg.error().c_str());
            break;
        }
        named = resolve_all(*reg, descriptions);
        benchmark::DoNotOptimize(named);
    }
    state.counters["named"] = static_cast<double>(named);
    state.counters["aliases"] = kPlain + kExpressions + kPhones;
}
BENCHMARK(BM_RegistryBuildAndResolve50k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
