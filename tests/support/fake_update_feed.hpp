#pragma once
// A loopback HTTPS release feed with its own certificate and signing key: the manifest at
// /korvelin/latest.json and the package it names. What it offers can change between
// requests; a package can be held back until the test lets it go, and any other path can
// redirect.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "support/loopback_server.hpp"
#include "support/release_signing.hpp"

namespace korvelin::testing {

// The manifest text for one release whose linux-x86_64 package is at `url`.
std::string release_manifest(const std::string& version, const std::optional<std::string>& notes,
                             const std::string& url, const std::string& signature);

struct FeedPackage {
    std::string bytes;
    int status = 200;
    bool announce_length = true;
    std::size_t piece = 64 * 1024;
    int pace_ms = 0;  // pause before each piece
    bool first_piece_at_once = false;  // the pause only between pieces: bursts
    // Bytes of white space sent after `bytes`, made as they go out: a package far larger
    // than the test holds (then `pace_ms` and `cut_after` are not used).
    std::uint64_t filler = 0;
    std::optional<std::size_t> cut_after = std::nullopt;  // the connection dropped after this many bytes
};

class FakeUpdateFeed {
public:
    // Writes the feed's certificate under `dir`.
    explicit FakeUpdateFeed(const std::filesystem::path& dir);

    std::string manifest_url() const;
    std::string package_url() const;
    // The feed's own address of `path`: "https://127.0.0.1:<port>" + path.
    std::string url_of(const std::string& path) const;
    const std::string& ca_file() const { return ca_file_; }
    const SigningKey& key() const { return key_; }
    std::string public_key() const { return public_key_base64(key_); }

    // Offers `version` with `package`, signed by the feed's key (in the form `algorithm`
    // names) with `version` in the trusted comment.
    void offer(const std::string& version, const std::optional<std::string>& notes, FeedPackage package,
               std::string_view algorithm = "ED");
    // The manifest as it is answered, with its status.
    void set_manifest(std::string text, int status = 200);
    // The manifest followed by `blanks` bytes of white space (still the same JSON), sent
    // with its length or in chunks without one.
    void pad_manifest(std::uint64_t blanks, bool announce_length);
    void set_package(FeedPackage package);
    // `path` answers `status` with Location `location` (none when empty).
    void redirect(const std::string& path, std::string location, int status = 302);

    // Package requests wait until released; `wait_for_package_request` returns once one
    // arrived.
    void hold_package();
    void release_package();
    void wait_for_package_request();

    std::vector<std::string> targets() const { return server_->targets(); }
    int port() const { return server_->port(); }

private:
    HttpReply answer(const HttpHit& hit);

    SigningKey key_;
    std::string ca_file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string manifest_;
    int manifest_status_ = 404;
    std::uint64_t manifest_blanks_ = 0;
    bool manifest_announced_ = true;
    FeedPackage package_;
    std::map<std::string, HttpReply> redirects_;
    bool held_ = false;
    int package_requests_ = 0;
    std::unique_ptr<LoopbackServer> server_;
};

}  // namespace korvelin::testing
