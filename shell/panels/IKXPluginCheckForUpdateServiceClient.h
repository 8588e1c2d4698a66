#pragma once

#include "shell/panels/KXUpdateCheckRequest.h"

class KXPluginCheckForUpdateService;

/** The one registered receiver of the update check's answer (the editor's header bar). */
class IKXPluginCheckForUpdateServiceClient
{
public:
    virtual ~IKXPluginCheckForUpdateServiceClient() = default;

    /** The product the request names; called on the message thread when the request is made. */
    virtual const KXProductInfo& getProductInfo() = 0;

    /** The answer is available (message thread). */
    virtual void updateCheckFinished (KXPluginCheckForUpdateService& service) = 0;
};
