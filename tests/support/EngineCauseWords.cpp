// Linked into every test program of the device's code: a failure of the database engine reads as it
// does in the program, which installs the same words at its start (src/app/main.cpp).
#include "core/language/EngineCauses.h"
#include "core/platform/EngineFailure.h"

namespace {

[[maybe_unused]] const platform::EngineCauseWords installed = platform::setEngineCauseWords(&engineCause);

} // namespace
