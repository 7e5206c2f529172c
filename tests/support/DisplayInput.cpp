/*
 * Sends mouse input through a relay on the host, which the QFW_DISPLAY_INPUT variable locates as a
 * Unix path reached through drive Z:. Each call is turned into one line of xdotool words and
 * written as a numbered request file, then the call waits for the matching answer file and accepts
 * it only when it begins with "ok". Clicks and drags build their words from screen points, and a
 * drag spreads its pointer moves over a fixed number of steps.
 */
#include "DisplayInput.h"

#include "GuiPump.h"
#include "RealInput.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The relay answers at once on an idle machine; this machine may be busy.
const DWORD kAnswerLimitMs = 15000;
const int kDragSteps = 8;

// The relay's folder, a path of the host: the same path through drive Z:.
std::string RelayFolder()
{
    char unixPath[MAX_PATH] = "";
    // A result at or above the buffer size means the value did not fit, so it is treated as
    // absent; only absolute paths are taken.
    const DWORD length = GetEnvironmentVariableA("QFW_DISPLAY_INPUT", unixPath, sizeof unixPath);
    if (length == 0 || length >= sizeof unixPath || unixPath[0] != '/')
        return std::string();
    // "/tmp/relay" becomes "Z:\tmp\relay".
    std::string folder = std::string("Z:") + unixPath;
    for (char &c : folder)
        if (c == '/')
            c = '\\';
    return folder;
}

bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Point(POINT screen)
{
    return std::to_string(screen.x) + " " + std::to_string(screen.y);
}

// One request, xdotool's words, written whole under its number and then
// waited for: the relay answers "ok" when xdotool ran it.
bool Relay(const std::string &words)
{
    static unsigned next = 0;
    const std::string folder = RelayFolder();
    if (folder.empty()) {
        fprintf(stderr, "display input: no relay (run the program under with-display-input.sh)\n");
        return false;
    }
    // The request and answer files share the number, so each answer belongs to exactly one
    // request.
    const std::string number = std::to_string(next++);
    const std::string request = folder + "\\request-" + number;
    const std::string draft = request + ".draft";
    FILE *file = fopen(draft.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "display input: cannot write %s\n", draft.c_str());
        return false;
    }
    fprintf(file, "%s\n", words.c_str());
    const bool written = fclose(file) == 0;
    // The text is written under a .draft name and only then renamed, so the relay never reads half
    // a request.
    if (!written || !MoveFileA(draft.c_str(), request.c_str())) {
        fprintf(stderr, "display input: cannot hand over %s\n", request.c_str());
        return false;
    }
    const std::string answer = folder + "\\answer-" + number;
    if (!PumpUntil([&] { return Exists(answer); }, kAnswerLimitMs)) {
        fprintf(stderr, "display input: no answer to \"%s\"\n", words.c_str());
        return false;
    }
    char text[16] = "";
    if (FILE *reply = fopen(answer.c_str(), "rb")) {
        if (!fgets(text, sizeof text, reply))
            text[0] = 0;
        fclose(reply);
    }
    // Anything that does not begin with "ok", including an empty or unreadable answer, counts as a
    // failure.
    if (strncmp(text, "ok", 2) != 0) {
        fprintf(stderr, "display input: \"%s\" failed\n", words.c_str());
        return false;
    }
    return true;
}

} // namespace

bool DisplayInputAvailable()
{
    return !RelayFolder().empty();
}

bool DisplayClickAt(POINT screen)
{
    return Relay("mousemove " + Point(screen) + " click 1");
}

bool DisplayClickControl(HWND control)
{
    const POINT centre = CentreOf(control);
    RaiseUntilAt(control, centre);
    return DisplayClickAt(centre);
}

bool DisplayDragFromTo(POINT from, POINT to)
{
    std::string words = "mousemove " + Point(from) + " mousedown 1";
    for (int step = 1; step <= kDragSteps; ++step) {
        // Each step moves 1/8 of the way, with integer division: (0,0) to (80,40) passes (10,5),
        // (20,10), and ends exactly at (80,40).
        const POINT at = {from.x + (to.x - from.x) * step / kDragSteps,
                          from.y + (to.y - from.y) * step / kDragSteps};
        words += " sleep 0.05 mousemove " + Point(at);
    }
    return Relay(words + " mouseup 1");
}
