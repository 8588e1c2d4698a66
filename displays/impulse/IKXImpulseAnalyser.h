#pragma once

/**
    What the impulse display asks of the object that computes the response it plots.

    The display calls process and data on its worker thread and setParameter on the message
    thread, never at the same time (it holds its lock around each call). data stays valid until
    the next process call.
*/
class IKXImpulseAnalyser
{
public:
    virtual ~IKXImpulseAnalyser() = default;

    /** The response samples of a channel (length() of them); null when there are none. */
    virtual const float* data (int channel) = 0;

    /** Computes the response from the current parameters. */
    virtual void process() = 0;

    /** Number of samples of the response. */
    virtual int length() = 0;

    virtual void setParameter (int slot, double value) = 0;
};
