#pragma once
// The program-wide rule for the on-screen keyboard. With the mode Never a field that takes the focus
// does not bring the keyboard up by itself; a tap on a field still does. Our widgets never open it on a
// focus change, so the mode is kept for the screens that set and read it; it lasts for the rest of the run.
namespace qtplatform {

enum class VKAutoShowMode { DefinedBySystem, Never, Always };

VKAutoShowMode vkAutoShowMode();
void setVKAutoShowMode(VKAutoShowMode mode);

// True while the device shows its on-screen keyboard.
bool virtualKeyboardVisible();

} // namespace qtplatform
