#include "support/fake_broker.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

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

std::string account_of(const std::string& body) {
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("accountId") || !parsed["accountId"].is_string()) return "";
    return parsed["accountId"].get<std::string>();
}

}  // namespace

struct FakeBroker::State {
    std::mutex mutex;
    std::condition_variable stopping_changed;
    bool stopping = false;
    std::map<std::string, BrokerReply> replies;                                  // by path
    std::map<std::pair<std::string, std::string>, BrokerReply> replies_to_body;  // by path and body
    std::map<std::pair<std::string, std::string>, BrokerReply> replies_to_account;  // by path and account

    HttpReply answer(const HttpHit& hit) {
        BrokerReply reply{404, R"({"code":12,"message":"no such method"})"};
        {
            std::unique_lock lock(mutex);
            if (auto found = replies_to_body.find({hit.path, hit.body}); found != replies_to_body.end())
                reply = found->second;
            else if (auto by_account = replies_to_account.find({hit.path, account_of(hit.body)});
                     by_account != replies_to_account.end())
                reply = by_account->second;
            else if (auto general = replies.find(hit.path); general != replies.end())
                reply = general->second;
            stopping_changed.wait_for(lock, reply.delay, [this] { return stopping; });
        }
        HttpReply out(reply.status, reply.body, "application/json");
        out.location = reply.location;
        return out;
    }
};

FakeBroker::FakeBroker(std::optional<TlsFiles> tls) : state_(std::make_shared<State>()) {
    std::shared_ptr<State> state = state_;
    server_ = std::make_unique<LoopbackServer>([state](const HttpHit& hit) { return state->answer(hit); },
                                               std::move(tls));
}

FakeBroker::~FakeBroker() {
    {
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

invest::api::Endpoint FakeBroker::endpoint(std::string ca_file) const {
    invest::api::Endpoint endpoint;
    endpoint.base = server_->base_url();
    endpoint.ca_file = std::move(ca_file);
    return endpoint;
}

int FakeBroker::port() const { return server_->port(); }

std::vector<HttpHit> FakeBroker::hits() const { return server_->hits(); }

std::size_t FakeBroker::connections() const {
    std::set<int> ports;
    for (const HttpHit& hit : server_->hits()) ports.insert(hit.client_port);
    return ports.size();
}

}  // namespace korvelin::testing
