// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The screen's scale on Windows: the monitor's DPI / 96. The exe's manifest
// declares it aware of each monitor's DPI (per-monitor v2), so Windows neither
// stretches its picture as a bitmap nor lies to it about sizes, and it gets
// WM_DPICHANGED when its window moves to a monitor of another density or the
// user changes the scale; it then takes the size Windows suggests and redraws
// the same view at the new density.
//
// The DPI functions come and go between Windows versions: each is looked up
// when it is needed, so the exe still starts on Windows 7, which has none.
#include "screen.h"

// windows.h first: the others build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace {

template <typename Function> Function lookUp(const wchar_t* dll, const char* name)
{
    HMODULE module = GetModuleHandleW(dll);
    if (module == nullptr) {
        module = LoadLibraryW(dll);
    }
    if (module == nullptr) {
        return nullptr;
    }
    // The one way to reach a function by name; the type is the documented one.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The DPI of the monitor that holds this point: GetDpiForMonitor (Windows
// 8.1), else the system's (GetDpiForSystem, Windows 10), else the screen's
// logical DPI, which is the system's too.
UINT dpiAt(POINT point)
{
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    constexpr int effectiveDpi = 0; // MDT_EFFECTIVE_DPI
    if (const auto getDpiForMonitor = lookUp<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0;
        UINT y = 0;
        if (getDpiForMonitor(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY), effectiveDpi, &x, &y) ==
                S_OK &&
            x > 0) {
            return x;
        }
    }
    using GetDpiForSystemFn = UINT(WINAPI*)();
    if (const auto getDpiForSystem = lookUp<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem")) {
        return getDpiForSystem();
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}

LRESULT CALLBACK followDpi(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                           DWORD_PTR /*data*/)
{
    if (message == WM_DPICHANGED) {
        // The new DPI, the same on both axes, and the window's rectangle at
        // it. Moving there makes freeglut call the reshape handler, which
        // asks for the frame.
        scale = scaleOfDpi(LOWORD(wParam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void noteScreenOptions(int /*argc*/, char** /*argv*/)
{
}

// The desktop outlives the program: Windows ends it with the session.
void endWithScreen()
{
}

double screenScale()
{
    // The window's frame goes at (100, 100) logical pixels, on the monitor
    // there.
    return scaleOfDpi(dpiAt(POINT{100, 100}));
}

void followScreenScale()
{
    // freeglut has just made the window's context current: its window is
    // the one the context draws on.
    if (HWND window = WindowFromDC(wglGetCurrentDC())) {
        SetWindowSubclass(window, followDpi, 1, 0);
    }
}
