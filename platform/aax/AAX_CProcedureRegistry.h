#pragma once

#include "platform/aax/AAX_Types.h"

#include <map>

/** The create procedures of one effect, by procedure id.

    The host finds the procedure that makes an effect's parameters, editor or direct-data
    object here; an id is registered at most once.
*/
class AAX_CProcedureRegistry
{
public:
    /** Registers proc under id: null procedures and a second registration of an id are refused. */
    AAX_Result Add (AAX_CreateObjectProc proc, AAX_CProcPtrID id);
    /** The procedure of id, or null. */
    AAX_CreateObjectProc Find (AAX_CProcPtrID id) const;
    /** Calls the procedure of id: its new object, or null without a procedure. */
    void* Create (AAX_CProcPtrID id) const;

    const std::map<AAX_CProcPtrID, AAX_CreateObjectProc>& GetProcedures() const noexcept { return mProcedures; }

private:
    std::map<AAX_CProcPtrID, AAX_CreateObjectProc> mProcedures;
};
