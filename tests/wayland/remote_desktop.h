// Input through a headless mutter's own input handling: a session of its
// remote-desktop D-Bus interface (org.gnome.Mutter.RemoteDesktop), the one
// gnome-remote-desktop drives. Its events come from a virtual pointer and
// keyboard of mutter's, so mutter's pointer, focus and key bindings see them
// as they see a real device's.
//
// The session lives as long as the connection that made it, so this keeps
// one open. Each call waits for mutter's reply, which keeps the events in
// order.
#pragma once

#include <string>

struct DBusConnection;

namespace fvtest {

class RemoteDesktop {
  public:
    // Connects to the session bus at this address and starts a session.
    // Throws when mutter does not let it.
    explicit RemoteDesktop(const std::string& busAddress);
    ~RemoteDesktop();
    RemoteDesktop(const RemoteDesktop&) = delete;
    RemoteDesktop& operator=(const RemoteDesktop&) = delete;

    // The pointer moved by so many pixels; mutter keeps it on its monitors.
    void movePointerBy(double dx, double dy);
    // An X button (1 left, 2 middle, 3 right) pressed or released.
    void button(unsigned xButton, bool pressed);
    void key(unsigned long keysym, bool pressed);

  private:
    // Calls a method of the session; the arguments as libdbus takes them,
    // ending with DBUS_TYPE_INVALID. Throws when mutter answers an error.
    void call(const char* method, int firstType, ...);

    DBusConnection* bus_ = nullptr;
    std::string session_;
};

} // namespace fvtest
