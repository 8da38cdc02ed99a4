#include "platform/gui/detail/QtStartup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/module/LoadableModule.h"
#include "platform/text/VisibleText.h"

namespace platform::gui {

namespace {

// The platforms bundles carry, by the names QT_QPA_PLATFORM gives them.
constexpr char kX11Platform[] = "xcb";
constexpr char kWaylandPlatform[] = "wayland";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// What a library said, as one line for a reason.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The platform a QT_QPA_PLATFORM value names first ("wayland;xcb", "xcb:option").
std::string FirstPlatform(const std::string& value) {
  return value.substr(0, value.find_first_of(";:"));
}

std::string PluginFile(const std::string& plugins, const std::string& platform) {
  // Wayland's platform plugin is named for the buffers it draws into.
  const std::string name = platform == kWaylandPlatform ? "wayland-generic" : platform;
  return plugins + "/platforms/libq" + name + ".so";
}

std::string g_waylandSaid;

void HoldWaylandMessage(const char* format, va_list arguments) {
  char line[512];
  vsnprintf(line, sizeof line, format, arguments);
  g_waylandSaid += line;
}

// The compositor's error texts reach this log as it sent them: shown through the filter.
void PrintWaylandMessage(const char* format, va_list arguments) {
  char line[1024];
  vsnprintf(line, sizeof line, format, arguments);
  fputs(platform::text::VisibleText(line).c_str(), stderr);
}

// Connects to the Wayland compositor and lets go of it again; what the library says
// meanwhile (such as a missing XDG_RUNTIME_DIR) becomes part of the reason. A socket
// handed down in WAYLAND_SOCKET can be used only once: it is left to Qt.
bool CanReachWaylandDisplay(std::string* reason) {
  if (!Environment("WAYLAND_SOCKET").empty()) return true;
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) {
    *reason = "no Wayland display (WAYLAND_DISPLAY is not set)";
    return false;
  }
  g_waylandSaid.clear();
  wl_log_set_handler_client(HoldWaylandMessage);
  wl_display* display = wl_display_connect(nullptr);
  wl_log_set_handler_client(PrintWaylandMessage);
  if (display == nullptr) {
    const std::string said = OneLine(g_waylandSaid);
    *reason = "the Wayland display " + name + " cannot be reached or refused the connection" +
              (said.empty() ? "" : ": " + said);
    return false;
  }
  wl_display_disconnect(display);
  return true;
}

// Connects to the X display and lets go of it again. The library writes a display's
// refusal (such as "Authorization required, ...") straight to standard error; it is
// caught here, so that the reason given says it and the run says nothing else.
bool CanReachX11Display(std::string* reason) {
  std::string display = Environment("DISPLAY");
  if (display.empty()) {
    *reason = "no X display to show windows on (DISPLAY is not set)";
    return false;
  }
  int pipeEnds[2] = {-1, -1};
  int savedError = -1;
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
    savedError = dup(STDERR_FILENO);
    if (savedError < 0 || dup2(pipeEnds[1], STDERR_FILENO) < 0) {
      if (savedError >= 0) close(savedError);
      savedError = -1;
    }
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  std::string refusal;
  if (savedError >= 0) {
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
      refusal.append(buffer, static_cast<size_t>(got));
    }
  }
  for (int end : pipeEnds) {
    if (end >= 0) close(end);
  }
  if (error == 0) return true;
  refusal = OneLine(refusal);
  if (!refusal.empty()) {
    *reason = "the X display " + display + " refused the connection: " + refusal;
  } else {
    *reason = "the X display " + display + " cannot be reached or refused the connection";
  }
  return false;
}

