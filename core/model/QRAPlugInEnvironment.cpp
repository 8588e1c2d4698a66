/*
 * Keeps what the plug-in instances of one adapter share: the transport state, the registered
 * types, the live instances and the handlers that listen to them. An event about an instance goes
 * through forEachHandler, which finds the instance's handlers in a multimap and calls them one by
 * one with the handler lock released. A sample-rate change takes a longer path: sampleRateChanged
 * posts a message, and applySampleRate checks that the same registration still stands before it
 * tells the handlers. Transport, callbacks, handlers and registry have a lock each, while the
 * editor factories are shared by the whole process under one of their own.
 */
#include "core/model/QRAPlugInEnvironment.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAParameterHandler.h"
#include "core/parameters/IKXParameterSet.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <map>
#include <string>

namespace
{
/** The handler calls the current thread is inside, innermost first. A remover that is itself
    inside a call of the handler it removes must not wait for that call. */
struct ActiveHandlerCall
{
    // Address of the map entry whose handler is running. It is only compared, so an untyped
    // pointer is enough.
    const void* entry;
    ActiveHandlerCall* outer;
};

// Head of a list whose nodes live on the stack of forEachHandler. A walk pushes its frame before a
// call and puts frame.outer back afterwards, also when the call throws.
thread_local ActiveHandlerCall* tActiveHandlerCalls = nullptr;

// Counts how deep this thread is inside one entry's handler. If handler A calls B and B leads back
// to A, the answer for A is 2, and removeParameterHandler then waits for activeCalls to fall to 2,
// since it cannot reach 0 while this thread waits.
uint32_t countCallsOnThisThread (const void* entry)
{
    uint32_t count = 0;
    for (auto* call = tActiveHandlerCalls; call != nullptr; call = call->outer)
        if (call->entry == entry)
            ++count;
    return count;
}

// Guards the generic factory and the named map alike. All three are function-local statics, built
// on first use, so installing a factory does not depend on the initialisation order of other
// files.
std::mutex& genericUIFactoryLock()
{
    static std::mutex lock;
    return lock;
}

// Returns a reference to shared state, so the caller must hold genericUIFactoryLock while using
// it.
QRAPlugInEnvironment::GenericPlugInUIFactory& genericUIFactory()
{
    static QRAPlugInEnvironment::GenericPlugInUIFactory factory;
    return factory;
}

std::map<std::string, QRAPlugInEnvironment::GenericPlugInUIFactory>& namedUIFactories()
{
    static std::map<std::string, QRAPlugInEnvironment::GenericPlugInUIFactory> factories;
    return factories;
}
} // namespace

QRAPlugInEnvironment::QRAPlugInEnvironment()
{
    mTypes.reserve (128);
}

QRAPlugInEnvironment::~QRAPlugInEnvironment()
{
    mPostedWork.detach();

    // The groups are owned from addPlugInTypeGroup on and deleted once per entry, so a group must
    // be added only once. The types are reached through their groups and are not deleted here.
    for (auto* group : mTypeGroups)
        delete group;
}

void QRAPlugInEnvironment::setGenericPlugInUIFactory (GenericPlugInUIFactory factory)
{
    std::lock_guard<std::mutex> lock (genericUIFactoryLock());
    genericUIFactory() = std::move (factory);
}

void QRAPlugInEnvironment::setNamedPlugInUIFactory (const std::string& uiName, GenericPlugInUIFactory factory)
{
    std::lock_guard<std::mutex> lock (genericUIFactoryLock());
    if (factory)
        namedUIFactories()[uiName] = std::move (factory);
    else
        namedUIFactories().erase (uiName);
}

// Calls a copy of the factory, so one that is replaced or erased on another thread meanwhile stays
// usable for this call. A null name must be caught first, because the map's std::string key cannot
// be built from null.
IKXPlugInUI* QRAPlugInEnvironment::createNamedPlugInUI (const char* uiName, IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment)
{
    if (uiName == nullptr)
        return nullptr;
    GenericPlugInUIFactory factory;
    {
        std::lock_guard<std::mutex> lock (genericUIFactoryLock());
        const auto found = namedUIFactories().find (uiName);
        if (found != namedUIFactories().end())
            factory = found->second;
    }
    // Made outside the lock: an editor's construction may itself ask for factories.
    return factory ? factory (plugIn, environment) : nullptr;
}

