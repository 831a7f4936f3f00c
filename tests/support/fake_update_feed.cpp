/*
 * Answers a test client with a manifest and a signed package over loopback HTTPS. The test thread
 * changes what is offered while the server calls answer() for each request, so both sides take one
 * mutex around the manifest, package and redirect state. One condition variable serves both
 * directions: it tells a waiting test that a package request came, and a held request that it may
 * go on.
 */
#include "support/fake_update_feed.hpp"

#include <nlohmann/json.hpp>

namespace korvelin::testing {

// ordered_json keeps the keys in the order they are set here. Absent notes are written as an
// explicit null, not left out.
std::string release_manifest(const std::string& version, const std::optional<std::string>& notes,
                             const std::string& url, const std::string& signature) {
    nlohmann::ordered_json manifest;
    manifest["version"] = version;
    manifest["notes"] = notes ? nlohmann::ordered_json(*notes) : nlohmann::ordered_json(nullptr);
    manifest["pub_date"] = "2026-12-01T10:00:00Z";
    // A braced list of pairs whose first items are strings becomes a JSON object, not an array of
    // arrays.
    manifest["platforms"]["linux-x86_64"] = {{"url", url}, {"signature", signature}};
    return manifest.dump();
}

FakeUpdateFeed::FakeUpdateFeed(const std::filesystem::path& dir) : key_(make_signing_key()) {
    TlsFiles tls = make_test_certificate(dir, "update-feed");
    ca_file_ = tls.cert.string();
    // The handler captures this; server_ is the last member, so it is destroyed before the state
    // the handler uses.
    server_ = std::make_unique<LoopbackServer>([this](const HttpHit& hit) { return answer(hit); }, tls);
}

std::string FakeUpdateFeed::manifest_url() const { return server_->base_url() + "/korvelin/latest.json"; }
std::string FakeUpdateFeed::package_url() const { return server_->base_url() + "/korvelin/korvelin-linux-x86_64"; }

std::string FakeUpdateFeed::url_of(const std::string& path) const { return server_->base_url() + path; }

void FakeUpdateFeed::redirect(const std::string& path, std::string location, int status) {
    std::lock_guard lock(mutex_);
    redirects_[path] = HttpReply::redirect(status, std::move(location));
}

void FakeUpdateFeed::offer(const std::string& version, const std::optional<std::string>& notes, FeedPackage package,
                           std::string_view algorithm) {
    // The signature is made before the package is moved away below. It covers only `bytes`, not
    // the filler sent after them.
    const std::string signature =
        signature_base64(sign_package(key_, package.bytes, release_comment(version), algorithm));
    set_manifest(release_manifest(version, notes, package_url(), signature));
    set_package(std::move(package));
}

void FakeUpdateFeed::set_manifest(std::string text, int status) {
    std::lock_guard lock(mutex_);
    manifest_ = std::move(text);
    manifest_status_ = status;
}

void FakeUpdateFeed::pad_manifest(std::uint64_t blanks, bool announce_length) {
    std::lock_guard lock(mutex_);
    manifest_blanks_ = blanks;
    manifest_announced_ = announce_length;
}

void FakeUpdateFeed::set_package(FeedPackage package) {
    std::lock_guard lock(mutex_);
    package_ = std::move(package);
}

void FakeUpdateFeed::hold_package() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeUpdateFeed::release_package() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

// The count never goes back to zero, so once one package request has come, later calls return at
// once.
void FakeUpdateFeed::wait_for_package_request() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return package_requests_ > 0; });
}

HttpReply FakeUpdateFeed::answer(const HttpHit& hit) {
    std::unique_lock lock(mutex_);
    // Redirects are looked up first, so one set on the manifest or package path hides that
    // document.
    if (auto redirect = redirects_.find(hit.path); redirect != redirects_.end()) {
        HttpReply reply = redirect->second;
        reply.body = "<a href=\"" + reply.location + "\">moved</a>";
        return reply;
    }
    if (hit.path == "/korvelin/latest.json") {
        HttpReply reply(manifest_status_, manifest_, "application/json");
        reply.filler = manifest_blanks_;
        reply.announce_length = manifest_announced_;
        return reply;
    }
    if (hit.path != "/korvelin/korvelin-linux-x86_64") return {404, "нет такого файла"};
    ++package_requests_;
    // Wakes the test before this request blocks; the wait then gives up the mutex so that
    // release_package() can take it.
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    // The package is read after the wait, so one set during the hold is the one sent.
    HttpReply reply(package_.status, package_.bytes, "application/octet-stream");
    reply.announce_length = package_.announce_length;
    reply.piece = package_.piece;
    reply.pace_ms = package_.pace_ms;
    reply.first_piece_at_once = package_.first_piece_at_once;
    reply.filler = package_.filler;
    reply.cut_after = package_.cut_after;
    return reply;
}

}  // namespace korvelin::testing
