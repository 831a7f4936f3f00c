#include "net/easy.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <utility>

#include "base/failure_words.hpp"
#include "base/unicode.hpp"
#include "net/url.hpp"

namespace korvelin::net::easy {
namespace {

struct Streaming {
    CURL* easy = nullptr;
    const ChunkSink* sink = nullptr;
    bool follows_redirects = false;
};

using Clock = std::chrono::steady_clock;

// The floor under a transfer's speed, as a mean over a window: from one window after the
// transfer started, fewer than `least_bytes` received in the last window stops it. A
// burst now and then lifts the current speed but not the mean, so a server that drips
// in bursts cannot hold a transfer open for its whole time limit.
struct SpeedFloor {
    Clock::duration window{};
    curl_off_t least_bytes = 0;
    Clock::time_point started;
    // What had been received by each moment, oldest first; one a tenth of a second at
    // most, and none older than the last one before the window.
    std::deque<std::pair<Clock::time_point, curl_off_t>> seen;
    bool too_slow = false;

    void start() {
        started = Clock::now();
        seen.assign({{started, 0}});
        too_slow = false;
    }
};

constexpr auto kSpeedSampleGap = std::chrono::milliseconds(100);

// libcurl's progress callback: at least once a second while a transfer runs.
int check_speed(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* floor = static_cast<SpeedFloor*>(data);
    const Clock::time_point now = Clock::now();
    // Thrown inside the transfer it would cross the library's C frames; a sample missed
    // only gives the server the benefit.
    try {
        if (now - floor->seen.back().first >= kSpeedSampleGap) floor->seen.emplace_back(now, received);
    } catch (const std::bad_alloc&) {
    }
    const Clock::time_point window_start = now - floor->window;
    while (floor->seen.size() > 1 && floor->seen[1].first <= window_start) floor->seen.pop_front();
    if (now - floor->started < floor->window) return 0;
    // Received by the window's start at most: an older count gives the server the benefit.
    if (received - floor->seen.front().second >= floor->least_bytes) return 0;
    floor->too_slow = true;
    return 1;
}

bool is_redirect(long status) { return status >= 300 && status < 400; }

std::size_t stream_body(char* data, std::size_t size, std::size_t count, void* out) {
    auto* streaming = static_cast<Streaming*>(out);
    long status = 0;
    // The body of a redirect that is followed or refused is nobody's data.
    if (streaming->follows_redirects && loaded_curl().easy_getinfo(streaming->easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        is_redirect(status))
        return size * count;
    curl_off_t length = -1;
    std::optional<std::uint64_t> announced;
    if (loaded_curl().easy_getinfo(streaming->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        announced = static_cast<std::uint64_t>(length);
    // Anything short of the whole piece makes curl stop with CURLE_WRITE_ERROR.
    return (*streaming->sink)(std::string_view(data, size * count), announced) ? size * count : 0;
}

std::string_view transfer_kind(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return words::kCouldNotConnect;
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return words::kConnectionLost;
        case CURLE_OPERATION_TIMEDOUT:
            return "сервер не ответил вовремя";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return "защищённое соединение не установлено";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return "адрес не подходит";
        case CURLE_WRITE_ERROR:
            return "приём остановлен";
        case CURLE_OUT_OF_MEMORY:
            return "не хватило памяти";
        default:
            return "ошибка передачи";
    }
}

// In the user's words only: the library's own detail is English («Could not resolve host»).
Error russian_failure(CURL* h, CURLcode code) {
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        loaded_curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        return Error{words::server_answered(status), static_cast<int>(code)};
    }
    return Error{std::string(transfer_kind(code)), static_cast<int>(code)};
}

Error redirected_to(std::string_view address) { return fail("адрес перенаправлен на " + std::string(address)); }

// One transfer of `url` with every other option already set on `h`, under `floor` when
// there is one.
Result<long> run_once(CURL* h, const Request& request, const std::string& url, char* error_buffer,
                      SpeedFloor* floor) {
    error_buffer[0] = '\0';
    const CurlLibrary& curl = loaded_curl();
    CURLcode code = curl.easy_setopt(h, CURLOPT_URL, url.c_str());
    if (floor) floor->start();
    if (code == CURLE_OK) code = curl.easy_perform(h);
    if (code == CURLE_ABORTED_BY_CALLBACK && floor && floor->too_slow) {
        code = CURLE_OPERATION_TIMEDOUT;
        std::snprintf(error_buffer, CURL_ERROR_SIZE,
                      "Operation too slow. Less than %lld bytes received in the last %lld seconds",
                      static_cast<long long>(floor->least_bytes),
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(floor->window).count()));
    }
    if (code != CURLE_OK) {
        if (request.wording == FailureWording::Russian) return russian_failure(h, code);
        Error failure = curl_error(code, error_buffer);
        failure.code = static_cast<int>(code);
        return failure;
    }
    long status = 0;
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

Error curl_error(CURLcode code, const char* detail) {
    Result<const CurlLibrary*> curl = curl_library();
    if (!curl) return std::move(curl).take_error();
    const char* message = (detail && *detail) ? detail : (*curl)->easy_strerror(code);
    // curl's error buffer may end in a line feed.
    return fail("curl: (" + std::to_string(static_cast<int>(code)) + ") " +
                std::string(unicode::trim(message)));
}

Result<long> run_streaming(CURL* h, const Request& request, curl_slist* headers, const ChunkSink& sink) {
    char error_buffer[CURL_ERROR_SIZE] = {};
    Streaming stream{.easy = h, .sink = &sink, .follows_redirects = request.max_redirects > 0};
    const CurlLibrary& curl = loaded_curl();
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl.easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extra_ca_file.empty()) set(CURLOPT_CAINFO, request.extra_ca_file.c_str());
    set(CURLOPT_CONNECTTIMEOUT, request.connect_timeout_seconds);
    set(CURLOPT_TIMEOUT, request.total_timeout_seconds);
    SpeedFloor speed_floor;
    SpeedFloor* floor = nullptr;
    if (request.slowest_bytes_per_second > 0 && request.slow_for_seconds > 0) {
        floor = &speed_floor;
        floor->window = std::chrono::seconds(request.slow_for_seconds);
        floor->least_bytes = static_cast<curl_off_t>(request.slowest_bytes_per_second) * request.slow_for_seconds;
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &check_speed);
        set(CURLOPT_XFERINFODATA, floor);
    }
    set(CURLOPT_FAILONERROR, request.fail_on_http_error ? 1L : 0L);
    if (!request.user_agent.empty()) set(CURLOPT_USERAGENT, request.user_agent.c_str());
    if (headers) set(CURLOPT_HTTPHEADER, headers);
    if (request.method == Method::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
    }
    set(CURLOPT_WRITEFUNCTION, &stream_body);
    set(CURLOPT_WRITEDATA, &stream);
    Result<long> status = Error{};
    if (code != CURLE_OK) {
        status = curl_error(code, error_buffer);
    } else {
        std::string url = request.url;
        for (int followed = 0;; ++followed) {
            status = run_once(h, request, url, error_buffer, floor);
            if (!status || !stream.follows_redirects || !is_redirect(*status)) break;
            const char* location = nullptr;
            curl.easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
            if (!location) {
                status = request.wording == FailureWording::Russian ? fail(words::server_answered(*status))
                                                                    : curl_error(CURLE_TOO_MANY_REDIRECTS, nullptr);
                break;
            }
            url = location;
            Result<UrlParts> parts = url_parts(url);
            const bool allowed = parts && (parts->scheme == "https" || (!request.https_only && parts->scheme == "http"));
            if (!allowed || followed == request.max_redirects) {
                status = redirected_to(url);
                break;
            }
        }
    }
    // The handle may outlive this frame (a session): it must not keep the buffer or the floor.
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (floor) {
        curl.easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
        curl.easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);
    }
    return status;
}

bool keep_within(std::string& body, bool& over_limit, std::string_view chunk, std::optional<std::uint64_t> announced,
                 std::uint64_t max_body_bytes) {
    if ((announced && *announced > max_body_bytes) || chunk.size() > max_body_bytes - body.size()) {
        over_limit = true;
        std::string().swap(body);
        return false;
    }
    // Only so much is taken on a server's word: past it an unbounded body grows as it comes.
    constexpr std::uint64_t kLargestReservation = 64ull << 20;
    if (announced && body.empty()) body.reserve(std::min(*announced, kLargestReservation));
    body.append(chunk);
    return true;
}

Result<Response> run(CURL* h, const Request& request, curl_slist* headers, std::uint64_t max_body_bytes) {
    Response response;
    auto keep = [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
        return keep_within(response.body, response.over_limit, chunk, announced, max_body_bytes);
    };
    Result<long> status = run_streaming(h, request, headers, keep);
    if (response.over_limit) return response;
    if (!status) return std::move(status).take_error();
    response.status = *status;
    return response;
}

}  // namespace korvelin::net::easy
