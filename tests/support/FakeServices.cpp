/*
 * Queue-driven fakes of the prompt and modal services, and a fake device that records what it was
 * asked to do. FakeServices points its fake paths at its own two temporary folders.
 */
#include "support/FakeServices.h"

#include "core/platform/Errors.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace testing_support {

void FakePrompts::question(const std::string& text, platform::Buttons buttons,
                           const std::function<void(int)>& onAnswer)
{
    questions.push_back(text);
    // A YesNo question with nothing queued gets No; any other gets Cancel.
    int answer = buttons == platform::Buttons::YesNo ? platform::mrNo : platform::mrCancel;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    if (onAnswer)
        onAnswer(answer);
}

void FakeModalRunner::run(platform::ModalForm& form, const std::function<void(int)>& onResult)
{
    ++shown;
    int result = platform::mrCancel;
    if (!scripts.empty()) {
        // Moved out before the pop, because pop_front destroys the front element.
        Script script = std::move(scripts.front());
        scripts.pop_front();
        result = script(form);
    }
    if (onResult)
        onResult(result);
}

void FakeDevice::openUrl(const std::string& url)
{
    openedUrls.push_back(url);
    // Recorded before the throw, so a test can check both the URL and the program's handling of
    // the failure.
    throw platform::Error("Niet ondersteund!");
}

void FakeDevice::showKeyboard(const platform::Rect& bounds)
{
    kbPresent = true;
    kbVisible = true;
    // Kept so that hideKeyboard can tell the listener the last bounds shown.
    kbBounds = bounds;
    if (listener)
        listener(true, bounds);
}

void FakeDevice::hideKeyboard()
{
    kbVisible = false;
    if (listener)
        listener(false, kbBounds);
}

FakeServices::FakeServices()
{
    paths.data = dataDir.path();
    paths.temp = tempDir.path();
}

} // namespace testing_support
