// The replacements behind KXTest::RealtimeChecker. Everything here runs inside allocations and
// lock calls of the whole process, the dynamic loader's early ones included: no allocation, no
// lock and no static object with a constructor on those paths.
#include "KXRealtimeChecker.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// g++ announces its sanitizers with __SANITIZE_*__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KX_RT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature call needs an #if of its own: a preprocessor that lacks it could not parse the
// call as part of the #elif above.
#define KX_RT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KX_RT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KX_RT_TSAN 1
#endif
#endif

#if defined(KX_RT_TSAN)
// Both switches are defined as 0 or 1 in every build, so they serve in #if and also as plain
// values in countsLocks and countsMalloc.
#define KX_RT_COUNT_LOCKS 0
#else
#define KX_RT_COUNT_LOCKS 1
#endif

// A sanitizer brings its own malloc, which must stay the one everybody calls.
#if defined(KX_RT_ASAN) || defined(KX_RT_TSAN)
#define KX_RT_COUNT_MALLOC 0
#else
#define KX_RT_COUNT_MALLOC 1
#endif

namespace
{
// Constant-initialised atomics: no constructor runs at start-up, so an allocation or lock made
// before main already finds them usable. A member that needs a run-time constructor would break
// that.
struct Counters
{
    std::atomic<uint64_t> allocations { 0 };
    std::atomic<uint64_t> locks { 0 };
    std::atomic<uint64_t> lockWaits { 0 };
};

// The counters of the checker that marked this thread; null on unmarked threads.
thread_local Counters* tCounters = nullptr;

// The one set of counts in the process. Every marked thread adds to it and every RealtimeChecker
// object reads and resets it.
Counters gCounters;

// Address ranges whose lock calls are not counted (a host's own code).
constexpr int kMaxIgnored = 8;
// One loaded object's addresses, start included and end excluded. An entry means something only
// while its index is below gIgnoredCount.
struct Range
{
    std::atomic<uintptr_t> start { 0 };
    std::atomic<uintptr_t> end { 0 };
};
Range gIgnored[kMaxIgnored];
std::atomic<int> gIgnoredCount { 0 };

// Relaxed order is enough, as the counts are plain tallies that publish no other data. An unmarked
// thread pays only for the null test.
void countAllocation() noexcept
{
    if (Counters* counters = tCounters)
        counters->allocations.fetch_add (1, std::memory_order_relaxed);
}

// Under ThreadSanitizer lock calls are not counted (its runtime owns them).
#if KX_RT_COUNT_LOCKS
bool isIgnoredCaller (const void* caller) noexcept
{
    const auto pc = reinterpret_cast<uintptr_t> (caller);
    // Pairs with the release store in ignoreLocksOf: a reader that sees count 1 also sees both
    // addresses of slot 0, which is why the loads in the loop can be relaxed.
    const int count = gIgnoredCount.load (std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (pc >= gIgnored[i].start.load (std::memory_order_relaxed) && pc < gIgnored[i].end.load (std::memory_order_relaxed))
            return true;
    return false;
}

/** The counters a lock call of caller counts in; null when it counts nowhere. */
Counters* lockCounters (const void* caller) noexcept
{
    // The thread's mark is tested first, so unmarked threads never scan the ranges. A non-null
    // answer has already added one to locks; the caller adds only the wait.
    Counters* counters = tCounters;
    if (counters == nullptr || isIgnoredCaller (caller))
        return nullptr;
    counters->locks.fetch_add (1, std::memory_order_relaxed);
    return counters;
}

template <typename Fn>
Fn nextSymbol (const char* name) noexcept
{
    // RTLD_NEXT searches the objects after this one, so it finds the threading library's function.
    // A plain lookup could return the replacement defined here, which would then call itself
    // without end.
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}

using MutexLock = int (*) (pthread_mutex_t*);
using MutexTimedLock = int (*) (pthread_mutex_t*, const struct timespec*);
using RwLock = int (*) (pthread_rwlock_t*);
using CondWait = int (*) (pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);

// Resolved on first use; a race between two first uses resolves the same address twice.
std::atomic<MutexLock> gMutexLock { nullptr };
std::atomic<MutexTimedLock> gMutexTimedLock { nullptr };
std::atomic<RwLock> gRwRead { nullptr };
std::atomic<RwLock> gRwWrite { nullptr };
std::atomic<CondWait> gCondWait { nullptr };
std::atomic<CondTimedWait> gCondTimedWait { nullptr };

template <typename Fn>
Fn real (std::atomic<Fn>& cached, const char* name) noexcept
{
    // The replacements go through this on each call, but dlsym runs only while the slot is null.
    // No lock or function-local static guards it, because guarding a first use could itself lock
    // and re-enter the replacements.
    Fn fn = cached.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = nextSymbol<Fn> (name);
        cached.store (fn, std::memory_order_release);
    }
    return fn;
}
#endif

// Carries the address to look for into findObject and the bounds of the object that holds it back
// out; start and end are set only on a match.
struct ObjectSearch
{
    uintptr_t address;
    uintptr_t start;
    uintptr_t end;
};

// Called by dl_iterate_phdr once per loaded object. Returning 1 ends the iteration and becomes its
// result; 0 goes on to the next object, so a search without a match ends with 0.
int findObject (struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ObjectSearch*> (data);
    uintptr_t start = UINTPTR_MAX, end = 0;
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        const uintptr_t from = info->dlpi_addr + header.p_vaddr;
        const uintptr_t to = from + header.p_memsz;
        // The range spans the lowest to the highest loaded segment, gaps included, while the match
        // needs a real segment. With load address 0x1000 and segments at 0x0 (size 0x500) and
        // 0x2000 (size 0x300), address 0x3100 matches the second and the range becomes 0x1000 to
        // 0x3300.
        start = std::min (start, from);
        end = std::max (end, to);
        holds = holds || (search->address >= from && search->address < to);
    }
    if (! holds)
        return 0;
    search->start = start;
    search->end = end;
    return 1;
}
} // namespace

