/*
 * Routes every message through one process-wide sink, a std::function guarded by a mutex, or to
 * stdout or stderr when none is installed. The printf-style entry points first format into a
 * string, and every path ends in write. fault puts the marker in front, so that isFaultLine can
 * recognise the line later.
 */
#include "Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Diagnostics {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Sink& installedSink() {
    static Sink sink;
    return sink;
}

void writeDefault(Stream stream, const std::string& message) {
    FILE* file = stream == Stream::output ? stdout : stderr;
    // One call per message, so messages of different threads do not interleave.
    std::string line = message + '\n';
    // A single fwrite per line; the flush makes it appear at once even when the stream is
    // buffered.
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
}

std::string format(const char* format, va_list arguments) {
    if (!format) return {};
    va_list copy;
    va_copy(copy, arguments);
    // The first call only measures. The copy is needed because a va_list cannot be read twice, and
    // a format error (negative) or an empty result gives an empty string.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    // size + 1 lets vsnprintf put its terminating NUL into the string's own terminator slot.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

}  // namespace

void write(Stream stream, const std::string& message) {
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        // Copied under the lock, so a setSink on another thread cannot destroy the function while
        // it runs.
        sink = installedSink();
    }
    // Called outside the lock: a sink may itself report.
    if (sink)
        sink(stream, message);
    else
        writeDefault(stream, message);
}

void writef(Stream stream, const char* formatText, ...) {
    va_list arguments;
    va_start(arguments, formatText);
    std::string message = format(formatText, arguments);
    va_end(arguments);
    write(stream, message);
}

void errorf(const char* formatText, ...) {
    va_list arguments;
    va_start(arguments, formatText);
    std::string message = format(formatText, arguments);
    va_end(arguments);
    write(Stream::error, message);
}

void fault(const std::string& message) { write(Stream::error, kFaultMarker + message); }

void faultf(const char* formatText, ...) {
    va_list arguments;
    va_start(arguments, formatText);
    std::string message = format(formatText, arguments);
    va_end(arguments);
    fault(message);
}

// Checks only the start of the line: true for "[fault] x", false when the marker comes later.
bool isFaultLine(const std::string& line) { return line.rfind(kFaultMarker, 0) == 0; }

Sink setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    // The old sink is handed back, which is what lets ScopedSink restore it.
    Sink previous = std::move(installedSink());
    installedSink() = std::move(sink);
    return previous;
}

}  // namespace Diagnostics
