// A loopback HTTPS release feed for the browser tests: fake-update-feed DIR VERSION [PACE_MS]
// offers VERSION, its package signed by a throw-away key (the signature naming VERSION, as
// a release's does) and sent in 64 KiB pieces PACE_MS apart. It writes DIR/update-key.pub
// and DIR/package (the bytes offered), prints {"feed":…,"key":…,"ca":…,"package":…} as
// one line, and serves until its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/fake_update_feed.hpp"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: fake-update-feed DIR VERSION [PACE_MS]\n");
        return 2;
    }
    try {
        namespace fs = std::filesystem;
        const fs::path dir = argv[1];
        fs::create_directories(dir);
        korvelin::testing::FakeUpdateFeed feed(dir);
        // A program of a megabyte, so a download takes a few steps.
        std::string package = "#!/bin/sh\necho 'Korvelin " + std::string(argv[2]) + "'\nexit 0\n";
        package.resize(1'000'000, '#');
        const int pace = argc == 4 ? std::atoi(argv[3]) : 0;
        feed.offer(argv[2], "- новая версия", {.bytes = package, .pace_ms = pace});
        std::ofstream(dir / "update-key.pub") << korvelin::testing::public_key_file(feed.key());
        std::ofstream(dir / "package", std::ios::binary) << package;
        nlohmann::json out = {{"feed", feed.manifest_url()},
                              {"key", (dir / "update-key.pub").string()},
                              {"ca", feed.ca_file()},
                              {"package", (dir / "package").string()}};
        std::cout << out.dump() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake-update-feed: %s\n", e.what());
        return 1;
    }
}
