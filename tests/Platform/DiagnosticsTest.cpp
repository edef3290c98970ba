/*
 * Checks how Diagnostics routes messages. With no sink, error and errorf go to standard error and
 * write and writef go to the chosen stream, each with one line end added. While a ScopedSink
 * lives, its callback takes messages from any thread and nothing is printed. ScopedSinks nest, and
 * the outer one is back once the inner scope ends. faultf puts a marker first, and isFaultLine
 * accepts only those lines. gtest's capture must start before the messages and be read after them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Diagnostics.h"

namespace {

using Message = std::pair<Diagnostics::Stream, std::string>;

// The empty error("") still prints a lone line end, so standard error ends in two. The line end
// inside "first\nsecond" is kept, and one more is appended.
TEST(Diagnostics, DefaultWritesEachMessageAndALineEndToItsStream) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Diagnostics::errorf("Warning: %d files skipped", 2);
    Diagnostics::write(Diagnostics::Stream::output, "first\nsecond");
    Diagnostics::error("");
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "Warning: 2 files skipped\n\n");
    EXPECT_EQ(output, "first\nsecond\n");
}

TEST(Diagnostics, AnInstalledSinkTakesEveryMessageFromEveryThreadAndNothingIsWritten) {
    std::vector<Message> seen;
    testing::internal::CaptureStderr();
    {
        Diagnostics::ScopedSink sink([&](Diagnostics::Stream stream, const std::string& text) {
            seen.emplace_back(stream, text);
        });
        Diagnostics::writef(Diagnostics::Stream::output, "%s -> %s", "a", "on");
        // The worker thread's message lands in the same vector, so the sink is shared by all
        // threads. join keeps the worker inside the sink's scope.
        std::thread([] { Diagnostics::error("from a worker"); }).join();
    }
    // Once the sink's scope has closed, messages print to standard error again.
    Diagnostics::error("after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
    const std::vector<Message> expected{{Diagnostics::Stream::output, "a -> on"},
                                        {Diagnostics::Stream::error, "from a worker"}};
    EXPECT_EQ(seen, expected);
}

TEST(Diagnostics, ScopedSinksNestAndASinkMayReportItself) {
    std::vector<std::string> outer, inner;
    Diagnostics::ScopedSink first(
        [&](Diagnostics::Stream, const std::string& text) { outer.push_back(text); });
    {
        Diagnostics::ScopedSink second([&](Diagnostics::Stream, const std::string& text) {
            inner.push_back(text);
            if (text == "relay") {
                // A sink that reports again must not wait on itself.
                Diagnostics::Sink self = Diagnostics::setSink(nullptr);
                Diagnostics::setSink(self);
            }
        });
        // Only the inner sink sees this message. The outer one gets nothing until the inner sink
        // is gone.
        Diagnostics::error("relay");
    }
    Diagnostics::error("outer");
    EXPECT_EQ(inner, std::vector<std::string>{"relay"});
    EXPECT_EQ(outer, std::vector<std::string>{"outer"});
}

TEST(Diagnostics, AFaultIsItsMessageAfterTheMarkerAndOnlyItsLinesReadAsFaults) {
    testing::internal::CaptureStderr();
    Diagnostics::faultf("Bug: row %d is gone", 7);
    Diagnostics::error("Warning: a remark");
    Diagnostics::error("a remark naming [fault] in its text");
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        error,
        "[fault] Bug: row 7 is gone\nWarning: a remark\na remark naming [fault] in its text\n");
    std::vector<std::string> faults;
    size_t start = 0;
    // Splits the captured text at each line end. The final line end leaves no empty piece behind.
    for (size_t end; (end = error.find('\n', start)) != std::string::npos; start = end + 1)
        if (Diagnostics::isFaultLine(error.substr(start, end - start)))
            faults.push_back(error.substr(start, end - start));
    EXPECT_EQ(faults, std::vector<std::string>{"[fault] Bug: row 7 is gone"});
}

}  // namespace