//==============================================================================
QRATransportCallbacks QRAPlugInEnvironment::getTransportCallbacks()
{
    const std::lock_guard<std::mutex> lock (mCallbacksLock);
    return mTransportCallbacks != nullptr ? *mTransportCallbacks : QRATransportCallbacks {};
}

// The last install wins, whoever owned the record before. The copy is made before the lock is
// taken, so readers do not wait for it.
void QRAPlugInEnvironment::installTransportCallbacks (const void* owner, const QRATransportCallbacks& callbacks)
{
    auto installed = std::make_shared<const QRATransportCallbacks> (callbacks);
    const std::lock_guard<std::mutex> lock (mCallbacksLock);
    mTransportCallbacks.swap (installed);
    mTransportCallbacksOwner = owner;
    // The replaced record dies after the lock is left (installed), never under it.
}

// Takes the callbacks away only on behalf of the owner that installed the current ones. If one
// owner installs and a second one installs after it, a late withdrawal by the first changes
// nothing and returns false.
bool QRAPlugInEnvironment::withdrawTransportCallbacks (const void* owner)
{
    // Declared before the lock and so destroyed after it: the last reference to the record may go
    // here, and its functions are then released with the lock free.
    std::shared_ptr<const QRATransportCallbacks> withdrawn;
    const std::lock_guard<std::mutex> lock (mCallbacksLock);
    if (mTransportCallbacks == nullptr || mTransportCallbacksOwner != owner)
        return false;
    withdrawn.swap (mTransportCallbacks);
    mTransportCallbacksOwner = nullptr;
    return true;
}

// Reads info.flags as the caller's requests and then overwrites the whole record, so on return the
// flags hold state bits and the requests must be set again before the next call. With callbacks
// absent or disabled the answer is the kept state.
void QRAPlugInEnvironment::getTransportInfo (QRATransportInfo& info)
{
    std::shared_ptr<const QRATransportCallbacks> installed;
    {
        const std::lock_guard<std::mutex> lock (mCallbacksLock);
        installed = mTransportCallbacks;
    }
    const QRATransportCallbacks none;
    const auto& callbacks = installed != nullptr ? *installed : none;
    const uint32_t requests = info.flags;

    QRATransportInfo stored;
    {
        const std::lock_guard<std::mutex> lock (mTransportLock);
        stored = mTransportInfo;
    }

    if (callbacks.enabled)
    {
        // The callbacks ask the host; that answer is gathered without the lock, then stored.
        if (callbacks.sampleRate)
            stored.sampleRate = callbacks.sampleRate (info);

        // The sample rate and this word are refreshed on each call; the parts below only when the
        // caller requested them.
        if (callbacks.transportWord)
            stored.transportWord = callbacks.transportWord();

        // bitsAsked marks the bits that got an answer, bitsOn those whose answer has its lowest
        // bit set. If bits 0 and 2 have callbacks and only bit 2 is on, they end as 5 and 4.
        uint32_t bitsAsked = 0, bitsOn = 0;
        if ((requests & QRATransportInfo::kRequestStateBits) != 0)
            for (int bit = 0; bit < 5; ++bit)
                if (callbacks.stateBits[bit])
                {
                    bitsAsked |= 1u << bit;
                    if ((callbacks.stateBits[bit]() & 1u) != 0)
                        bitsOn |= 1u << bit;
                }

        if ((requests & QRATransportInfo::kRequestPositionWord1) != 0 && callbacks.positionWord1)
            stored.positionWord1 = callbacks.positionWord1();

        if ((requests & QRATransportInfo::kRequestPositionWords) != 0 && callbacks.positionWords)
            callbacks.positionWords (stored.positionWord2, stored.positionWord3);

        if ((requests & QRATransportInfo::kRequestTempo) != 0 && callbacks.tempo)
            stored.tempo = callbacks.tempo();

        if ((requests & QRATransportInfo::kRequestTimeSignature) != 0 && callbacks.timeSignature)
            callbacks.timeSignature (stored.timeSignatureNumerator, stored.timeSignatureDenominator);

        const std::lock_guard<std::mutex> lock (mTransportLock);
        // Merged into the flags as they are now, not as they were copied above, so a bit set on
        // another thread meanwhile survives if it was not asked for. Current flags 10 with
        // bitsAsked 5 and bitsOn 4 give 14.
        stored.flags = (mTransportInfo.flags & ~bitsAsked) | bitsOn;
        mTransportInfo = stored;
    }

    info = stored;
}

