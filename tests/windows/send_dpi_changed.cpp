// Tells the viewer's window that its monitor's density has changed, as
// Windows does when the window moves to a monitor of another DPI or the user
// changes the scale: WM_DPICHANGED with the new DPI and a rectangle for the
// window at it. Runs in the viewer's Wine prefix:
//
//   send_dpi_changed.exe DPI WIDTH HEIGHT
//
// The rectangle keeps the window's top-left corner and makes the client area
// WIDTH x HEIGHT, inside the frame the window's style has at the new DPI, as
// Windows computes it (a per-monitor aware window's frame scales too). Windows sends the message from inside the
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

    HWND window = FindWindowW(nullptr, L"Showing National Flag");
    if (window == nullptr) {
        std::fprintf(stderr, "send_dpi_changed: no viewer window\n");
        return 1;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT outer{0, 0, width, height};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if (!AdjustWindowRectExForDpi(&outer, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        std::fprintf(stderr, "send_dpi_changed: cannot size the frame at %d dpi\n", dpi);
        return 1;
    }
    const RECT suggested{frame.left, frame.top, frame.left + (outer.right - outer.left),
                         frame.top + (outer.bottom - outer.top)};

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
