#pragma once
// A message for the player that must not go unseen: an error box on the desktop (SDL's simple
// message box). Without a display (no X11 or Wayland, or an off-screen or dummy video driver)
// nothing is shown; the caller prints the text on stderr as well.

#include <string>

namespace platform {

// True when a message box can be shown to someone.
bool HasDisplay();

// Shows `text` in an error box titled `title` and waits for the player to close it. False when
// no box was shown.
bool ShowErrorBox(const std::string& title, const std::string& text);

} // namespace platform