// Without a session bus, the first of Qt's D-Bus users (the accessibility bridge, the
// desktop's theme) would have the D-Bus library autolaunch one: a daemon that outlives
// the run, tied to the X display, with its address written into the home folder. Such a
// run goes without a bus; accessibility needs the bus the desktop gives. A bus is there
// when its address is set or the per-user socket of XDG_RUNTIME_DIR exists.
void KeepFromAutolaunchingBus() {
  if (!Environment("DBUS_SESSION_BUS_ADDRESS").empty()) return;
  std::string runtime = Environment("XDG_RUNTIME_DIR");
  struct stat socket {};
  if (!runtime.empty() && stat((runtime + "/bus").c_str(), &socket) == 0 &&
      S_ISSOCK(socket.st_mode) && socket.st_uid == getuid()) {
    return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

QtMessageHandler g_previousHandler = nullptr;
bool g_holding = false;
std::vector<HeldMessage> g_held;

// What Qt says on every start that is no fault: the windows draw with the raster engine
// into shared memory, so no GL buffer plugin is carried for Wayland, and Qt's Wayland
// platform reports that it found none.
bool IsExpectedNotice(const QMessageLogContext& context, const QString& text) {
  return context.category != nullptr && qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
         (text.startsWith(QLatin1String("Failed to load client buffer integration")) ||
          text.startsWith(QLatin1String("Available client buffer integrations")));
}

void GuardingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg && IsExpectedNotice(context, text)) return;
  if (type == QtFatalMsg) {
    const std::string line =
        platform::text::VisibleText(text.toStdString(), platform::text::LineBreaks::kShown);
    fflush(stdout);
    fprintf(stderr, "Installer: no windows can be shown: the window system stopped: %s\n",
            line.c_str());
    fflush(stderr);
    _exit(0);
  }
  if (g_holding) {
    g_held.push_back({type, context.file ? context.file : "",
                      context.function ? context.function : "",
                      context.category ? context.category : "", context.line, text});
    return;
  }
  // Qt's messages quote what came from outside (a title, the application's id, what the
  // display server said): the terminal is given them through the filter.
  const std::u16string shown = platform::text::VisibleText(text.toStdU16String());
  if (g_previousHandler != nullptr) {
    g_previousHandler(type, context, QString::fromStdU16String(shown));
  }
}

}  // namespace

void GuardQtStart() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    g_previousHandler = qInstallMessageHandler(GuardingHandler);
  }
  g_holding = true;
}

void QtStartDone() {
  g_holding = false;
  std::vector<HeldMessage> held;
  held.swap(g_held);
  for (const HeldMessage& message : held) {
    QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                               message.category.c_str());
    GuardingHandler(message.type, context, message.text);
  }
}

bool PrepareQtStart(std::string* reason) {
  for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
                           "QT_STYLE_OVERRIDE", "QT_QPA_GENERIC_PLUGINS"}) {
    unsetenv(name);
  }
  // Run as root (through sudo or pkexec), Qt would start a session bus of its own
  // when none is named, and that bus leaves root's files in the user's home
  // (~/.dbus/session-bus). An address that leads nowhere starts nothing.
  const std::string bus = Environment("DBUS_SESSION_BUS_ADDRESS");
  if (geteuid() == 0 && (bus.empty() || bus.rfind("autolaunch:", 0) == 0)) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
  }
  std::string executable = module::ExecutableFolder();
  std::error_code failure;
  std::string carried = executable.empty() ? "" : executable + "/../PlugIns";
  bool bundled = !carried.empty() && std::filesystem::is_directory(carried, failure);
  std::string plugins =
      bundled ? carried : QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
  QCoreApplication::setLibraryPaths(QStringList{QString::fromStdString(plugins)});
  KeepFromAutolaunchingBus();

  std::string platform = FirstPlatform(Environment("QT_QPA_PLATFORM"));
  if (platform.empty() ||
      (bundled && !std::filesystem::exists(PluginFile(plugins, platform), failure))) {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // The desktop's own window system when it answers, its X server otherwise
    // (XWayland, or an X11 desktop).
    std::string waylandWhy;
    if (CanReachWaylandDisplay(&waylandWhy)) {
      platform = kWaylandPlatform;
    } else if (Environment("DISPLAY").empty() && !Environment("WAYLAND_DISPLAY").empty()) {
      *reason = waylandWhy;
      return false;
    } else if (Environment("DISPLAY").empty()) {
      *reason =
          "no display to show windows on: neither a Wayland one (WAYLAND_DISPLAY is not set) "
          "nor an X one (DISPLAY is not set)";
      return false;
    } else {
      platform = kX11Platform;
    }
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
#else
    return true;
#endif
  } else if (platform == kWaylandPlatform && !CanReachWaylandDisplay(reason)) {
    return false;
  }
  if (platform == kX11Platform && !CanReachX11Display(reason)) return false;
  if (platform != kX11Platform && platform != kWaylandPlatform) return true;
  std::string why;
  if (module::LoadModuleEntry(PluginFile(plugins, platform), "qt_plugin_instance", &why) ==
      nullptr) {
    *reason = std::string(platform == kX11Platform ? "the X11" : "the Wayland") +
              " window plugin cannot be loaded: " + why;
    return false;
  }
  return true;
}

}  // namespace platform::gui
