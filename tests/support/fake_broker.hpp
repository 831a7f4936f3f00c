#pragma once
// A loopback stand-in for the broker's REST API: each method path answers what the
// test scripted (status, body, a delay), and every request is logged with its
// headers, body and the client's port, so a test sees which connection carried it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invest/api.hpp"
#include "support/loopback_server.hpp"

namespace korvelin::testing {

struct BrokerReply {
    BrokerReply() = default;
    BrokerReply(int status_, std::string body_, std::chrono::milliseconds delay_ = {})
        : status(status_), body(std::move(body_)), delay(delay_) {}
    static BrokerReply redirect(int status, std::string location);

    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};  // before answering; cut short when the fake stops
    std::string location;                // sent as Location when not empty
    std::uint64_t filler = 0;            // bytes of white space after `body`, made as they go out
    bool announce_length = true;         // false: chunked, without a length
};

// "/rest/tinkoff.public.invest.api.contract.v1.{method}".
std::string broker_path(std::string_view method);

class FakeBroker {
public:
    // Plain HTTP, or HTTPS with `tls`. A method without a script answers 404.
    explicit FakeBroker(std::optional<TlsFiles> tls = std::nullopt);
    ~FakeBroker();
    FakeBroker(const FakeBroker&) = delete;
    FakeBroker& operator=(const FakeBroker&) = delete;

    // How `method` ("OperationsService/GetPortfolio") answers from now on.
    void script(std::string_view method, BrokerReply reply);
    // How `method` answers a request whose body is exactly `body`, ahead of the
    // method's general script: one reply per page, window or event type.
    void script(std::string_view method, std::string body, BrokerReply reply);
    // How `method` answers a request whose "accountId" is `account`, after the scripts
    // by body and ahead of the method's general one: what holds for any window asked.
    void script_for_account(std::string_view method, std::string account, BrokerReply reply);
    // How `method` answers a request for the instrument `uid` (its "instrumentId", or
    // "id" when asked by uid), after the scripts by account.
    void script_for_instrument(std::string_view method, std::string uid, BrokerReply reply);
    // The operations of `account` as the broker serves them, after every script of
    // GetOperationsByCursor: only those dated within the request's window, newest first,
    // `page_size` a page with a cursor to the next.
    void serve_operations(std::string account, std::vector<nlohmann::json> items, std::size_t page_size = 1000);
    // How `method` answers from now on, made for each request from its body, after the
    // scripts by body, account and instrument: a server whose answers change as it is asked.
    void answer_with(std::string_view method, std::function<BrokerReply(const std::string& body)> make);
    // Day closes as the broker serves them to GetCandles, after every script of it: of
    // any instrument asked, those whose "time" lies within the request's window.
    void serve_candles(std::vector<nlohmann::json> candles);
    // Called on the fake's thread with each request before it is answered.
    void on_request(std::function<void(const HttpHit&)> watch);
    // Waits until a request for `method` has come (true), or `guard` has passed.
    bool wait_for(std::string_view method, std::chrono::milliseconds guard) const;
    // The fake's address with `ca_file` trusted and the usual limits.
    invest::api::Endpoint endpoint(std::string ca_file = {}) const;
    int port() const;

    std::vector<HttpHit> hits() const;
    // How many connections the requests so far came on.
    std::size_t connections() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<LoopbackServer> server_;
};

}  // namespace korvelin::testing