void QRAPlugInEnvironment::setTransportWord (uint64_t word) { updateTransport ([=] (QRATransportInfo& t) { t.transportWord = word; }); }
void QRAPlugInEnvironment::setPositionWord1 (int64_t word) { updateTransport ([=] (QRATransportInfo& t) { t.positionWord1 = word; }); }
void QRAPlugInEnvironment::setPositionWord2 (int64_t word) { updateTransport ([=] (QRATransportInfo& t) { t.positionWord2 = word; }); }
void QRAPlugInEnvironment::setPositionWord3 (int64_t word) { updateTransport ([=] (QRATransportInfo& t) { t.positionWord3 = word; }); }

// Both words change under one lock, so a reader cannot see the new word 2 beside the old word 3.
void QRAPlugInEnvironment::setPositionWords (int64_t word2, int64_t word3)
{
    updateTransport ([=] (QRATransportInfo& t)
    {
        t.positionWord2 = word2;
        t.positionWord3 = word3;
    });
}

void QRAPlugInEnvironment::setTempo (double tempo) { updateTransport ([=] (QRATransportInfo& t) { t.tempo = tempo; }); }

// Set as a pair for the same reason: a change from 4/4 to 6/8 does not show up as 6/4 in between.
void QRAPlugInEnvironment::setTimeSignature (int32_t numerator, int32_t denominator)
{
    updateTransport ([=] (QRATransportInfo& t)
    {
        t.timeSignatureNumerator = numerator;
        t.timeSignatureDenominator = denominator;
    });
}

// Expects bits 0 to 4, the five that getTransportInfo can ask for. Bit 3 gives mask 8, so turning
// it off in flags 13 leaves 5.
void QRAPlugInEnvironment::setTransportStateBit (int bit, bool on)
{
    const uint32_t mask = 1u << bit;
    updateTransport ([=] (QRATransportInfo& t) { t.flags = on ? (t.flags | mask) : (t.flags & ~mask); });
}

void QRAPlugInEnvironment::setTransportStateBit0 (bool on) { setTransportStateBit (0, on); }
void QRAPlugInEnvironment::setTransportStateBit1 (bool on) { setTransportStateBit (1, on); }
void QRAPlugInEnvironment::setTransportStateBit2 (bool on) { setTransportStateBit (2, on); }
void QRAPlugInEnvironment::setTransportStateBit3 (bool on) { setTransportStateBit (3, on); }
void QRAPlugInEnvironment::setTransportStateBit4 (bool on) { setTransportStateBit (4, on); }

//==============================================================================
void QRAPlugInEnvironment::addPlugInTypeGroup (IQRAPlugInTypeGroup* group)
{
    if (group == nullptr)
        return;

    mTypeGroups.push_back (group);

    for (int32_t i = 0; i < group->getPlugInTypeCount(); ++i)
    {
        if (auto* type = group->getPlugInType (i))
        {
            mTypes.push_back (type);
            // Indices run on across groups and null types take none: after a first group with 3
            // types, the next group's first type gets index 3, which is also its place in mTypes.
            type->setTypeIndex (int32_t (mTypeCount));
            ++mTypeCount;
        }
    }
}

// A group with the right manufacturer but without the type does not end the search, so several
// groups may share one code. The cast compares bit patterns: -1 matches 4294967295.
IQRAPlugInType* QRAPlugInEnvironment::findPlugInType (int32_t manufacturerCode, uint32_t typeCode)
{
    for (auto* group : mTypeGroups)
    {
        if (group->getManufacturerCode() != uint32_t (manufacturerCode))
            continue;

        const int32_t index = group->getPlugInTypeIndex (typeCode);
        if (index != -1)
            return group->getPlugInType (index);
    }

    return nullptr;
}

