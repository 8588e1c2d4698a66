#include "core/messaging/KXMessageThread.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <thread>

TEST (MessageThread, RunsAPostedCallOnItsOwnThread)
{
    ASSERT_TRUE (KX::KXMessageThread::isRunning());
    std::thread::id ranOn;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { ranOn = std::this_thread::get_id(); }));
    EXPECT_NE (ranOn, std::this_thread::get_id());
    EXPECT_FALSE (juce::MessageManager::getInstance()->isThisTheMessageThread());
}
