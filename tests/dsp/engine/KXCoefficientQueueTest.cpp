/*
 * Checks a coefficient queue between a pushing and a popping side: first the byte layout of its
 * default record, then scripted and random single-threaded runs, and last real threads. Records
 * carry a number in their drive gain, so a pop can be traced to its push, and encode spreads that
 * number over the whole record to expose mixed copies. The rules under test are that at most three
 * records wait, a full queue overwrites its newest, and an empty one repeats the last.
 */
#include "dsp/engine/KXCoefficientQueue.h"
#include "dsp/engine/dsp_zk_di.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
    using Coefficients = dsp_zk_di<1>::Coefficients;
    using Queue = KXCoefficientQueue<Coefficients, 5>;

    // Copies the bytes out, so a field can be read at any raw offset without needing an aligned
    // pointer or a T object there.
    template <typename T>
    T readAt (const void* base, size_t offset)
    {
        T value;
        std::memcpy (&value, static_cast<const unsigned char*> (base) + offset, sizeof (T));
        return value;
    }

    /** A record tagged by its drive gain. */
    Coefficients tagged (int tag)
    {
        Coefficients c;
        c.driveGain = (float) tag;
        return c;
    }

    int tagOf (const void* record)
    {
        return (int) static_cast<const Coefficients*> (record)->driveGain;
    }

    /** Every field of the record carries the same counter, so a torn copy shows. */
    Coefficients encode (uint32_t counter)
    {
        Coefficients c;
        // Starts from all zero bytes, so that the byte comparison in sameBytes depends on the
        // counter alone.
        std::memset (static_cast<void*> (&c), 0, sizeof (c));
        const auto f = (float) counter;
        const auto d = (double) counter;
        // Flags hold just the low eight bits, so counter 300 gives 44.
        const auto b = (uint8_t) (counter & 0xffu);

        c.driveGain = f;
        c.inverseDriveGain = f;
        c.bypass = counter;
        c.oversamplingFactor = counter;

        // Writes four bytes from bypassed onwards, which relies on the flags lying side by side at
        // the start of the block.
        for (auto* block : { &c.preFilter.bypassed, &c.postFilter.bypassed })
            std::memset (block, b, 4);

        c.preFilter.gain = f;
        c.postFilter.gain = f;

        for (auto* s : { &c.preFilter.sections[0], &c.preFilter.sections[1], &c.postFilter.section })
            s->b0 = s->b1 = s->b2 = s->a1 = s->a2 = d;

        for (auto* s : { &c.stage1, &c.stage2 })
        {
            s->bypassed = s->enabled = s->stageIndex = s->reserved = b;
            s->ceiling = s->threshold = s->inverseThreshold = s->makeupGain = f;
            s->ratio = s->inverseRatio = s->slopeExponent = s->kneeShape = f;
            s->attack = s->release = s->floorGain = s->sampleRate = f;
        }

        return c;
    }

    // Compares raw bytes, so padding would count too. The offsets in the layout test leave no room
    // for it: 16 + 88 + 48 + 52 + 52 = 256.
    bool sameBytes (const Coefficients& a, const Coefficients& b)
    {
        return std::memcmp (&a, &b, sizeof (Coefficients)) == 0;
    }

    /** True when every field of c carries the counter that its drive gain names, or when
        c is the default record that a queue holds before the first push. */
    bool isConsistent (const Coefficients& c)
    {
        // Takes the counter from one field, rebuilds the whole record from it and compares. The
        // default record needs its own check: its drive gain is 1, but its other fields differ
        // from encode (1).
        return sameBytes (c, encode ((uint32_t) c.driveGain)) || sameBytes (c, Coefficients());
    }
}