IQRAPlugInTypeGroup* QRAPlugInEnvironment::findPlugInTypeGroup (const std::string& shortName)
{
    for (auto* group : mTypeGroups)
        if (group->getShortName() == shortName)
            return group;

    return nullptr;
}

uint32_t QRAPlugInEnvironment::getPlugInTypeCount()
{
    return mTypeCount;
}

IQRAPlugInType* QRAPlugInEnvironment::getPlugInType (uint32_t index)
{
    return index < mTypeCount ? mTypes[index] : nullptr;
}

uint32_t QRAPlugInEnvironment::getPlugInTypeGroupCount()
{
    return uint32_t (mTypeGroups.size());
}

IQRAPlugInTypeGroup* QRAPlugInEnvironment::getPlugInTypeGroup (uint32_t index)
{
    return index < mTypeGroups.size() ? mTypeGroups[index] : nullptr;
}

// Judges a group by its first type alone. A group without a first type, or whose first type has no
// parameter set, is in neither list.
std::vector<IQRAPlugInTypeGroup*> QRAPlugInEnvironment::getTypeGroupsWithOption (bool secondOption)
{
    std::vector<IQRAPlugInTypeGroup*> result;

    for (auto* group : mTypeGroups)
    {
        auto* type = group->getPlugInType (0);
        auto* set = type != nullptr ? type->getParameterSet() : nullptr;
        if (set != nullptr && (secondOption ? set->isSecondOption() : set->isFirstOption()))
            result.push_back (group);
    }

    return result;
}

std::vector<IQRAPlugInTypeGroup*> QRAPlugInEnvironment::getTypeGroupsWithFirstOption()
{
    return getTypeGroupsWithOption (false);
}

std::vector<IQRAPlugInTypeGroup*> QRAPlugInEnvironment::getTypeGroupsWithSecondOption()
{
    return getTypeGroupsWithOption (true);
}

//==============================================================================
void QRAPlugInEnvironment::addParameterHandler (QRAParameterHandler* handler)
{
    if (handler == nullptr)
        return;

    // Asked before the lock is taken, so the handler's own code does not run under it.
    auto* plugIn = handler->getPlugIn();

    std::lock_guard<std::mutex> lock (mHandlerLock);
    // Duplicates are not filtered: a handler added twice has two entries, hears each event twice
    // and needs two removals.
    HandlerEntry entry;
    entry.handler = handler;
    mHandlers.emplace (plugIn, entry); // after the entries of the same instance
}

void QRAPlugInEnvironment::removeParameterHandler (QRAParameterHandler* handler)
{
    if (handler == nullptr)
        return;

    auto* plugIn = handler->getPlugIn();

    std::unique_lock<std::mutex> lock (mHandlerLock);

    // Skips entries already marked, so a handler added again while its old entry is still in use
    // is found by the new one.
    auto holdsHandler = [handler] (const HandlerMap::value_type& e) { return e.second.handler == handler && ! e.second.removed; };
    const auto from = mHandlers.lower_bound (plugIn);
    auto found = std::find_if (from, mHandlers.end(), holdsHandler);

    // The handler may have been registered while it answered another instance.
    if (found == mHandlers.end())
    {
        found = std::find_if (mHandlers.begin(), from, holdsHandler);
        if (found == from)
            return;
    }

    auto& entry = found->second;
    entry.removed = true;

    // Calls on this thread (the handler removing itself, or a handler removing it from inside
    // a nested call) are still on the stack and return later; calls on other threads are
    // waited for, so the caller may delete the handler once this returns.
    const uint32_t ownCalls = countCallsOnThisThread (&entry);
    // With one call on this thread and one on another, activeCalls is 2 and ownCalls is 1, so this
    // waits for the other call alone.
    if (entry.activeCalls > ownCalls)
    {
        // Keeps finishHandlerCall from erasing the entry while the wait condition still refers to
        // it.
        ++entry.waitingRemovers;
        mHandlerCallsDone.wait (lock, [&entry, ownCalls] { return entry.activeCalls <= ownCalls; });
        --entry.waitingRemovers;
    }

    // If calls of this thread are still on the stack, the entry stays and the last
    // finishHandlerCall erases it.
    if (entry.activeCalls == 0 && entry.waitingRemovers == 0)
        mHandlers.erase (found);
}

