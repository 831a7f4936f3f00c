/*
 * Answers broker API calls over loopback from replies that a test scripts beforehand. A request
 * first goes to the watcher, is then noted as arrived, and is matched against the scripts from the
 * most specific to the most general; the chosen reply may be held back before it goes out.
 * Operations and candles can instead be served from lists, filtered by the time window in the
 * request's JSON body. The state is shared between the test's calls and the server's handler under
 * one mutex, and two condition variables signal an arrived request and the shutdown.
 */
#include "support/fake_broker.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "base/moment.hpp"

namespace korvelin::testing {

std::string broker_path(std::string_view method) {
    return "/rest/tinkoff.public.invest.api.contract.v1." + std::string(method);
}

BrokerReply BrokerReply::redirect(int status, std::string location) {
    BrokerReply reply(status, "");
    reply.location = std::move(location);
    return reply;
}

namespace {

// A text member of a JSON request body, or empty.
std::string member_of(const std::string& body, const char* key) {
    // Parses without exceptions: a malformed body, a missing key and a value that isn't a string
    // all give "".
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains(key) || !parsed[key].is_string()) return "";
    return parsed[key].get<std::string>();
}

std::string account_of(const std::string& body) { return member_of(body, "accountId"); }

std::string instrument_of(const std::string& body) {
    std::string uid = member_of(body, "instrumentId");
    return uid.empty() ? member_of(body, "id") : uid;
}

// A missing member arrives here as JSON null and gives no moment, which the window filters take as
// an open side.
std::optional<Moment> moment_of(const nlohmann::json& text) {
    if (!text.is_string()) return std::nullopt;
    auto parsed = moment::parse(text.get<std::string>());
    if (!parsed) return std::nullopt;
    return *parsed;
}

struct ServedOperations {
    std::vector<nlohmann::json> items;
    std::size_t page_size = 1000;

    // The page the request asks for: its window, newest first, from the cursor on.
    BrokerReply page(const std::string& body) const {
        const auto request = nlohmann::json::parse(body, nullptr, false);
        if (!request.is_object()) return {400, R"({"code":3,"message":"bad request"})"};
        const auto from = moment_of(request.value("from", nlohmann::json()));
        const auto to = moment_of(request.value("to", nlohmann::json()));
        std::vector<std::pair<Moment, nlohmann::json>> within;
        for (const nlohmann::json& item : items) {
            const auto at = moment_of(item.value("date", nlohmann::json()));
            // Both bounds are inclusive, and a bound that is missing or unreadable leaves its side
            // open. An item without a readable date is dropped.
            if (at && (!from || *at >= *from) && (!to || *at <= *to)) within.emplace_back(*at, item);
        }
        // Stable, so operations of the same moment keep their given order and successive pages cut
        // the list at the same places.
        std::stable_sort(within.begin(), within.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::size_t start = 0;
        // The cursor is an offset into the filtered list, written as decimal text. It fits only
        // when the next request repeats the same window.
        if (request.contains("cursor") && request["cursor"].is_string())
            start = std::stoul(request["cursor"].get<std::string>());
        nlohmann::json out = {{"items", nlohmann::json::array()}, {"hasNext", false}};
        for (std::size_t i = start; i < within.size() && i < start + page_size; ++i) out["items"].push_back(within[i].second);
        // Five items with page_size 2 give cursors "2" and "4"; the page from 4 holds one item and
        // says hasNext false, since 4 + 2 is not below 5.
        if (start + page_size < within.size()) {
            out["hasNext"] = true;
            out["nextCursor"] = std::to_string(start + page_size);
        }
        return {200, out.dump()};
    }
};

// The candles of the request's window, in their order.
BrokerReply candles_within(const std::vector<nlohmann::json>& candles, const std::string& body) {
    const auto request = nlohmann::json::parse(body, nullptr, false);
    if (!request.is_object()) return {400, R"({"code":3,"message":"bad request"})"};
    const auto from = moment_of(request.value("from", nlohmann::json()));
    const auto to = moment_of(request.value("to", nlohmann::json()));
    nlohmann::json out = {{"candles", nlohmann::json::array()}};
    for (const nlohmann::json& candle : candles) {
        const auto at = moment_of(candle.value("time", nlohmann::json()));
        if (at && (!from || *at >= *from) && (!to || *at <= *to)) out["candles"].push_back(candle);
    }
    return {200, out.dump()};
}

}  // namespace

struct FakeBroker::State {
    std::mutex mutex;
    std::condition_variable stopping_changed;
    bool stopping = false;
    std::map<std::string, BrokerReply> replies;                                  // by path
    std::map<std::pair<std::string, std::string>, BrokerReply> replies_to_body;  // by path and body
    std::map<std::pair<std::string, std::string>, BrokerReply> replies_to_account;  // by path and account
    std::map<std::pair<std::string, std::string>, BrokerReply> replies_to_instrument;  // by path and uid
    std::map<std::string, ServedOperations> operations;  // by account
    std::optional<std::vector<nlohmann::json>> candles;
    std::map<std::string, std::function<BrokerReply(const std::string&)>> makers;  // by path
    std::function<void(const HttpHit&)> watch;
    std::condition_variable hit_came;
    std::set<std::string> paths_hit;

