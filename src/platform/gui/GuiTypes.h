// The value types and handles of the window system: windows, controls, event handlers
// and the events they receive. Header only and free of Qt, so that every layer above
// the platform can hold these handles without seeing how they are implemented.
//
// Handles are opaque pointers. A handle stays a valid address for the whole run, also
// after its object was disposed: every operation of this layer first checks that the
// object is still alive and answers with an error status (or does nothing) otherwise,
// so a stale handle is never dereferenced as a live object and never names another one.
#pragma once

#include <optional>

#include "platform/MacTypes.h"

namespace platform::gui {

class Window;
class Control;
class EventHandler;
struct Event;

}  // namespace platform::gui

using WindowRef = platform::gui::Window*;
using ControlRef = platform::gui::Control*;
using EventRef = platform::gui::Event*;
using EventHandlerRef = platform::gui::EventHandler*;

// Window classes, with the system's values.
using WindowClass = UInt32;
constexpr WindowClass kMovableModalWindowClass = 4;
constexpr WindowClass kFloatingWindowClass = 5;
constexpr WindowClass kDocumentWindowClass = 6;
constexpr WindowClass kUtilityWindowClass = 8;
constexpr WindowClass kSheetWindowClass = 11;

// Window attributes, with the system's bit values.
using WindowAttributes = UInt32;
constexpr WindowAttributes kWindowNoAttributes = 0;
constexpr WindowAttributes kWindowCloseBoxAttribute = 0x1;
constexpr WindowAttributes kWindowCollapseBoxAttribute = 0x8;
constexpr WindowAttributes kWindowResizableAttribute = 0x10;
constexpr WindowAttributes kWindowStandardHandlerAttribute = 0x2000000;

// Placement methods of RepositionWindow.
using WindowPositionMethod = UInt32;
constexpr WindowPositionMethod kWindowCenterOnMainScreen = 1;

// Theme brushes a window background can be set to.
using ThemeBrush = SInt16;
constexpr ThemeBrush kThemeBrushModelessDialogBackgroundActive = 5;
constexpr ThemeBrush kThemeBrushSheetBackgroundOpaque = 50;

// Event classes and kinds, with the system's values.
constexpr OSType kEventClassControl = FourCC("cntl");
constexpr OSType kEventClassCommand = FourCC("cmds");
constexpr OSType kEventClassTextInput = FourCC("text");
constexpr OSType kEventClassWindow = FourCC("wind");
constexpr OSType kEventClassKeyboard = FourCC("keyb");
constexpr OSType kEventClassMouse = FourCC("mous");
constexpr OSType kEventClassFont = FourCC("font");

constexpr UInt32 kEventControlHit = 1;
constexpr UInt32 kEventCommandProcess = 1;
constexpr UInt32 kEventTextInputUpdateActiveInputArea = 1;
constexpr UInt32 kEventWindowUpdate = 1;
constexpr UInt32 kEventWindowDrawContent = 2;
constexpr UInt32 kEventWindowActivated = 5;
constexpr UInt32 kEventWindowBoundsChanging = 26;
constexpr UInt32 kEventWindowBoundsChanged = 27;
constexpr UInt32 kEventWindowClose = 72;
constexpr UInt32 kEventWindowInit = 1004;
constexpr UInt32 kEventRawKeyDown = 1;
constexpr UInt32 kEventRawKeyRepeat = 2;
constexpr UInt32 kEventRawKeyUp = 3;
constexpr UInt32 kEventMouseDown = 1;
constexpr UInt32 kEventMouseUp = 2;
constexpr UInt32 kEventMouseMoved = 5;
constexpr UInt32 kEventFontPanelClosed = 1;
constexpr UInt32 kEventFontSelection = 2;

// Command IDs the window system itself sends.
constexpr UInt32 kHICommandQuit = FourCC("quit");
constexpr UInt32 kHICommandShowHideFontPanel = FourCC("shfp");

// Modifier key bits of kEventParamKeyModifiers. On this platform the Control key is
// controlKey and the Meta (Super) key is cmdKey; the standard Quit shortcut is the
// platform's own (Ctrl+Q on Linux), whatever bit it maps to.
constexpr UInt32 cmdKey = 0x100;
constexpr UInt32 shiftKey = 0x200;
constexpr UInt32 alphaLock = 0x400;
constexpr UInt32 optionKey = 0x800;
constexpr UInt32 controlKey = 0x1000;

// Mouse buttons of kEventParamMouseButton.
using EventMouseButton = UInt16;
constexpr EventMouseButton kEventMouseButtonPrimary = 1;
constexpr EventMouseButton kEventMouseButtonSecondary = 2;
constexpr EventMouseButton kEventMouseButtonTertiary = 3;