// Ends one call and returns the entry to visit next; the caller must hold mHandlerLock. The
// successor is read after the call, so a handler added during it is included.
QRAPlugInEnvironment::HandlerMap::iterator QRAPlugInEnvironment::finishHandlerCall (HandlerMap::iterator current)
{
    auto& entry = current->second;
    --entry.activeCalls;

    // Must be taken before the erase below, which invalidates current but no other iterator of the
    // map.
    const auto next = std::next (current);

    if (entry.removed)
    {
        if (entry.activeCalls == 0 && entry.waitingRemovers == 0)
            mHandlers.erase (current);

        // Sent after each finished call and not just the last, because a remover with calls of its
        // own waits for a count above zero.
        mHandlerCallsDone.notify_all();
    }

    return next;
}

// Calls the plug-in's handlers in the order they were added. A handler added for the same plug-in
// during the walk still gets its turn, and one removed before its turn does not.
template <typename Call>
void QRAPlugInEnvironment::forEachHandler (IQRAPlugIn* plugIn, Call&& call)
{
    std::unique_lock<std::mutex> lock (mHandlerLock);

    auto current = mHandlers.lower_bound (plugIn);
    while (current != mHandlers.end() && current->first == plugIn)
    {
        auto& entry = current->second;
        if (entry.removed)
        {
            ++current;
            continue;
        }

        // A call in progress keeps its entry (and so this iterator) alive; the lock is not held
        // across the call, so the handler may call back into the environment.
        ++entry.activeCalls;
        ActiveHandlerCall frame { &entry, tActiveHandlerCalls };
        tActiveHandlerCalls = &frame;
        lock.unlock();

        try
        {
            call (*entry.handler);
        }
        catch (...)
        {
            // Without this clean-up activeCalls would stay too high and a later remover would wait
            // forever. The exception ends the walk, so the remaining handlers are not called.
            lock.lock();
            tActiveHandlerCalls = frame.outer;
            finishHandlerCall (current);
            throw;
        }

        lock.lock();
        tActiveHandlerCalls = frame.outer;
        current = finishHandlerCall (current);
    }
}

//==============================================================================
void QRAPlugInEnvironment::registerPlugIn (IQRAPlugIn* plugIn)
{
    // Registering again keeps the first number. Numbers start at 1, which leaves 0 to mean "not
    // registered".
    std::lock_guard<std::recursive_mutex> lock (mRegistryLock);
    if (mRegistry.find (plugIn) == mRegistry.end())
        mRegistry.emplace (plugIn, ++mLastRegistration);
}

bool QRAPlugInEnvironment::isPlugInRegistered (IQRAPlugIn* plugIn)
{
    std::lock_guard<std::recursive_mutex> lock (mRegistryLock);
    return mRegistry.find (plugIn) != mRegistry.end();
}

void QRAPlugInEnvironment::plugInGoingAway (IQRAPlugIn* plugIn)
{
    // Recursive, so a handler called below may use the registry on this thread. It then finds the
    // instance already gone, as the entry is erased first.
    std::lock_guard<std::recursive_mutex> lock (mRegistryLock);
    mRegistry.erase (plugIn);
    logMessage (4, "Env[%p]: Plug-in %p going away...\n", (void*) this, (void*) plugIn);
    forEachHandler (plugIn, [] (QRAParameterHandler& handler) { handler.plugInGoingAway(); });
}

bool QRAPlugInEnvironment::isReservedFlagSet()
{
    return false;
}

void QRAPlugInEnvironment::sampleRateChanged (IQRAPlugIn* plugIn, const double& sampleRate)
{
    // Stays 0 for an unregistered instance. Its change still reaches the transport state but no
    // handlers, even if the instance registers before the message runs.
    uint64_t registration = 0;
    {
        std::lock_guard<std::recursive_mutex> lock (mRegistryLock);
        const auto found = mRegistry.find (plugIn);
        if (found != mRegistry.end())
            registration = found->second;
    }

    // Copied because the reference may no longer be valid when the message runs.
    const double rate = sampleRate;
    auto environment = mPostedWork.getHandle();

    KXPortableMessageDispatcher::getInstance().post (makePortableLambdaMessage ([environment, plugIn, registration, rate] {
        environment.run ([&] (QRAPlugInEnvironment& e) { e.applySampleRate (plugIn, registration, rate); });
    }));
}

