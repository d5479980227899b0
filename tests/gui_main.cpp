// Entry of the GUI tests: one QApplication on the offscreen platform for all of them. QApplication gives
// the C library the locale of the environment, as it does in the program.
#include "support/RunLocale.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!testing_support::holdsTheLocaleOfTheRun())
        return 1;
    return RUN_ALL_TESTS();
}
