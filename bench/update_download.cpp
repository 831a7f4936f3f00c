// Two hostile update downloads at the program's own settings, against a loopback feed:
//  - an endless package under a prehashed signature, refused at 512 MiB: the peak memory
//    (VmHWM) of a fresh process that installs it, and the time;
//  - a package sent one byte a second: the time until it is given up (60 s window).
//   bench_update_download [endless|drip]   (both when not told)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/app.hpp"
#include "commands/update.hpp"
#include "shell/updater.hpp"
#include "state/app_state.hpp"
#include "support/fake_update_feed.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin {
namespace {

// The parent hands the child its settings through these four variables; the presence of this first
// one is also what makes main() act as the child.
constexpr const char* kFeedVar = "KORVELIN_BENCH_FEED";
constexpr const char* kCaVar = "KORVELIN_BENCH_CA";
constexpr const char* kKeyVar = "KORVELIN_BENCH_KEY";
constexpr const char* kTargetVar = "KORVELIN_BENCH_TARGET";

// The kernel keeps this high-water mark for the whole life of a process, so each measurement needs
// a new one. The number is in kB; stol skips the blanks before it and stops at the unit. Without
// such a line the answer is 0.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One installation with the program's settings; says its answer and its peak.
int child() {
    // Declared first so that it outlives the context, state and updater built on its path.
    testing::TempDir data;
    const context::Context context = testing::test_context(data.path());
    state::AppState state{context.data.database, context.opener};
    auto updater = std::make_shared<shell::Updater>();
    // install_in_child() sets all four variables, so the getenv calls find a value. The version is
    // below the 1.23.0 that the feeds offer, and the restart is a stub that reports success
    // without starting anything.
    updater->settings = shell::UpdaterSettings{
        .feed_url = std::getenv(kFeedVar),
        .public_key = std::getenv(kKeyVar),
        .running_version = "1.22.0",
        .extra_ca_file = std::getenv(kCaVar),
        .target = std::getenv(kTargetVar),
        .restart = [] { return Status(); },
    };
    const commands::App app{.context = context,
                            .state = state,
                            .emit = [](std::string_view, std::string_view) {},
                            .updater = updater};
    const Status installed = commands::update_install(app);
    // This is the format install_in_child() reads back: the answer on one line, then the peak. An
    // answer containing a line break would put text where the number is expected.
    std::printf("%s\n%ld\n", installed ? "installed" : installed.error().c_str(), peak_kb());
    // A refused installation is a result to report, so it also exits with 0; the parent takes any
    // other code as a broken run.
    return 0;
}

// The answer and the peak come from the child's output; the seconds are measured by the parent and
// include starting and ending the process.
struct Outcome {
    std::string answer;
    long peak_kb = 0;
    double seconds = 0;
};

Outcome install_in_child(const testing::FakeUpdateFeed& feed, const std::filesystem::path& target) {
    // Inherited values are dropped first, so each name appears once in the child's environment.
    std::vector<std::string> env = testing::environment_without({kFeedVar, kCaVar, kKeyVar, kTargetVar});
    env.push_back(std::string(kFeedVar) + "=" + feed.manifest_url());
    env.push_back(std::string(kCaVar) + "=" + feed.ca_file());
    env.push_back(std::string(kKeyVar) + "=" + feed.public_key());
    env.push_back(std::string(kTargetVar) + "=" + target.string());
    const auto start = std::chrono::steady_clock::now();
    // Runs this same binary without arguments; the variables alone send it into child().
    const testing::Finished done = testing::run_program("/proc/self/exe", env);
    Outcome outcome;
    outcome.seconds = seconds_since(start);
    const std::size_t line = done.standard_output.find('\n');
    // Without a line break there is no peak to parse, so that counts as a failure just like a bad
    // exit code, and the whole program stops.
    if (done.exit_code != 0 || line == std::string::npos) {
        std::fprintf(stderr, "child failed: %s\n", done.standard_error.c_str());
        std::exit(1);
    }
    outcome.answer = done.standard_output.substr(0, line);
    outcome.peak_kb = std::stol(done.standard_output.substr(line + 1));
    return outcome;
}

std::filesystem::path program_in(const testing::TempDir& dir) {
    const std::filesystem::path target = dir.path() / "bin" / "korvelin";
    std::filesystem::create_directories(target.parent_path());
    // The temporary stream closes at the end of this statement, so the old program is fully
    // written before the child starts.
    std::ofstream(target, std::ios::binary) << "#!/bin/sh\necho old\n";
    return target;
}

void endless() {
    // Declared before the feed that works in it, so the feed is destroyed first.
    testing::TempDir dir;
    testing::FakeUpdateFeed feed(dir.path());
    // With no length announced, the size can only be found out by counting what arrives. Counted
    // in bytes, the filler of 1 << 40 is 2,048 times the 512 MiB limit, so the feed cannot run dry
    // first.
    feed.offer("1.23.0", std::nullopt,
               {.bytes = "#!/bin/sh\necho new\n", .announce_length = false, .filler = 1ull << 40}, "ED");
    const Outcome outcome = install_in_child(feed, program_in(dir));
    std::printf("endless ED package, no length: %s\n  VmHWM %.1f MB, %.1f s\n", outcome.answer.c_str(),
                static_cast<double>(outcome.peak_kb) / 1024, outcome.seconds);
}

void drip() {
    testing::TempDir dir;
    testing::FakeUpdateFeed feed(dir.path());
    // Twenty minutes of bytes, one a second.
    feed.offer("1.23.0", std::nullopt, {.bytes = std::string(1200, 'x'), .piece = 1, .pace_ms = 1000});
    // The full package would take 1,200 seconds, twenty times the 60-second window, so a much
    // shorter time shows that the download was given up, not finished.
    const Outcome outcome = install_in_child(feed, program_in(dir));
    std::printf("package at one byte a second: %s\n  %.1f s, VmHWM %.1f MB\n", outcome.answer.c_str(),
                outcome.seconds, static_cast<double>(outcome.peak_kb) / 1024);
}

}  // namespace
}  // namespace korvelin

int main(int argc, char** argv) {
    using namespace korvelin;
    // Must come before the arguments are looked at: the child is started without any, and would
    // otherwise run both measurements itself and start further children.
    if (std::getenv(kFeedVar)) return child();
    const std::string which = argc > 1 ? argv[1] : "";
    // No argument selects both measurements; a word that matches neither runs nothing and still
    // exits with 0.
    if (which.empty() || which == "endless") endless();
    if (which.empty() || which == "drip") drip();
    return 0;
}