//==============================================================================
TEST (KXCoefficientQueue, DefaultRecordHasTheDocumentedBytes)
{
    const Coefficients c;
    const void* p = &c;

    EXPECT_EQ (readAt<float> (p, 0), 1.0f);
    EXPECT_EQ (readAt<float> (p, 4), 1.0f);
    EXPECT_EQ (readAt<uint32_t> (p, 8), 0u);
    EXPECT_EQ (readAt<uint32_t> (p, 12), 1u);

    // Both filter blocks: flags 1, 1, 1, 0, gain 1.0, every section numerator = denominator.
    const size_t filterBlocks[] = { 16, 104 };
    // Two sections make the first block 8 + 2 * 40 = 88 bytes, so the second starts at 16 + 88 =
    // 104. With one section that block ends at 152, where the stages begin.
    const int sectionCounts[] = { 2, 1 };

    for (int block = 0; block < 2; ++block)
    {
        const size_t at = filterBlocks[block];
        EXPECT_EQ (readAt<uint8_t> (p, at + 0), 1);
        EXPECT_EQ (readAt<uint8_t> (p, at + 1), 1);
        EXPECT_EQ (readAt<uint8_t> (p, at + 2), 1);
        EXPECT_EQ (readAt<uint8_t> (p, at + 3), 0);
        EXPECT_EQ (readAt<float> (p, at + 4), 1.0f);

        for (int s = 0; s < sectionCounts[block]; ++s)
        {
            const size_t section = at + 8 + 40 * (size_t) s;
            EXPECT_EQ (readAt<double> (p, section + 0), 1.0);
            EXPECT_EQ (readAt<double> (p, section + 8), -1.6486659);
            EXPECT_EQ (readAt<double> (p, section + 16), 0.665542006);
            EXPECT_EQ (readAt<double> (p, section + 24), -1.6486659);
            EXPECT_EQ (readAt<double> (p, section + 32), 0.665542006);
        }
    }

    const float stageValues[] = { 10.0f, 1.0f, 1.0f, 1.0f, 2.0f, 0.5f, -0.5f, -0.5f, 0.0625f, 0.00625f, 0.0f, 44100.0f };

    // A stage is 4 flag bytes and 12 floats, 52 bytes in all, so the second starts at 152 + 52 =
    // 204.
    for (size_t at : { (size_t) 152, (size_t) 204 })
    {
        EXPECT_EQ (readAt<uint8_t> (p, at + 0), 0);
        EXPECT_EQ (readAt<uint8_t> (p, at + 1), 1);
        EXPECT_EQ (readAt<uint8_t> (p, at + 2), 1);
        EXPECT_EQ (readAt<uint8_t> (p, at + 3), 1);

        for (size_t i = 0; i < 12; ++i)
            EXPECT_EQ (readAt<float> (p, at + 4 + 4 * i), stageValues[i]) << "stage at " << at << ", field " << i;
    }
}

TEST (KXCoefficientQueue, NewQueueHandsOutDefaultRecordsOfTheRightSize)
{
    Queue queue;
    KXCoefficientQueueInterface& q = queue;

    EXPECT_EQ (q.getCoefficientSize(), 256);

    const void* first = q.popCoefficients();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (sameBytes (*static_cast<const Coefficients*> (first), Coefficients()));
    EXPECT_EQ (q.popCoefficients(), first) << "the same default slot until the first push";
}

TEST (KXCoefficientQueue, PopsFollowTheDocumentedSequences)
{
    // 'P' pushes the next tag (1, 2, 3, ...), 'D' discards, a digit pops and expects that tag.
    struct Case { const char* name; const char* script; };
    const Case cases[] = {
        { "two pushes",            "PP1 2 2" },
        { "fourth push replaces",  "PPPP1 2 4 4" },
        { "discard skips to last", "PPPD3 3" },
        { "one per block",         "P1P2P3 3" },
        { "refill after drain",    "PPP1 2 3 PP4 5 5" },
        { "discard when empty",    "P1D1 P2" },
    };

    for (const auto& testCase : cases)
    {
        Queue queue;
        int nextTag = 1;

        // Spaces fall through and do nothing. In the second script the fourth push overwrites tag
        // 3, so the pops give 1, 2, 4 and then 4 again from the empty queue.
        for (const char* s = testCase.script; *s != 0; ++s)
        {
            if (*s == 'P')
            {
                const Coefficients c = tagged (nextTag++);
                queue.pushCoefficients (&c);
            }
            else if (*s == 'D')
            {
                queue.discardPending();
            }
            else if (*s >= '0' && *s <= '9')
            {
                EXPECT_EQ (tagOf (queue.popCoefficients()), *s - '0') << testCase.name << " at '" << s << "'";
            }
        }
    }
}

