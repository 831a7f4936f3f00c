#pragma once
// The broker requests against the loopback fake: a client for it, and what it was asked.
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.hpp"
#include "base/secret_text.hpp"
#include "invest/api.hpp"
#include "support/fake_broker.hpp"
#include "support/must.hpp"

namespace korvelin::testing {

inline invest::api::ApiCall broker_call(const FakeBroker& broker) {
    return invest::api::ApiCall(SecretText(std::string("t.REQUESTS-token-0123456789")), broker.endpoint());
}

// The method paths asked, in order, without the contract's prefix.
inline std::vector<std::string> methods_asked(const FakeBroker& broker) {
    const std::string prefix = broker_path("");
    std::vector<std::string> methods;
    for (const HttpHit& hit : broker.hits())
        methods.push_back(hit.path.starts_with(prefix) ? hit.path.substr(prefix.size()) : hit.path);
    return methods;
}

inline std::vector<std::string> bodies_sent(const FakeBroker& broker) {
    std::vector<std::string> bodies;
    for (const HttpHit& hit : broker.hits()) bodies.push_back(hit.body);
    return bodies;
}

inline Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

}  // namespace korvelin::testing
