// Entry of the tests without Qt that scripts/test also runs under the Dutch locale: the C library takes
// the locale of the environment, as it does in the program when Qt starts.
#include "support/RunLocale.h"

#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    if (!testing_support::holdsTheLocaleOfTheRun())
        return 1;
    return RUN_ALL_TESTS();
}
