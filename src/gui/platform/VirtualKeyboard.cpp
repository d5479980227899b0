/*
 * Keeps the keyboard mode in one file-level variable and asks the platform device whether its
 * keyboard is both present and shown.
 */
#include "gui/platform/VirtualKeyboard.h"

#include "core/platform/Services.h"

namespace qtplatform {

namespace {
VKAutoShowMode g_mode = VKAutoShowMode::DefinedBySystem;
}

VKAutoShowMode vkAutoShowMode()
{
    return g_mode;
}

void setVKAutoShowMode(VKAutoShowMode mode)
{
    g_mode = mode;
}

bool virtualKeyboardVisible()
{
    const platform::Device& device = platform::device();
    return device.keyboardPresent() && device.keyboardVisible();
}

} // namespace qtplatform