//==============================================================================
namespace KXTest
{
// The counts are shared by the whole process, so making a checker also clears what an earlier one
// counted.
RealtimeChecker::RealtimeChecker()
{
    reset();
}

RealtimeChecker::~RealtimeChecker()
{
    unmarkCurrentThread();
    // Dropping the count to zero is enough to forget the ignored objects: the old addresses stay
    // in the array, but no reader looks past the count.
    gIgnoredCount.store (0, std::memory_order_release);
}

void RealtimeChecker::markCurrentThread()
{
    // Several threads may be marked; their calls add up in the same totals and cannot be told
    // apart afterwards.
    tCounters = &gCounters;
}

void RealtimeChecker::unmarkCurrentThread()
{
    tCounters = nullptr;
}

void RealtimeChecker::ignoreLocksOf (const void* address)
{
    ObjectSearch search { reinterpret_cast<uintptr_t> (address), 0, 0 };
    // The slot is read here and published at the end, so calls must not overlap, or two would fill
    // the same slot. With eight ranges stored, or an address in no loaded object, the call changes
    // nothing.
    const int slot = gIgnoredCount.load();
    if (slot >= kMaxIgnored || dl_iterate_phdr (&findObject, &search) == 0)
        return;
    gIgnored[slot].start.store (search.start);
    gIgnored[slot].end.store (search.end);
    // Must come after both address stores: a lock call on another thread may read the slot as soon
    // as the count includes it.
    gIgnoredCount.store (slot + 1, std::memory_order_release);
}

void RealtimeChecker::reset()
{
    // Three separate stores, not one step: a marked thread that is running meanwhile can add
    // between them. Reset while it is idle for exact counts.
    gCounters.allocations.store (0);
    gCounters.locks.store (0);
    gCounters.lockWaits.store (0);
}

RealtimeCounts RealtimeChecker::counts() const
{
    // The values are loaded one after another, so they belong together only when no marked thread
    // is counting.
    return { gCounters.allocations.load(), gCounters.locks.load(), gCounters.lockWaits.load() };
}

bool RealtimeChecker::countsLocks()
{
    return KX_RT_COUNT_LOCKS != 0;
}

bool RealtimeChecker::countsMalloc()
{
    return KX_RT_COUNT_MALLOC != 0;
}
} // namespace KXTest

//==============================================================================
// Allocation.
#if KX_RT_COUNT_MALLOC
extern "C"
{
// glibc's own entry points. Calling them directly reaches the real allocator without dlsym, which
// may itself allocate and would come back into these replacements.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size)
{
    // Each call counts as one allocation, also when the block shrinks or stays in place.
    countAllocation();
    return __libc_realloc (block, size);
}

void free (void* block)
{
    // Releasing memory is not counted. The block must come from the same glibc allocator, as it
    // does from every replacement here.
    __libc_free (block);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    // Needs a power of two no smaller than a pointer: 16 & 15 is 0 and passes, 24 & 23 is 16 and
    // gives EINVAL. Errors are returned, and on failure result is left untouched and a rejected
    // alignment is not counted.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    countAllocation();
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}
}

