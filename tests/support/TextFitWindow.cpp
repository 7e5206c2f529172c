// A window of a process of its own for the text-fit check's test: one label
// whose large font is too tall for its room, one label that fits, and a
// control that answers for its own text (as the skinned controls do) with a
// room too low for it. Ends when its window closes.
#include "../../Console/Controls/TextRoom.h"

#include <windows.h>

namespace {

const char kText[] = "Set display units"; // a shipped text
HFONT g_tall;

LRESULT CALLBACK OwnDrawnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TextRoomMessage()) {
        TextRoom *room = reinterpret_cast<TextRoom *>(lParam);
        if (wParam != 0)
            return TEXT_ROOM_END;
        lstrcpynA(room->text, kText, sizeof room->text);
        room->room = RECT{0, 0, 400, 20};
        room->format = DT_SINGLELINE | DT_NOPREFIX;
        room->font = g_tall;
        return TEXT_ROOM_FILLED;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND Label(HWND parent, int id, int top, int height, HFONT font)
{
    HWND label = CreateWindowExA(0, "Static", kText, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 10, top, 400,
                                 height, parent, reinterpret_cast<HMENU>(id), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return label;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA own = {};
    own.lpfnWndProc = OwnDrawnProc;
    own.hInstance = instance;
    own.lpszClassName = "QfwTextFitOwnDrawn";
    WNDCLASSA main = own;
    main.lpfnWndProc = MainProc;
    main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main.lpszClassName = "QfwTextFitWindow";
    RegisterClassA(&own);
    RegisterClassA(&main);
    g_tall = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HFONT small = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HWND window = CreateWindowExA(0, main.lpszClassName, "QFW text fit window", WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                  100, 100, 440, 160, nullptr, nullptr, instance, nullptr);
    Label(window, 101, 10, 20, g_tall);
    Label(window, 102, 40, 20, small);
    CreateWindowExA(0, own.lpszClassName, "", WS_CHILD | WS_VISIBLE, 10, 70, 400, 20, window,
                    reinterpret_cast<HMENU>(103), instance, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
