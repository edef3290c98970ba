/*
 * Waiting helpers that keep a registered event pump running while they poll, so conditions that
 * depend on Qt events can come true. Without a pump, each turn sleeps 10 ms. They also resolve the
 * screenshot folder and save PNGs into it.
 */
#include "DesktopWaiting.h"

#include <QDir>
#include <chrono>
#include <cstdlib>
#include <thread>

#ifndef NUMBERA_SCREENSHOT_DIR_DEFAULT
#define NUMBERA_SCREENSHOT_DIR_DEFAULT "screenshots"
#endif

namespace Desktop {

namespace {

// Empty until setEventPump is called.
std::function<void()>& pump() {
    static std::function<void()> current;
    return current;
}

void runPump() {
    if (pump())
        pump()();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Unlike runPump, this does nothing when no pump is set.
void runEventPump() {
    if (pump()) pump()();
}

void setEventPump(std::function<void()> function) { pump() = std::move(function); }

bool waitUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The condition is checked before the deadline, so with seconds set to 0 it is still
        // checked once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        runPump();
    }
}

void waitFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) runPump();
}

std::string screenshotFolder() {
    const char* folder = std::getenv("NUMBERA_SCREENSHOT_DIR");
    // An empty variable counts as unset.
    return folder && *folder ? folder : NUMBERA_SCREENSHOT_DIR_DEFAULT;
}

std::string saveScreenshot(const QImage& image, const std::string& name) {
    const QString folder = QString::fromStdString(screenshotFolder());
    QDir().mkpath(folder);
    // A name made from a typed path keeps the picture in the folder.
    const QString path = folder + "/" + QString::fromStdString(name).replace('/', '-') + ".png";
    // Returns an empty string for a null image or a failed save.
    if (image.isNull() || !image.save(path, "PNG")) return {};
    return path.toStdString();
}

}  // namespace Desktop
