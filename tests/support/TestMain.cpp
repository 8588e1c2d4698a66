// Runs every test with the library's message thread up, as it is inside a host.
#include "core/messaging/KXMessageThread.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // No test may reach the internet: the editors' update check stays off unless a test sets up
    // its own service (a loopback server or a fake transport).
    setenv ("KX_NO_UPDATE_CHECK", "1", 1);
    ::testing::InitGoogleTest (&argc, argv);
    KX::KXMessageThread::acquire();
    const int result = RUN_ALL_TESTS();
    KX::KXMessageThread::release();
    return result;
}
