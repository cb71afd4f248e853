#pragma once

#include "devices/DeviceState.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniDocument;

// The ordinal indexes the tables below and equals the item index of the add-shocker dialog's model list.
enum TDeviceModel { dmPavlok = 0, dmPiShock = 1, dmOpenShock = 2 };

// Shown to the user.
inline constexpr std::array<std::string_view, 3> DeviceModelNames{"Pavlok", "PiShock", "OpenShock"};
// The "Type" value of a section in the shocker list file.
inline constexpr std::array<std::string_view, 3> DeviceModelIds{"Pavlok", "PiShock", "OpenShock"};

// The user's named record of one device and the credentials that reach it.
class TShocker {
public:
    TShocker(std::string Id, std::string Name);
    virtual ~TShocker() = default;
    TShocker(const TShocker&) = delete;
    TShocker& operator=(const TShocker&) = delete;

    const std::string Id;
    std::string Name;
    // The strongest intensity (1-100) this shocker is ever sent, whatever sends it: every kind has it, kept
    // after the kind's own keys. Held as the user typed it and converted when a stimulus is sent
    // (ShockerMaximum); blank is no maximum. None while it was never set: the list file then gets no
    // key, and a file that never had one is written as it was.
    std::optional<std::string> MaxIntensity;

    virtual TDeviceModel DeviceModel() const = 0;
    virtual void LoadFromIni(const TIniDocument& Ini) = 0;
    virtual void SaveToIni(TIniDocument& Ini) const = 0;
    // Every call makes a new device. Endpoints are the production services unless a test says otherwise.
    // StateHandler, when given, hears of the device's state changes on the device's threads.
    virtual std::shared_ptr<IStimulusDevice> CreateDevice(TConnectionProblemHandler ConnectionProblemHandler,
                                                          const TServiceEndpoints& Endpoints = {},
                                                          TDeviceStateHandler StateHandler = {}) const = 0;
};

class TPavlokShocker : public TShocker {
public:
    using TShocker::TShocker;

    std::string ApiToken;

    TDeviceModel DeviceModel() const override { return dmPavlok; }
    void LoadFromIni(const TIniDocument& Ini) override;
    void SaveToIni(TIniDocument& Ini) const override;
    std::shared_ptr<IStimulusDevice> CreateDevice(TConnectionProblemHandler ConnectionProblemHandler,
                                                  const TServiceEndpoints& Endpoints = {},
                                                  TDeviceStateHandler StateHandler = {}) const override;
};

class TPiShockShocker : public TShocker {
public:
    using TShocker::TShocker;

    std::string Username;
    std::string ApiKey;
    std::string UserId;   // whole numbers, held as the user typed them;
    std::string ClientId; // converted only when a device is made
    std::string ShockerId;

    TDeviceModel DeviceModel() const override { return dmPiShock; }
    void LoadFromIni(const TIniDocument& Ini) override;
    void SaveToIni(TIniDocument& Ini) const override;
    // Raises the whole-number conversion's error when an id is not a whole number.
    std::shared_ptr<IStimulusDevice> CreateDevice(TConnectionProblemHandler ConnectionProblemHandler,
                                                  const TServiceEndpoints& Endpoints = {},
                                                  TDeviceStateHandler StateHandler = {}) const override;
};

class TOpenShockShocker : public TShocker {
public:
    using TShocker::TShocker;

    std::string Token;
    std::string ShockerId; // the shocker's GUID as text, checked only when a device is made
    std::string Server;    // the API server's https address; blank means the public server

    TDeviceModel DeviceModel() const override { return dmOpenShock; }
    void LoadFromIni(const TIniDocument& Ini) override;
    void SaveToIni(TIniDocument& Ini) const override;
    // Raises EOpenShockError when the server address or the shocker id is not valid.
    std::shared_ptr<IStimulusDevice> CreateDevice(TConnectionProblemHandler ConnectionProblemHandler,
                                                  const TServiceEndpoints& Endpoints = {},
                                                  TDeviceStateHandler StateHandler = {}) const override;
};

// A shocker of the kind Model with a fresh random GUID as its Id and empty credentials.
std::unique_ptr<TShocker> CreateShocker(TDeviceModel Model, const std::string& Name);

// True, with Model set, when Text names a model of DeviceModelIds, ignoring ASCII letter case.
bool TryStrToDeviceModel(std::string_view Text, TDeviceModel& Model);

// An ordered list that owns its shockers, kept in the shocker list file "shockers.dat".
class TShockerList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    // Raises std::out_of_range for an index outside 0..Count()-1.
    TShocker& operator[](int Index) const;
    void Add(std::unique_ptr<TShocker> Shocker);
    void Delete(int Index);
    void Clear() { Items.clear(); }

    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

    // Replaces the whole list with the shockers of the file; a missing file gives an empty list. A file that
    // cannot be read raises, leaving the list empty.
    void LoadFromFile();
    // Replaces the whole file with the list, atomically; the list itself is never changed. Raises, writing
    // nothing, while the old file exists but cannot be read.
    void SaveToFile() const;
    // Index of the first shocker whose Id equals Id exactly, or -1.
    int IndexOfId(std::string_view Id) const;

private:
    std::vector<std::unique_ptr<TShocker>> Items;
};
