// A call keeps only what its command takes: every command of the table, sent keys its
// arguments record does not declare (a file's bytes, a long text, at the top and inside
// each record it takes), reads the same record as without them, and reading the call
// grows the program by at most twice the call's line.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "commands/table.hpp"
#include "records/read_args.hpp"
#include "records/write.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// This process's resident memory and its peak since the last reset, in kilobytes.
long status_kb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

// The peak resident memory `work` added to what the process held before it, in bytes:
// the kernel's own peak, set back to the present first.
template <class Work>
long peak_growth(Work&& work) {
    // What the allocator keeps of memory freed before counts as resident: given back first.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kb("VmRSS");
    work();
    return (status_kb("VmHWM") - before) * 1024;
}

// A file's bytes as the page sends them: a JSON array of numbers.
json file_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919 % 256);
    return bytes;
}

// Keys no record declares, with values that would cost their size were they built.
void add_unread(json& object, const json& big_bytes, const std::string& big_text) {
    const std::string bytes_key = object.contains("data") ? "файл" : "data";
    object[bytes_key] = big_bytes;
    object["заметка"] = big_text;
    object["вложенное"] = {{"data", json::array({1, 2, 3})}, {"текст", "да"}};
}

// Every record value of the call gets them too: one level into each argument and into
// each element of an argument's list of records.
json with_unread(const json& base, const json& big_bytes, const std::string& big_text) {
    json call = base;
    add_unread(call, big_bytes, big_text);
    for (auto it = call.begin(); it != call.end(); ++it) {
        if (!base.contains(it.key())) continue;
        if (it.value().is_object()) add_unread(it.value(), json::array({7, 8}), "внутри");
        if (it.value().is_array())
            for (json& element : it.value())
                if (element.is_object()) add_unread(element, json::array({7, 8}), "внутри");
    }
    return call;
}

template <class... Rows, class Visit>
void each_row(std::tuple<Rows...>*, Visit&& visit) {
    (visit.template operator()<Rows>(), ...);
}

template <class Record>
std::string written(const Result<Record>& read) {
    if (!read) return "refused: " + read.error();
    std::string text = "{";
    bool first = true;
    records::write_fields(text, first, *read);
    return text + "}";
}

TEST(UnreadArguments, EveryCommandReadsTheSameRecordWithoutBuildingWhatItDoesNotTake) {
    const json big_bytes = file_bytes(std::size_t{1} << 20);
    const std::string big_text(std::size_t{1} << 20, 'z');
    int commands = 0;
    each_row(static_cast<commands::CommandRows*>(nullptr), [&]<class Row>() {
        using Args = typename Row::Args;
        // A command that takes no arguments reads nothing of its call.
        if constexpr (!std::is_same_v<Args, commands::wrap::NoArgs>) {
            ++commands;
            const std::string name(Row::name);
            std::string base_text = "{";
            bool first = true;
            records::write_fields(base_text, first, Args{});
            json base = json::parse(base_text + "}");
            // A record that takes a file's bytes or its preview's key, one of the two: the key.
            if constexpr (requires(const Args& a) { a.refusal(); }) base["file"] = "0f3a";
            const std::string line = with_unread(base, big_bytes, big_text).dump();
            const std::string without = written(records::read_args<Args>(name, base.dump()));
            std::string with;
            const long grown = peak_growth([&] { with = written(records::read_args<Args>(name, line)); });
            // What the record writes, it reads.
            EXPECT_FALSE(without.starts_with("refused")) << name << ": " << without;
            EXPECT_EQ(with, without) << name;
            EXPECT_LE(grown, 2 * static_cast<long>(line.size())) << name;
            std::printf("[ figure ] %-22s a line of %zu bytes read with %ld bytes more at the peak\n", name.c_str(),
                        line.size(), grown);
        }
    });
    EXPECT_GT(commands, 30);
}

// Through the router, as the window sends it: a deletion of a profile that is not there
// carrying a 10 MB file's bytes is answered as without them, and the call grows the
// program by at most twice its line.
TEST(UnreadArguments, AProfileDeletionCarryingAFileIsAnsweredAsWithoutIt) {
    testing::TempDir data;
    context::Context context = testing::test_context(data.path());
    state::AppState state{context.data.database, context.opener};
    commands::App app{.context = context, .state = state, .emit = {}};
    const json args = {{"name", "нет такой"}};
    const Result<std::string> without = testing::call_command(app, "file_profile_delete", args.dump());
    json carrying = args;
    carrying["data"] = file_bytes(std::size_t{10} << 20);
    carrying["заметка"] = std::string(std::size_t{1} << 20, 'z');
    const std::string line = carrying.dump();
    carrying = json();
    Result<std::string> with = fail("");
    const long grown = peak_growth([&] { with = testing::call_command(app, "file_profile_delete", line); });
    ASSERT_FALSE(without);
    ASSERT_FALSE(with);
    EXPECT_EQ(with.error(), without.error());
    EXPECT_LE(grown, 2 * static_cast<long>(line.size()));
    std::printf("[ figure ] a line of %zu bytes answered with %ld bytes more at the peak\n", line.size(), grown);
}

}  // namespace
}  // namespace korvelin
