/*
 * Keeps one libcurl handle, its header list and the places of the secrets together for a series of
 * requests. A session is opened first, then given its headers, then used for requests; every
 * request sends the whole list. Bodies and error texts pass through `hidden`, which masks one
 * secret after another. A default-made or moved-from session has no state: adding a header or
 * performing fails there, while the text helpers find nothing to hide.
 */
#include "net/session.hpp"

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/secret_text.hpp"
#include "net/easy.hpp"

namespace korvelin::net {

// Owns the handle and the list. `secrets` points into the list's own strings, so the views are
// good only as long as the nodes are neither freed nor rewritten.
struct SessionState {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    // Where each secret lies inside the header lines: no copy of its own.
    std::vector<std::string_view> secrets;

    ~SessionState() {
        // Freeing a node does not clear its text, so each line is overwritten first;
        // `explicit_bzero` is used because a plain `memset` before a free may be optimized away.
        for (curl_slist* node = headers; node; node = node->next) explicit_bzero(node->data, strlen(node->data));
        if (headers) loaded_curl().slist_free_all(headers);
        if (handle) loaded_curl().easy_cleanup(handle);
    }
};

namespace {

constexpr std::string_view kHidden = "***";

// Folds ASCII letters only and ignores the locale; bytes of other scripts must match exactly.
unsigned char folded(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// The searcher looks skips up by hash, so characters that `FoldedEqual` holds equal must hash
// alike; hashing the folded byte ensures it.
struct FoldedHash {
    std::size_t operator()(char c) const { return folded(static_cast<unsigned char>(c)); }
};
struct FoldedEqual {
    bool operator()(char a, char b) const {
        return folded(static_cast<unsigned char>(a)) == folded(static_cast<unsigned char>(b));
    }
};

using FoldedSearcher = std::boyer_moore_horspool_searcher<std::string_view::const_iterator, FoldedHash, FoldedEqual>;

FoldedSearcher searcher_of(std::string_view secret) {
    return FoldedSearcher(secret.begin(), secret.end(), FoldedHash{}, FoldedEqual{});
}

bool holds(std::string_view text, std::string_view secret) {
    // An empty pattern would match at the start of any text, so every body would seem to hold a
    // secret.
    if (secret.empty() || text.size() < secret.size()) return false;
    return std::search(text.begin(), text.end(), searcher_of(secret)) != text.end();
}

// `text` with every `secret`, in any letter case, replaced, in one pass over it: a body
// of echoes costs no more than one without. In place when the mark is no longer than
// the secret, so a large body gets no second copy. `found` tells whether there was one.
std::string without_secret(std::string text, std::string_view secret, bool& found) {
    // An empty secret must not get further: each match would advance by nothing and the loops
    // below would not end.
    if (secret.empty() || text.size() < secret.size()) return text;
    const FoldedSearcher searcher = searcher_of(secret);
    auto first = std::search(text.begin(), text.end(), searcher);
    if (first == text.end()) return text;
    found = true;
    // A mark longer than the secret would overwrite text not yet searched, so the result is built
    // apart: with "ab" hidden, "xabyAB" becomes "x***y***".
    if (secret.size() < kHidden.size()) {
        std::string out;
        auto from = text.begin();
        for (auto at = first; at != text.end(); at = std::search(from, text.end(), searcher)) {
            out.append(from, at);
            out += kHidden;
            from = at + static_cast<std::ptrdiff_t>(secret.size());
        }
        out.append(from, text.end());
        return out;
    }
    // `write` never gets ahead of `from`, as each mark takes no more room than the secret it
    // replaces, so the search sees only untouched text. With "token" hidden, "a=TOKEN;" becomes
    // "a=***;" and the two bytes left over are erased.
    auto write = first;
    auto from = first;
    for (auto at = first; at != text.end(); at = std::search(from, text.end(), searcher)) {
        write = std::copy(from, at, write);
        write = std::copy(kHidden.begin(), kHidden.end(), write);
        from = at + static_cast<std::ptrdiff_t>(secret.size());
    }
    write = std::copy(from, text.end(), write);
    text.erase(write, text.end());
    return text;
}

// A server may echo what it was sent; what comes back must not carry the secret.
std::string hidden(const SessionState& state, std::string text, bool& found) {
    for (std::string_view secret : state.secrets) text = without_secret(std::move(text), secret, found);
    return text;
}

std::string hidden(const SessionState& state, std::string text) {
    bool found = false;
    return hidden(state, std::move(text), found);
}

}  // namespace

Session::Session() = default;
Session::Session(std::unique_ptr<SessionState> state) : state_(std::move(state)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

Result<Session> open_session() {
    KRV_TRY(const CurlLibrary* curl, curl_library());
    auto state = std::make_unique<SessionState>();
    state->handle = curl->easy_init();
    if (!state->handle) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    return Session(std::move(state));
}

Status add_header(Session& session, std::string_view prefix, std::string_view secret) {
    SessionState* state = session.state();
    if (!state) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    std::string line;
    line.reserve(prefix.size() + secret.size());
    line += prefix;
    line += secret;
    // libcurl copies the line into a new last node and leaves earlier nodes where they are, so the
    // views already in `secrets` stay good. On failure the old list is unchanged and still the
    // state's.
    curl_slist* grown = loaded_curl().slist_append(state->headers, line.c_str());
    // Wiped before the result is checked, so that a failed append leaves no secret in this buffer
    // either.
    wipe(line);
    if (!grown) return easy::curl_error(CURLE_OUT_OF_MEMORY, nullptr);
    state->headers = grown;
    if (!secret.empty()) {
        curl_slist* last = grown;
        while (last->next) last = last->next;
        // The view skips the prefix: only the secret is masked, and "Authorization: Bearer " may
        // appear in an answer as it is.
        state->secrets.emplace_back(last->data + prefix.size(), secret.size());
    }
    return {};
}

std::string hide_secrets(const Session& session, std::string text) {
    const SessionState* state = session.state();
    if (!state) return text;
    return hidden(*state, std::move(text));
}

bool carries_secret(const Session& session, std::string_view text) {
    const SessionState* state = session.state();
    if (!state) return false;
    for (std::string_view secret : state->secrets)
        if (holds(text, secret)) return true;
    return false;
}

Result<SessionResponse> perform(Session& session, const Request& request, std::uint64_t max_body_bytes) {
    SessionState* state = session.state();
    if (!state) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    if (!request.headers.empty()) return fail("curl: заголовки запроса сессии задаются сессии");
    // Options of the last request are dropped; the open connection is kept.
    loaded_curl().easy_reset(state->handle);
    SessionResponse response;
    auto keep = [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
        return easy::keep_within(response.body, response.over_limit, chunk, announced, max_body_bytes);
    };
    Result<long> status = easy::run_streaming(state->handle, request, state->headers, keep);
    // Looked at before `status`, because a sink that stops the transfer makes it fail as well. The
    // caller gets `over_limit` with an empty body and status 0, not an error.
    if (response.over_limit) return response;
    // The error text is masked too, since it may quote something the server sent.
    if (!status) return fail(hidden(*state, std::move(status).take_error().message));
    response.status = *status;
    response.body = hidden(*state, std::move(response.body), response.carried_secret);
    return response;
}

}  // namespace korvelin::net
