/*
 * Maps procedure ids to create functions and calls them on request, with Create relying on Find
 * for the lookup.
 */
#include "platform/aax/AAX_CProcedureRegistry.h"

AAX_Result AAX_CProcedureRegistry::Add (AAX_CreateObjectProc proc, AAX_CProcPtrID id)
{
    if (proc == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // emplace leaves an existing entry alone, so the first procedure registered under an id stays.
    if (! mProcedures.emplace (id, proc).second)
        return AAX_ERROR_DUPLICATE;
    return AAX_SUCCESS;
}

AAX_CreateObjectProc AAX_CProcedureRegistry::Find (AAX_CProcPtrID id) const
{
    const auto found = mProcedures.find (id);
    return found == mProcedures.end() ? nullptr : found->second;
}

void* AAX_CProcedureRegistry::Create (AAX_CProcPtrID id) const
{
    const auto proc = Find (id);
    return proc != nullptr ? proc() : nullptr;
}
