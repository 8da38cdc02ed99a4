/*
 * Turns handle-based event calls into operations on live windows and handlers, and runs the Qt
 * event loops behind them. Handles are resolved through FromHandle before use, and a stale one
 * ends the call. The application loop pointer and each window's modalLoop refer to a QEventLoop on
 * the stack of the function running it, so non-null means running and the quit functions end the
 * loop through that pointer.
 */
#include "platform/gui/EventManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/EventHandler.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

// The application event loop is a loop of its own rather than QApplication::exec:
// ending that one would end every modal loop running inside it as well.
QEventLoop* g_applicationLoop = nullptr;

}  // namespace

OSStatus InstallWindowEventHandler(WindowRef window, EventHandlerUPP handler, UInt32 numTypes,
                                   const EventTypeSpec* list, void* userData,
                                   EventHandlerRef* outRef) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (handler == nullptr || numTypes == 0 || list == nullptr) return paramErr;
  // The list is copied into a vector, so the caller's array need only last for this call.
  EventHandler* installed =
      live->AddHandler(handler, std::vector<EventTypeSpec>(list, list + numTypes), userData);
  if (outRef != nullptr) *outRef = installed;
  return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  EventHandler* live = EventHandler::FromHandle(handler);
  if (live == nullptr) return errInvalidEventHandlerRef;
  live->Owner()->RemoveHandler(live);
  return noErr;
}

OSStatus SendEventToWindow(WindowRef window, Event* event) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (event == nullptr) return paramErr;
  return live->Deliver(*event) == Window::Delivery::kNotHandled ? eventNotHandledErr : noErr;
}

void RunApplicationEventLoop() {
  // A nested call must not overwrite the pointer to the outer loop, or that one could no longer be
  // quit.
  if (!WindowSystemStarted() || g_applicationLoop != nullptr) return;
  QEventLoop loop;
  g_applicationLoop = &loop;
  loop.exec();
  // Cleared before the local loop is destroyed, so that a later quit finds null and not a dangling
  // pointer.
  g_applicationLoop = nullptr;
  DeleteDisposedWidgets();
}

void QuitApplicationEventLoop() {
  if (g_applicationLoop != nullptr) g_applicationLoop->exit(0);
}

bool IsApplicationEventLoopRunning() { return g_applicationLoop != nullptr; }

OSStatus RunAppModalLoopForWindow(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  // A window has room for one loop pointer; a second loop would replace it and leave the first
  // without a way to be quit.
  if (live->modalLoop != nullptr) return paramErr;
  QWidget* widget = live->Widget();
  Qt::WindowModality previous = widget->windowModality();
  if (!live->IsSheet() && previous != Qt::ApplicationModal) {
    // Qt takes a new modality only when the window is shown again.
    bool visible = widget->isVisible();
    if (visible) widget->hide();
    widget->setWindowModality(Qt::ApplicationModal);
    if (visible) widget->show();
  }
  QEventLoop loop;
  live->modalLoop = &loop;
  loop.exec(QEventLoop::DialogExec);
  // The window object outlives its disposal, so it may be looked at here either way.
  live->modalLoop = nullptr;
  // A sheet's modality was never changed, and a window disposed during the loop has none to
  // restore.
  if (live->Alive() && !live->IsSheet()) live->Widget()->setWindowModality(previous);
  DeleteDisposedWidgets();
  return noErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (live->modalLoop == nullptr) return errWindowNotInModalLoop;
  live->modalLoop->exit(0);
  return noErr;
}

bool IsWindowInModalLoop(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr && live->modalLoop != nullptr;
}

void PumpOneEvent() {
  if (!WindowSystemStarted()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

OSStatus PostCommandToWindow(WindowRef window, UInt32 commandID) {
  if (Window::FromHandle(window) == nullptr) return errInvalidWindowRef;
  // The queued call captures the handle and not the resolved window, and looks it up again when it
  // runs, because the window may be disposed of in between.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [window, commandID] {
        Window* live = Window::FromHandle(window);
        if (live == nullptr) return;
        {
          // The inner block ends this scope as soon as Deliver is done, so that
          // DeleteDisposedWidgets runs outside it.
          WidgetHandlerScope scope;
          Event event;
          event.eventClass = kEventClassCommand;
          event.eventKind = kEventCommandProcess;
          event.command = HICommand{0, commandID};
          live->Deliver(event);
        }
        DeleteDisposedWidgets();
      },
      Qt::QueuedConnection);
  return noErr;
}

bool WaitUntilWindowDrawn(WindowRef window) {
  constexpr int kLongestWaitMs = 2000;
  constexpr int kWakeUpMs = 50;
  QElapsedTimer clock;
  clock.start();
  // Wakes the waiting below up now and then, should the window system stay silent.
  QTimer wakeUp;
  wakeUp.start(kWakeUpMs);
  for (;;) {
    // Looked up afresh in each round, since the events handled in the last one may have hidden or
    // disposed of the window.
    Window* live = Window::FromHandle(window);
    if (live == nullptr || !live->Widget()->isVisible()) return false;
    QWindow* handle = live->Widget()->windowHandle();
    if (handle != nullptr && handle->isExposed() && live->paintsSinceShown > 0) return true;
    // Tested after the success check, so a window drawn during the last wait still counts. With a
    // silent window system the timer wakes the loop about every 50 ms, and the first check at or
    // past 2000 ms gives up.
    if (clock.elapsed() >= kLongestWaitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace platform::gui
