// A modal message box drawn with plain Xlib, for failures that happen before (or
// without) Tk: it relies on nothing but the X server.
#pragma once

namespace quenlet::startup::platform {

// Shows the text in a window with the given title and an OK button, and returns once the
// user dismisses it (OK, Return, Escape or the window manager's close). Returns at once
// when no X display is reachable.
void ShowX11MessageBox(const char* title, const char* text);

}  // namespace quenlet::startup::platform
