// Runs every test with the library's message thread up, as it is inside a host.
#include "core/messaging/KXMessageThread.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    KX::KXMessageThread::acquire();
    const int result = RUN_ALL_TESTS();
    KX::KXMessageThread::release();
    return result;
}
