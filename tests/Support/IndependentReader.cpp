/*
 * Checks written files by handing each to a separate Python process. Each check is a short Python
 * program run with the file's path (and, for HTML, an encoding) as its arguments. Its stdout and
 * stderr are captured in a temporary file, and its exit status decides the result. An exit status
 * of 0 gives no value; any other gives what Python printed, or a fixed message when it printed
 * nothing. The awkward texts are a fixed table built once and shared by reference.
 */
#include "IndependentReader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace IndependentReader {

namespace {

// Runs Python's check on the file; its complaint, or none.
std::optional<std::string> pythonCheck(const char* program, const std::string& path,
                                       const std::string& argument = {}) {
    // mkstemp overwrites the trailing six X's in place, so the name must be a writable array; the
    // file is closed at once and reopened by name in the child.
    char output[] = "/tmp/numbera-reader-XXXXXX";
    const int fd = ::mkstemp(output);
    if (fd < 0) return std::string("no temporary file for the reader's output");
    ::close(fd);
    const pid_t child = ::fork();
    if (child == 0) {
        // stdout truncates the file and stderr appends to it, so both streams end up in it.
        std::freopen(output, "w", stdout);
        std::freopen(output, "a", stderr);
        ::execlp("python3", "python3", "-c", program, path.c_str(), argument.c_str(),
                 static_cast<char*>(nullptr));
        // Reached only when exec fails; the message goes to the output file, and exit status 127
        // makes the parent return it.
        std::printf("python3 is not installed: Debian's python3 (scripts/install-deps)\n");
        std::_Exit(127);
    }
    int status = 0;
    // A failed fork (-1) or a failed wait both remove the temporary file before reporting.
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        std::remove(output);
        return std::string("python3 could not be started");
    }
    std::stringstream said;
    said << std::ifstream(output).rdbuf();
    std::remove(output);
    // Only a normal exit with status 0 passes; a child killed by a signal falls through to its
    // text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    const std::string text = said.str();
    return text.empty() ? std::string("the reader failed") : text;
}

}  // namespace

std::optional<std::string> xmlProblem(const std::string& path) {
    return pythonCheck("import sys, xml.etree.ElementTree as tree; tree.parse(sys.argv[1])", path);
}

// json.loads accepts an escaped lone surrogate into a str, so strict re-encodes every key and
// string value to UTF-8, which raises on one.
std::optional<std::string> jsonProblem(const std::string& path) {
    return pythonCheck(
        "import sys, json\n"
        "text = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
        "def strict(value):\n"
        "    if isinstance(value, str): value.encode('utf-8')\n"
        "    elif isinstance(value, dict): [strict(k) or strict(v) for k, v in value.items()]\n"
        "    elif isinstance(value, list): [strict(v) for v in value]\n"
        "strict(json.loads(text))\n",
        path);
}

// argv[2] is the encoding; the pattern lets tab, LF, form feed and CR through and rejects other C0
// controls, DEL, U+FFFE and U+FFFF, and sys.exit with a string exits with status 1 after printing
// it.
std::optional<std::string> htmlProblem(const std::string& path, const std::string& encoding) {
    return pythonCheck(
        "import sys, re, html.parser\n"
        "text = open(sys.argv[1], 'rb').read().decode(sys.argv[2])\n"
        "bad = re.search('[\\x00-\\x08\\x0b\\x0e-\\x1f\\x7f\\ufffe\\uffff]', text)\n"
        "if bad: sys.exit('a character HTML forbids: %r at %d' % (bad.group(), bad.start()))\n"
        "html.parser.HTMLParser().feed(text)\n",
        path, encoding);
}

const std::vector<AwkwardText>& awkwardTexts() {
    static const std::vector<AwkwardText> texts = {
        {"controlD", u"a\u0004b"},
        {"escape", u"a\u001Bb"},
        {"everyControl",
         u"a\u0001\u0002\u0003\u0005\u0006\u0007\u0008\u000B\u000C\u000E"
         u"\u000F\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019"
         u"\u001A\u001C\u001D\u001E\u001Fb"},
        {"nul", std::u16string(u"a\0b", 3)},
        {"loneHigh",
         u"a\xD83D"
         u"b"},
        {"loneLow",
         u"a\xDE00"
         u"b"},
        {"reversedPair",
         u"a\xDE00\xD83D"
         u"b"},
        {"nonCharacters", u"a\uFFFE\uFFFFb"},
        {"cdataEnd", u"a]]>b"},
        {"markup", u"a<b>&amp;</b>\"'b"},
        {"whitespace", u"a\t\r\nb"},
        {"astralAndRightToLeft", u"a\U0001F600 \u05E9\u05DC\u05D5\u05DD b"},
    };
    // The static table is built on the first call, and every call returns that same object.
    return texts;
}

}  // namespace IndependentReader