// Virtual key codes of kEventParamKeyCode for the keys that have no character of their
// own; every other key reports kVirtualKeyOther and its character.
constexpr UInt32 kVirtualKeyReturn = 0x24;
constexpr UInt32 kVirtualKeyTab = 0x30;
constexpr UInt32 kVirtualKeySpace = 0x31;
constexpr UInt32 kVirtualKeyDelete = 0x33;
constexpr UInt32 kVirtualKeyEscape = 0x35;
constexpr UInt32 kVirtualKeyEnter = 0x4C;
constexpr UInt32 kVirtualKeyLeftArrow = 0x7B;
constexpr UInt32 kVirtualKeyRightArrow = 0x7C;
constexpr UInt32 kVirtualKeyDownArrow = 0x7D;
constexpr UInt32 kVirtualKeyUpArrow = 0x7E;
constexpr UInt32 kVirtualKeyOther = 0xFFFF;

// Fonts and font style fields of ControlFontStyleRec.
constexpr SInt16 kControlUseFontMask = 0x1;
constexpr SInt16 kControlUseFaceMask = 0x2;
constexpr SInt16 kControlUseSizeMask = 0x4;
constexpr SInt16 kControlFontBigSystemFont = -1;
constexpr SInt16 kControlFontSmallSystemFont = -2;
constexpr SInt16 kControlFontSmallBoldSystemFont = -3;

// Style bits of ControlFontStyleRec::style (with kControlUseFaceMask).
constexpr SInt16 kControlStyleBold = 0x1;
constexpr SInt16 kControlStyleItalic = 0x2;

// Part code meaning "the whole control".
constexpr SInt16 kControlEntireControl = 0;

// Kinds of control, as GetControlKind reports them.
constexpr OSType kControlKindPushButton = FourCC("push");
constexpr OSType kControlKindStaticText = FourCC("stxt");
constexpr OSType kControlKindProgressBar = FourCC("prgb");
constexpr OSType kControlKindUserPane = FourCC("upan");
constexpr OSType kControlKindCheckBox = FourCC("cbox");

// Status codes of this layer.
constexpr OSStatus errInvalidWindowRef = -5600;
constexpr OSStatus errWindowNotInModalLoop = -5603;
constexpr OSStatus errWindowSystemUnavailable = -5610;
constexpr OSStatus errUnknownControl = -30584;
constexpr OSStatus errInvalidControlRef = -30585;
constexpr OSStatus errInvalidEventHandlerRef = -9875;

struct ControlID {
  OSType signature = 0;
  SInt32 id = 0;
};

struct HICommand {
  UInt32 attributes = 0;
  UInt32 commandID = 0;
};

struct EventTypeSpec {
  OSType eventClass = 0;
  UInt32 eventKind = 0;
};

// The font of a control: which fields count is said by flags (kControlUse...Mask).
// font is a system font number (kControlFont...SystemFont) or 0 for the default font;
// size is in points.
struct ControlFontStyleRec {
  SInt16 flags = 0;
  SInt16 font = 0;
  SInt16 size = 0;
  SInt16 style = 0;
};

namespace platform::gui {

// One event as a handler receives it: its class and kind and the parameters that this
// kind of event carries. A parameter the event does not carry is empty (std::nullopt or
// null), and readers apply the default the event's kind defines. Coordinates of mouse
// locations and window bounds are global (screen) coordinates.
struct Event {
  OSType eventClass = 0;
  UInt32 eventKind = 0;

  // Direct object: the command of a 'cmds' event, the control of a 'cntl' event, the
  // window of a 'wind' event.
  std::optional<HICommand> command;
  ControlRef control = nullptr;
  WindowRef window = nullptr;

  // 'mous' and 'keyb' events.
  std::optional<Point> mouseLocation;
  std::optional<UInt32> keyModifiers;
  std::optional<EventMouseButton> mouseButton;
  std::optional<UInt32> clickCount;
  std::optional<UInt32> keyCode;
  std::optional<char32_t> keyCharacter;

  // 'wind' bounds events. A handler of kEventWindowBoundsChanging may change
  // currentBounds; on this platform the window system does not take the change back.
  std::optional<Rect> originalBounds;
  std::optional<Rect> previousBounds;
  std::optional<Rect> currentBounds;
};

}  // namespace platform::gui

// A handler answers noErr when it handled the event and eventNotHandledErr when it
// declined, so that the next handler and finally the standard handling see it.
using EventHandlerProcPtr = OSStatus (*)(EventRef event, void* userData);
using EventHandlerUPP = EventHandlerProcPtr;