TEST (KXCoefficientQueue, MatchesTheIndexModelOverLongRandomRuns)
{
    // The documented index arithmetic, with a discard taking effect at the next pop.
    struct Model
    {
        int slots[5] = { 1, 1, 1, 1, 1 }; // the default record carries tag 1
        int read = 0, write = 0;
        bool discard = false;

        void push (int tag)
        {
            // With three records waiting, a push replaces the newest: for read 0 and write 3 it
            // lands in slot 2. Writes therefore reach only slots read to read + 2, never read + 4,
            // which holds the record last popped and perhaps still in use.
            if ((write - read + 5) % 5 >= 3)
            {
                slots[(write + 4) % 5] = tag;
            }
            else
            {
                slots[write] = tag;
                write = (write + 1) % 5;
            }
        }

        int pop()
        {
            // Only pop moves read, so a discard waits until here. Records pushed between the
            // discard and this pop are skipped too, except the newest, which the final return
            // hands out.
            if (discard)
            {
                read = write;
                discard = false;
            }

            if (read != write)
            {
                const int tag = slots[read];
                read = (read + 1) % 5;
                return tag;
            }

            // Adding 4 steps back one slot modulo 5 without going negative. After a drain that is
            // the last popped record, after a discard the newest pushed one.
            return slots[(read + 4) % 5];
        }
    };

    // The fixed seed makes a failing step repeatable.
    std::mt19937 random (1234);
    Queue queue;
    Model model;
    int tag = 1;

    for (int step = 0; step < 20000; ++step)
    {
        const auto choice = random() % 10;

        if (choice < 5)
        {
            const Coefficients c = tagged (++tag);
            queue.pushCoefficients (&c);
            model.push (tag);
        }
        else if (choice < 9)
        {
            ASSERT_EQ (tagOf (queue.popCoefficients()), model.pop()) << "step " << step;
        }
        else
        {
            queue.discardPending();
            model.discard = true;
        }
    }
}

//==============================================================================
TEST (KXCoefficientQueueThreads, RecordsArriveWholeAndInOrder)
{
    Queue queue;
    constexpr uint32_t kLast = 60000;
    std::atomic<bool> done { false };
    std::atomic<int> failures { 0 };

    std::thread producer ([&]
    {
        // Starts at 2 because the default record reads as counter 1, so the order check holds from
        // the very first pop.
        for (uint32_t counter = 2; counter <= kLast; ++counter)
        {
            const Coefficients c = encode (counter);
            queue.pushCoefficients (&c);

            if ((counter & 63) == 0)
                std::this_thread::yield();
        }
    });

    std::thread consumer ([&]
    {
        uint32_t previous = 0;
        uint32_t blocks = 0;

        while (! done.load())
        {
            const auto* c = static_cast<const Coefficients*> (queue.popCoefficients());

            // Read the record twice with a pause, as a block would: it must not change
            // under the reader.
            const Coefficients first = *c;
            std::this_thread::yield();
            const Coefficients second = *c;

            const auto counter = (uint32_t) first.driveGain;

            // Equal counters pass, as an empty queue repeats its last record, and so do gaps, as a
            // full queue overwrites. For the order, only a step backwards fails.
            if (! sameBytes (first, second) || ! isConsistent (first) || counter < previous)
                failures.fetch_add (1);

            previous = counter;
            ++blocks;

            // No later push can overwrite the producer's final record, so it must arrive and end
            // this loop.
            if (counter == kLast)
                done.store (true);
        }

        EXPECT_GT (blocks, 0u);
    });

    producer.join();
    consumer.join();

    EXPECT_EQ (failures.load(), 0);
    // Both threads have ended and the queue is drained, so this pop repeats the final record.
    EXPECT_EQ ((uint32_t) static_cast<const Coefficients*> (queue.popCoefficients())->driveGain, kLast)
        << "the latest record is never lost";
}

TEST (KXCoefficientQueueThreads, DiscardFromAThirdThreadOnlySkipsForward)
{
    Queue queue;
    constexpr uint32_t kLast = 30000;
    std::atomic<bool> done { false };
    std::atomic<int> failures { 0 };

    std::thread producer ([&]
    {
        for (uint32_t counter = 2; counter <= kLast; ++counter)
        {
            const Coefficients c = encode (counter);
            queue.pushCoefficients (&c);
        }
    });

    std::thread resetter ([&]
    {
        while (! done.load())
        {
            queue.discardPending();
            std::this_thread::yield();
        }
    });

    std::thread consumer ([&]
    {
        uint32_t previous = 0;

        while (! done.load())
        {
            const auto* c = static_cast<const Coefficients*> (queue.popCoefficients());
            const Coefficients copy = *c;
            const auto counter = (uint32_t) copy.driveGain;

            if (! isConsistent (copy) || counter < previous)
                failures.fetch_add (1);

            previous = counter;

            // A discard may drop waiting records but not the newest, so kLast still arrives and
            // stops both this loop and the resetter. A queue that lost it would leave the test
            // running forever.
            if (counter == kLast)
                done.store (true);
        }
    });

    producer.join();
    consumer.join();
    resetter.join();

    EXPECT_EQ (failures.load(), 0);
}
