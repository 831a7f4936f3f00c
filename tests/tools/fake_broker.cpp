// A loopback HTTPS broker for the stand and the browser tests: fake-broker DIR serves the
// two-account world of the synchronisation tests (tests/support/broker_scenario.hpp)
// with a throw-away certificate written under DIR, prints {"site":…,"ca":…} as one line,
// and serves until its standard input closes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/broker_scenario.hpp"
#include "support/fake_broker.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake-broker DIR\n");
        return 2;
    }
    try {
        namespace fs = std::filesystem;
        const fs::path dir = argv[1];
        fs::create_directories(dir);
        const korvelin::testing::TlsFiles tls = korvelin::testing::make_test_certificate(dir, "fake-broker");
        korvelin::testing::FakeBroker broker(tls);
        korvelin::testing::script_two_accounts(broker);
        const nlohmann::json out = {{"site", broker.endpoint().base}, {"ca", tls.cert.string()}};
        std::cout << out.dump() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake-broker: %s\n", e.what());
        return 1;
    }
}
