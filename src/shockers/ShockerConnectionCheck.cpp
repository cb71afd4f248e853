#include "shockers/ShockerConnectionCheck.h"

#include "devices/OpenShockConnectionCheck.h"
#include "devices/PavlokConnectionCheck.h"
#include "devices/PiShockConnectionCheck.h"

#include <stdexcept>

std::unique_ptr<IConnectionCheck> MakeConnectionCheck(const TShocker& Shocker,
                                                      const TServiceEndpoints& Endpoints) {
    if (const auto* Pavlok = dynamic_cast<const TPavlokShocker*>(&Shocker))
        return std::make_unique<TPavlokConnectionCheck>(Pavlok->ApiToken, Endpoints.Pavlok);
    if (const auto* PiShock = dynamic_cast<const TPiShockShocker*>(&Shocker))
        return std::make_unique<TPiShockConnectionCheck>(PiShock->Username, PiShock->ApiKey,
                                                         Endpoints.PiShock);
    if (const auto* OpenShock = dynamic_cast<const TOpenShockShocker*>(&Shocker))
        return std::make_unique<TOpenShockConnectionCheck>(OpenShock->Token, OpenShock->ShockerId,
                                                           OpenShock->Server, Endpoints.OpenShock);
    throw std::logic_error("A shocker of a kind without a connection check");
}
