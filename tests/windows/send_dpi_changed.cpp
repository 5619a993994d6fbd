// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Tells the viewer's window that its monitor's density has changed, as
// Windows does when the window moves to a monitor of another DPI or the user
// changes the scale: WM_DPICHANGED with the new DPI and a rectangle for the
// window at it. Runs in the viewer's Wine prefix:
//
//   send_dpi_changed.exe DPI WIDTH HEIGHT
//
// The rectangle keeps the window's top-left corner and its frame, and makes
// the client area WIDTH x HEIGHT. Windows sends the message from inside the
// viewer's own process, where the rectangle lives; sent from here, it has to
// be written into the viewer's memory first. Exits 0 once the window has
// handled the message.
#include <cstdio>
#include <cstdlib>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: send_dpi_changed.exe DPI WIDTH HEIGHT\n");
        return 2;
    }
    const int dpi = std::atoi(argv[1]);
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);

    // Windows hands the viewer the rectangle in its own pixels, a per-monitor
    // aware program's. A program unaware of DPI is shown other windows'
    // rectangles scaled to 96 dpi (Wine 10 does so, as Windows does), so this
    // one is as aware as the viewer, and reads and writes the same pixels:
    // per-monitor v2, or per-monitor, as the viewer's manifest falls back.
    // Wine 8 has fixed the awareness before main() and refuses both; it
    // scales nothing, so the pixels are the viewer's anyway.
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    }
    HWND window = FindWindowW(nullptr, L"Showing National Flag");
    if (window == nullptr) {
        std::fprintf(stderr, "send_dpi_changed: no viewer window\n");
        return 1;
    }
    RECT frame{};
    RECT client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    const RECT suggested{frame.left, frame.top,
                         frame.left + width + (frame.right - frame.left) - (client.right - client.left),
                         frame.top + height + (frame.bottom - frame.top) - (client.bottom - client.top)};

    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE viewer = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    if (viewer == nullptr) {
        std::fprintf(stderr, "send_dpi_changed: cannot open the viewer's process\n");
        return 1;
    }
    void* there = VirtualAllocEx(viewer, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    int status = 1;
    if (there != nullptr && WriteProcessMemory(viewer, there, &suggested, sizeof suggested, nullptr)) {
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(there));
        status = 0;
    } else {
        std::fprintf(stderr, "send_dpi_changed: cannot write the rectangle into the viewer\n");
    }
    if (there != nullptr) {
        VirtualFreeEx(viewer, there, 0, MEM_RELEASE);
    }
    CloseHandle(viewer);
    return status;
}