// Updates the transport rate in any case, but tells the handlers only if the address still has the
// number it had at posting. If that was 5 and a new instance at the same address got 8, the
// handlers hear nothing.
void QRAPlugInEnvironment::applySampleRate (IQRAPlugIn* plugIn, uint64_t registration, double sampleRate)
{
    updateTransport ([=] (QRATransportInfo& t) { t.sampleRate = sampleRate; });
    logMessage (4, "Env[%p]: %p s/r set to %g\n", (void*) this, (void*) plugIn, sampleRate);

    // Held until the handlers return, so that no other thread can unregister the instance between
    // the check and the calls.
    std::lock_guard<std::recursive_mutex> lock (mRegistryLock);
    const auto found = mRegistry.find (plugIn);
    if (found == mRegistry.end() || registration == 0 || found->second != registration)
        return;

    forEachHandler (plugIn, [sampleRate] (QRAParameterHandler& handler) { handler.sampleRateChanged (sampleRate); });
}

void QRAPlugInEnvironment::parameterTouched (IQRAPlugIn* plugIn, int32_t index)
{
    logMessage (4, "Env[%p]: %p param %d TOUCHED\n", (void*) this, (void*) plugIn, index);
    forEachHandler (plugIn, [index] (QRAParameterHandler& handler) { handler.parameterTouched (index); });
}

void QRAPlugInEnvironment::parameterReleased (IQRAPlugIn* plugIn, int32_t index)
{
    logMessage (4, "Env[%p]: %p param %d RELEASED\n", (void*) this, (void*) plugIn, index);
    forEachHandler (plugIn, [index] (QRAParameterHandler& handler) { handler.parameterReleased (index); });
}

void QRAPlugInEnvironment::parameterChanged (IQRAPlugIn* plugIn, uint32_t index, double value, bool flag)
{
    forEachHandler (plugIn, [=] (QRAParameterHandler& handler) { handler.parameterChanged (index, value, flag); });
}

// The arrays are passed on uncopied: they must stay valid until this returns, and a handler that
// needs them later has to copy them.
void QRAPlugInEnvironment::parametersChanged (IQRAPlugIn* plugIn,
                                              int32_t count,
                                              const uint32_t* indices,
                                              const double* values,
                                              bool flag)
{
    forEachHandler (plugIn, [=] (QRAParameterHandler& handler) { handler.parametersChanged (count, indices, values, flag); });
}

QRAImplementationHandle QRAPlugInEnvironment::loadImplementationFile (QRARuntimeArchitecture, const char*)
{
    return nullptr;
}

void QRAPlugInEnvironment::blockSizeChanged (IQRAPlugIn* plugIn, int32_t blockSize)
{
    logMessage (4, "Env[%p]: %p blocksize set to %d\n", (void*) this, (void*) plugIn, blockSize);
    forEachHandler (plugIn, [blockSize] (QRAParameterHandler& handler) { handler.blockSizeChanged (blockSize); });
}

// Answers null for any text, so releaseMetadata has nothing to free.
QRAMetadataHandle QRAPlugInEnvironment::parseMetadata (const char*)
{
    return nullptr;
}

void QRAPlugInEnvironment::releaseMetadata (QRAMetadataHandle) {}

// Calls a copy of the factory outside the lock, as createNamedPlugInUI does, and passes this
// environment along.
IKXPlugInUI* QRAPlugInEnvironment::createGenericPlugInUI (IQRAPlugIn* plugIn)
{
    GenericPlugInUIFactory factory;
    {
        std::lock_guard<std::mutex> lock (genericUIFactoryLock());
        factory = genericUIFactory();
    }

    return factory ? factory (plugIn, this) : nullptr;
}

void QRAPlugInEnvironment::deletePlugInUI (IKXPlugInUI* ui)
{
    delete ui;
}
