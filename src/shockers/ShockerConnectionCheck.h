#pragma once

#include "devices/ConnectionCheck.h"
#include "devices/ServiceEndpoint.h"
#include "shockers/Shockers.h"

#include <memory>

// The check of Shocker's connection with its settings as they are now, copied: the check does not refer to
// the shocker afterwards. Endpoints are the production services unless a test says otherwise.
std::unique_ptr<IConnectionCheck> MakeConnectionCheck(const TShocker& Shocker,
                                                      const TServiceEndpoints& Endpoints = {});