namespace
{
// operator new counts here when malloc does not count itself.
void* rawAllocate (size_t size) noexcept { return __libc_malloc (size == 0 ? 1 : size); }
// Goes straight to glibc, past the counting memalign, so that one aligned new counts once. Size 0
// becomes 1 because operator new must not answer a successful request with null.
void* rawAllocateAligned (size_t size, size_t alignment) noexcept { return __libc_memalign (alignment, size == 0 ? 1 : size); }
void rawFree (void* block) noexcept { __libc_free (block); }
} // namespace
#else
namespace
{
void* rawAllocate (size_t size) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    // In this branch the sanitizer's allocator serves the request, so its checks still see the
    // block; posix_memalign reports failure by its result, turned into null here.
    void* block = nullptr;
    return posix_memalign (&block, alignment, size == 0 ? 1 : size) == 0 ? block : nullptr;
}
void rawFree (void* block) noexcept { std::free (block); }
} // namespace
#endif

namespace
{
// The single place where all forms of operator new count. The alignment is raised to at least a
// pointer's size, which posix_memalign demands: a request for 4 becomes 8 on a 64-bit system.
// Failure throws, or gives null for the nothrow forms.
void* allocate (size_t size, bool aligned, size_t alignment, bool nothrow)
{
    countAllocation();
    void* block = aligned ? rawAllocateAligned (size, std::max (alignment, sizeof (void*))) : rawAllocate (size);
    if (block == nullptr && ! nothrow)
        throw std::bad_alloc();
    return block;
}
} // namespace

void* operator new (size_t size) { return allocate (size, false, 0, false); }
void* operator new[] (size_t size) { return allocate (size, false, 0, false); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return allocate (size, false, 0, true); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return allocate (size, false, 0, true); }
void* operator new (size_t size, std::align_val_t a) { return allocate (size, true, size_t (a), false); }
void* operator new[] (size_t size, std::align_val_t a) { return allocate (size, true, size_t (a), false); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, true, size_t (a), true); }
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, true, size_t (a), true); }

// All forms can share rawFree, since plain and aligned blocks alike are released by free; the size
// and alignment arguments are not needed.
void operator delete (void* p) noexcept { rawFree (p); }
void operator delete[] (void* p) noexcept { rawFree (p); }
void operator delete (void* p, size_t) noexcept { rawFree (p); }
void operator delete[] (void* p, size_t) noexcept { rawFree (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }

//==============================================================================
// Locks.
#if KX_RT_COUNT_LOCKS
namespace
{
/** A lock call of caller: counted on a marked thread, and counted as a wait when the lock is
    not free at once. */
template <typename TryLock, typename Lock>
int countedLock (const void* caller, TryLock&& tryLock, Lock&& lock)
{
    if (Counters* counters = lockCounters (caller))
    {
        // A successful try already holds the lock, so the real lock must not be called again. A
        // free mutex gives locks 1 and lockWaits 0; one held elsewhere gives 1 and 1. The try
        // functions are not replaced, so the attempt adds no count.
        if (tryLock() == 0)
            return 0;
        counters->lockWaits.fetch_add (1, std::memory_order_relaxed);
    }
    return lock();
}
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    const auto lock = real (gMutexLock, "pthread_mutex_lock");
    // The return address has to be taken in the replacement itself: inside countedLock it could
    // point into this object instead of the code that asked for the lock, and the ignored ranges
    // would not match.
    return countedLock (__builtin_return_address (0), [=] { return pthread_mutex_trylock (mutex); }, [=] { return lock (mutex); });
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const struct timespec* until)
{
    const auto lock = real (gMutexTimedLock, "pthread_mutex_timedlock");
    return countedLock (__builtin_return_address (0), [=] { return pthread_mutex_trylock (mutex); }, [=] { return lock (mutex, until); });
}

int pthread_rwlock_rdlock (pthread_rwlock_t* rwlock)
{
    const auto lock = real (gRwRead, "pthread_rwlock_rdlock");
    return countedLock (__builtin_return_address (0), [=] { return pthread_rwlock_tryrdlock (rwlock); }, [=] { return lock (rwlock); });
}

int pthread_rwlock_wrlock (pthread_rwlock_t* rwlock)
{
    const auto lock = real (gRwWrite, "pthread_rwlock_wrlock");
    return countedLock (__builtin_return_address (0), [=] { return pthread_rwlock_trywrlock (rwlock); }, [=] { return lock (rwlock); });
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    const auto wait = real (gCondWait, "pthread_cond_wait");
    // There is no try form to ask first, so a condition wait counts as one lock and one wait even
    // when it returns at once.
    if (Counters* counters = lockCounters (__builtin_return_address (0)))
        counters->lockWaits.fetch_add (1, std::memory_order_relaxed);
    return wait (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    const auto wait = real (gCondTimedWait, "pthread_cond_timedwait");
    if (Counters* counters = lockCounters (__builtin_return_address (0)))
        counters->lockWaits.fetch_add (1, std::memory_order_relaxed);
    return wait (condition, mutex, until);
}
}
#endif
