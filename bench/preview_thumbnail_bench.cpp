// The thumbnail of a document that is huge for what the page shows: many lines, or one very
// long line. Only the page and its drawing are measured; the document is read beforehand. And
// the thumbnail of a long mixed document as the thumbnailer makes it: read, page and drawing.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "MixedPreviewDocument.h"
#include "NCLineCollection.h"
#include "NKTextHelpers.h"
#include "PreviewDocument.h"
#include "PreviewEnvironment.h"
#include "ThumbnailRenderer.h"

namespace {

using namespace NumberaPreview;

void startPreview() {
    static int argc = 1;
    static char name[] = "preview_thumbnail_bench";
    static char* argv[] = {name, nullptr};
    static const bool started = [] {
        std::string reason;
        if (!bootstrap(std::nullopt, &reason)) std::abort();
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }();
    static QGuiApplication application(argc, argv);
    (void)started;
}

// Read from a file as the thumbnailer reads it: much quicker than adding the lines one by one.
std::shared_ptr<NCLineCollection> documentOf(int64_t lines, int64_t lineLength) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6</version>"
        "</info><settings><dp_char>.</dp_char><th_char>,</th_char></settings><lines>";
    const std::string line = "<line><expression>" +
                             std::string(static_cast<size_t>(lineLength), 'a') +
                             "</expression></line>";
    for (int64_t i = 0; i < lines; ++i) text += line;
    text += "</lines></data>\n";
    const std::string path =
        (std::filesystem::temp_directory_path() / "preview_thumbnail_bench.numbera").string();
    std::ofstream(path, std::ios::binary) << text;
    std::string reason;
    auto collection = readDocument(path, &reason);
    std::filesystem::remove(path);
    if (!collection) std::abort();
    return collection;
}

void thumbnailOf(benchmark::State& state, int64_t lines, int64_t lineLength) {
    startPreview();
    const auto document = documentOf(lines, lineLength);
    for (auto _ : state) {
        const std::string page =
            NKUTF8(thumbnailHTMLForLineCollection(document, previewColorManager()));
        benchmark::DoNotOptimize(renderThumbnail(page, 256, 256));
    }
}

void BM_ThumbnailOfEmptyLines(benchmark::State& state) { thumbnailOf(state, state.range(0), 0); }
// The most lines a document may hold.
BENCHMARK(BM_ThumbnailOfEmptyLines)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ThumbnailOfOneLongWord(benchmark::State& state) { thumbnailOf(state, 1, state.range(0)); }
BENCHMARK(BM_ThumbnailOfOneLongWord)->Arg(400000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole thumbnail of a mixed document (see MixedPreviewDocument.h) from its file: the read
// and evaluation of what the page needs, the page, and its drawing. "heap_MB" is the most the
// heap held above what it held before, as the thumbnailer would hold it.
void BM_ThumbnailOfMixedDocument(benchmark::State& state) {
    startPreview();
    const int lines = static_cast<int>(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("preview_thumbnail_bench-" + std::to_string(::getpid()) + ".numbera"))
            .string();
    std::string reason;
    if (!MixedPreviewDocument::writeMixedDocument("preview_thumbnail_bench", path, lines,
                                                  &reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    double most = 0;
    for (auto _ : state) {
        const double before = heap();
        auto document =
            readDocumentTop(path, kThumbnailRowsShown, kThumbnailCharactersShown, &reason);
        if (!document) {
            state.SkipWithError(reason.c_str());
            break;
        }
        const std::string page =
            NKUTF8(thumbnailHTMLForLineCollection(document, previewColorManager()));
        most = std::max(most, heap() - before);
        benchmark::DoNotOptimize(renderThumbnail(page, 256, 256));
    }
    std::filesystem::remove(path);
    state.counters["heap_MB"] = most / (1024.0 * 1024.0);
}
BENCHMARK(BM_ThumbnailOfMixedDocument)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