    // Call with the mutex held. The first match wins: exact body, account, instrument, maker,
    // served lists, then the general script. A maker runs under that mutex, so it must not call
    // the fake's own methods that lock it.
    BrokerReply scripted(const HttpHit& hit) {
        if (auto found = replies_to_body.find({hit.path, hit.body}); found != replies_to_body.end())
            return found->second;
        if (auto found = replies_to_account.find({hit.path, account_of(hit.body)}); found != replies_to_account.end())
            return found->second;
        if (auto found = replies_to_instrument.find({hit.path, instrument_of(hit.body)});
            found != replies_to_instrument.end())
            return found->second;
        if (auto found = makers.find(hit.path); found != makers.end()) return found->second(hit.body);
        if (hit.path == broker_path("OperationsService/GetOperationsByCursor"))
            if (auto found = operations.find(account_of(hit.body)); found != operations.end())
                return found->second.page(hit.body);
        if (candles && hit.path == broker_path("MarketDataService/GetCandles")) return candles_within(*candles, hit.body);
        if (auto found = replies.find(hit.path); found != replies.end()) return found->second;
        return {404, R"({"code":12,"message":"no such method"})"};
    }

    HttpReply answer(const HttpHit& hit) {
        // The watcher is copied and called without the lock, so it may script the fake itself.
        // Since the reply is chosen afterwards, such a script already applies to the request being
        // watched.
        std::function<void(const HttpHit&)> watching;
        {
            std::lock_guard lock(mutex);
            watching = watch;
        }
        if (watching) watching(hit);
        BrokerReply reply;
        {
            std::unique_lock lock(mutex);
            // Noted before the delay, so wait_for() can return while the reply is still being held
            // back.
            paths_hit.insert(hit.path);
            hit_came.notify_all();
            reply = scripted(hit);
            // Waiting releases the mutex, so other requests are answered meanwhile. The reply is
            // already a local copy, so scripts changed during the delay don't alter it. Shutdown
            // ends the wait early.
            stopping_changed.wait_for(lock, reply.delay, [this] { return stopping; });
        }
        HttpReply out(reply.status, reply.body, "application/json");
        out.location = reply.location;
        out.filler = reply.filler;
        out.announce_length = reply.announce_length;
        return out;
    }
};

FakeBroker::FakeBroker(std::optional<TlsFiles> tls) : state_(std::make_shared<State>()) {
    // The handler holds its own share of the state and not `this`, so the state lives as long as
    // the handler does.
    std::shared_ptr<State> state = state_;
    server_ = std::make_unique<LoopbackServer>([state](const HttpHit& hit) { return state->answer(hit); },
                                               std::move(tls));
}

FakeBroker::~FakeBroker() {
    {
        // The flag is set under the mutex so that a handler about to wait can't miss it. Waking
        // the delayed replies has to come before the server is reset, or they would sit out their
        // full delay.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->stopping_changed.notify_all();
    server_.reset();
}

void FakeBroker::script(std::string_view method, BrokerReply reply) {
    std::lock_guard lock(state_->mutex);
    state_->replies[broker_path(method)] = std::move(reply);
}

void FakeBroker::script(std::string_view method, std::string body, BrokerReply reply) {
    std::lock_guard lock(state_->mutex);
    state_->replies_to_body[{broker_path(method), std::move(body)}] = std::move(reply);
}

void FakeBroker::script_for_account(std::string_view method, std::string account, BrokerReply reply) {
    std::lock_guard lock(state_->mutex);
    state_->replies_to_account[{broker_path(method), std::move(account)}] = std::move(reply);
}

void FakeBroker::script_for_instrument(std::string_view method, std::string uid, BrokerReply reply) {
    std::lock_guard lock(state_->mutex);
    state_->replies_to_instrument[{broker_path(method), std::move(uid)}] = std::move(reply);
}

void FakeBroker::serve_operations(std::string account, std::vector<nlohmann::json> items, std::size_t page_size) {
    std::lock_guard lock(state_->mutex);
    // A page size of 0 is raised to 1; with 0 the next cursor would equal the current one and a
    // client would page forever.
    state_->operations[std::move(account)] = {std::move(items), std::max<std::size_t>(page_size, 1)};
}

void FakeBroker::answer_with(std::string_view method, std::function<BrokerReply(const std::string& body)> make) {
    std::lock_guard lock(state_->mutex);
    state_->makers[broker_path(method)] = std::move(make);
}

void FakeBroker::on_request(std::function<void(const HttpHit&)> watch) {
    std::lock_guard lock(state_->mutex);
    state_->watch = std::move(watch);
}

void FakeBroker::serve_candles(std::vector<nlohmann::json> candles) {
    std::lock_guard lock(state_->mutex);
    // An empty list counts as set: GetCandles then answers with no candles instead of falling
    // through to the general script or 404.
    state_->candles = std::move(candles);
}

bool FakeBroker::wait_for(std::string_view method, std::chrono::milliseconds guard) const {
    std::unique_lock lock(state_->mutex);
    // Paths stay in the set once hit, so a request that came before this call counts and the wait
    // returns at once.
    return state_->hit_came.wait_for(lock, guard, [&] { return state_->paths_hit.contains(broker_path(method)); });
}

invest::api::Endpoint FakeBroker::endpoint(std::string ca_file) const {
    invest::api::Endpoint endpoint;
    endpoint.base = server_->base_url();
    endpoint.ca_file = std::move(ca_file);
    return endpoint;
}

int FakeBroker::port() const { return server_->port(); }

std::vector<HttpHit> FakeBroker::hits() const { return server_->hits(); }

std::size_t FakeBroker::connections() const {
    // Requests on one kept-alive connection share the client's port, so distinct ports stand for
    // connections: three requests from ports 5001, 5001 and 5002 count as two.
    std::set<int> ports;
    for (const HttpHit& hit : server_->hits()) ports.insert(hit.client_port);
    return ports.size();
}

}  // namespace korvelin::testing
