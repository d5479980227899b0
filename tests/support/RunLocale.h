#pragma once
// The locale that a run of the tests is meant to run under. scripts/test runs the GUI and e2e tests a
// second time under the users' locale and names it in FIELD_RUN_LOCALE; a test program whose C library
// does not hold that locale once it took the one of its environment (the system lacks it, or the
// environment names another) would pass without testing under it, so it runs no test and fails.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

// True when no locale is named for the run or the C library holds the one named; otherwise says why on
// standard error.
inline bool holdsTheLocaleOfTheRun()
{
    const char* wanted = std::getenv("FIELD_RUN_LOCALE");
    if (!wanted || !*wanted)
        return true;
    const char* held = std::setlocale(LC_ALL, nullptr);
    if (held && std::string(held) == wanted)
        return true;
    std::fprintf(stderr,
                 "This run is meant to run under the locale %s (FIELD_RUN_LOCALE), but the test program "
                 "runs under %s: the system lacks %s, or LC_ALL does not name it.\n",
                 wanted, held ? held : "no locale", wanted);
    return false;
}

} // namespace testing_support
