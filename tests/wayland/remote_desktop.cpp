/*
 * Drives a GNOME Mutter remote-desktop session over a private D-Bus connection, turning pointer,
 * button and key events into blocking method calls. The constructor opens and registers the
 * connection, asks for a session, keeps its object path and starts it, so input can be sent once
 * construction has succeeded. Input methods pass through call(), which builds the message for that
 * path and hands it to send(). An error reply or a time-out there becomes an exception.
 */
#include "remote_desktop.h"

#include <cstdarg>
#include <cstdint>
#include <dbus/dbus.h>
#include <stdexcept>

namespace fvtest {

namespace {

constexpr const char* service = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* sessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr int replyTimeoutMs = 10000;

// The codes of the Linux input layer that mutter's virtual pointer takes.
constexpr std::int32_t btnLeft = 0x110;
constexpr std::int32_t btnRight = 0x111;
constexpr std::int32_t btnMiddle = 0x112;

// The reply to a message, which this takes; throws, saying what, on an error.
DBusMessage* send(DBusConnection* bus, DBusMessage* message, const char* what)
{
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, message, replyTimeoutMs, &error);
    dbus_message_unref(message);
    if (reply == nullptr) {
        // The text is copied into a string first, since dbus_error_free() releases error.message.
        const std::string said = std::string(what) + ": " + (error.message != nullptr ? error.message : "no reply");
        dbus_error_free(&error);
        throw std::runtime_error(said);
    }
    return reply;
}

} // namespace

RemoteDesktop::RemoteDesktop(const std::string& busAddress)
{
    DBusError error;
    dbus_error_init(&error);
    bus_ = dbus_connection_open_private(busAddress.c_str(), &error);
    if (bus_ == nullptr || !dbus_bus_register(bus_, &error)) {
        const std::string said = "no session bus at " + busAddress + ": " +
                                 (error.message != nullptr ? error.message : "");
        dbus_error_free(&error);
        // A null bus_ means that opening failed; otherwise registration did, and the open
        // connection must be closed here, as no destructor runs for a constructor that throws.
        // libdbus wants a private connection closed before its last reference is dropped.
        if (bus_ != nullptr) {
            dbus_connection_close(bus_);
            dbus_connection_unref(bus_);
        }
        throw std::runtime_error(said);
    }
    // Otherwise libdbus could end the whole test process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(bus_, FALSE);

    DBusMessage* reply = nullptr;
    try {
        reply = send(bus_,
                     dbus_message_new_method_call(service, "/org/gnome/Mutter/RemoteDesktop", service,
                                                  "CreateSession"),
                     "mutter made no remote-desktop session");
    } catch (...) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
        throw;
    }
    // path points into the reply's own memory, so it is copied to session_ before the reply is
    // released. If the reply holds no object path, session_ stays empty and the next block throws.
    const char* path = nullptr;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID) &&
        path != nullptr) {
        session_ = path;
    }
    dbus_message_unref(reply);
    try {
        if (session_.empty()) {
            throw std::runtime_error("mutter named no remote-desktop session");
        }
        call("Start", DBUS_TYPE_INVALID);
    } catch (...) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
        throw;
    }
}

RemoteDesktop::~RemoteDesktop()
{
    // The session ends with the connection; mutter may be gone already.
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
}

// The variadic values are addresses, as libdbus reads basic types through pointers; the callers'
// locals outlive the blocking send.
void RemoteDesktop::call(const char* method, int firstType, ...)
{
    DBusMessage* message = dbus_message_new_method_call(service, session_.c_str(), sessionInterface, method);
    va_list args;
    va_start(args, firstType);
    const bool appended = dbus_message_append_args_valist(message, firstType, args) != 0;
    va_end(args);
    if (!appended) {
        dbus_message_unref(message);
        throw std::runtime_error(std::string("cannot send ") + method);
    }
    dbus_message_unref(send(bus_, message, method));
}

void RemoteDesktop::movePointerBy(double dx, double dy)
{
    call("NotifyPointerMotionRelative", DBUS_TYPE_DOUBLE, &dx, DBUS_TYPE_DOUBLE, &dy, DBUS_TYPE_INVALID);
}

void RemoteDesktop::button(unsigned xButton, bool pressed)
{
    // X and Linux order the buttons differently: X button 2 becomes 0x112 and 3 becomes 0x111. Any
    // number other than 1 or 2 counts as right.
    const std::int32_t code = xButton == 1 ? btnLeft : xButton == 2 ? btnMiddle : btnRight;
    const dbus_bool_t state = pressed ? TRUE : FALSE;
    call("NotifyPointerButton", DBUS_TYPE_INT32, &code, DBUS_TYPE_BOOLEAN, &state, DBUS_TYPE_INVALID);
}

void RemoteDesktop::key(unsigned long keysym, bool pressed)
{
    // DBUS_TYPE_UINT32 is read as exactly four bytes, while unsigned long may be eight.
    const auto sym = static_cast<std::uint32_t>(keysym);
    const dbus_bool_t state = pressed ? TRUE : FALSE;
    call("NotifyKeyboardKeysym", DBUS_TYPE_UINT32, &sym, DBUS_TYPE_BOOLEAN, &state, DBUS_TYPE_INVALID);
}

} // namespace fvtest
