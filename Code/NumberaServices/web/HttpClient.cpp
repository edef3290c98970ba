/*
 * Performs blocking HTTP GET requests through libcurl and keeps one process-wide client that
 * callers can replace. get refuses non-web addresses up front, creates a fresh easy handle per
 * call and routes the reply into a stack Transfer that the write and progress callbacks share.
 * Those callbacks cap the body size and poll the caller's cancellation flag. libcurl's result code
 * and the HTTP status are then turned into an HttpResponse whose error carries one of the
 * ErrorCode values, and NKPercentEncode escapes single values for use in an address.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace {

// Guards g_shared. shared() hands out a copy of the pointer, so a caller keeps its client alive
// even after setShared swaps it.
std::mutex g_sharedMutex;
std::shared_ptr<HttpClient> g_shared;

// curl_global_init is not thread-safe, so call_once runs it exactly once before any easy handle is
// made, whichever thread asks first.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-request state given to both callbacks as their context pointer. It can live on get's stack
// because curl_easy_perform returns only after the last callback.
struct Transfer {
    std::string body;
    bool tooLarge = false;
    const std::atomic<bool>* cancelled = nullptr;
};

// Takes a chunk only while the whole body stays within kMaxReplySize. With 8 MiB minus 100 bytes
// stored, a 16 KiB chunk is refused, and tooLarge lets get report kReplyTooLarge instead of a
// plain write error.
size_t writeBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > HttpClient::kMaxReplySize) {
        transfer->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK. libcurl calls this
// periodically, so cancellation takes effect at the next call rather than at once.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(context);
    return transfer->cancelled && transfer->cancelled->load() ? 1 : 0;
}

bool hasWebScheme(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// Each byte of message becomes one UTF-16 unit, so only ASCII text arrives unchanged. success
// keeps its default of false.
HttpResponse failure(HttpClient::ErrorCode code, const std::string& message, long status = 0) {
    HttpResponse response;
    response.statusCode = status;
    response.error = NSError::withDomain(HttpClient::kErrorDomain, code,
                                         std::u16string(message.begin(), message.end()));
    return response;
}

// Turns each non-ASCII byte into '?' so the quoted address survives the byte-wise widening in
// failure.
std::string asciiOnly(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

// Created lazily on first use, and again after setShared(nullptr) has cleared it.
std::shared_ptr<HttpClient> HttpClient::shared() {
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    if (!g_shared) g_shared = std::make_shared<CurlHttpClient>();
    return g_shared;
}

void HttpClient::setShared(std::shared_ptr<HttpClient> client) {
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    g_shared = std::move(client);
}

HttpResponse CurlHttpClient::get(const std::string& url, NSTimeInterval timeout,
                                 const std::atomic<bool>* cancelled) {
    if (!hasWebScheme(url))
        return failure(kUnsupportedURL,
                       "Unsupported address (only http and https): " + asciiOnly(url));
    initialiseCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) return failure(kTransferFailed, "The HTTP client could not start");

    Transfer transfer;
    transfer.cancelled = cancelled;
    char errorText[CURL_ERROR_SIZE] = {0};
    // At least a millisecond: zero would mean no limit to libcurl.
    const long timeoutMs = std::isfinite(timeout) && timeout > 0
                               ? std::max(1L, std::lround(timeout * 1000.0))
                               : 60000L;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Limiting both first and redirect protocols keeps a redirect from leaving http and https;
    // hasWebScheme checks only the first address.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect fails the transfer, which is reported as kTransferFailed.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // One limit bounds both the connection and the whole transfer. For example, 2.5 s gives 2500
    // ms, 0.0001 s rounds to 0 and is raised to 1, and NaN or a non-positive value falls back to
    // 60000.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Worker threads must not receive signals from name resolution time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Without this, libcurl never calls progress and cancellation would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // An empty string offers every encoding libcurl supports and decodes the reply, so writeBody
    // and the size limit count decoded bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // Read before cleanup frees the handle. It stays 0 when no status line arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (result != CURLE_OK) {
        const std::string reason = errorText[0] ? errorText : curl_easy_strerror(result);
        // Checked first because an oversized reply reaches here as an ordinary write error from
        // libcurl.
        if (transfer.tooLarge) return failure(kReplyTooLarge, "The reply is too large", status);
        if (result == CURLE_ABORTED_BY_CALLBACK)
            return failure(kCancelled, "The request was cancelled");
        if (result == CURLE_OPERATION_TIMEDOUT)
            return failure(kTimedOut, "The request timed out: " + reason, status);
        if (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT)
            return failure(kUnsupportedURL, "Unsupported address: " + reason);
        return failure(kTransferFailed, "The request failed: " + reason, status);
    }
    // Redirects have already been followed, so this is the final status. A 404 or a 304 both
    // become kBadStatus, with the code kept.
    if (status < 200 || status > 299)
        return failure(kBadStatus, "The server answered with status " + std::to_string(status),
                       status);
    HttpResponse response;
    response.success = true;
    response.statusCode = status;
    response.body = std::move(transfer.body);
    return response;
}

// Works byte by byte, so a multi-byte UTF-8 character is escaped per byte: é (C3 A9) becomes
// %C3%A9, and a blank becomes %20.
std::string NKPercentEncode(const std::string& utf8) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}
