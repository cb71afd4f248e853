#include "shockers/Shockers.h"

#include "common/AsciiCase.h"
#include "common/Guid.h"
#include "common/IniDocument.h"
#include "common/WholeNumber.h"
#include "devices/OpenShockDevice.h"
#include "devices/PavlokDevice.h"
#include "devices/PiShockDevice.h"
#include "platform/DataFilePath.h"
#include "platform/IniFile.h"

#include <exception>
#include <stdexcept>

namespace {

constexpr std::string_view ShockerListFileName = "shockers.dat";
constexpr std::string_view MaxIntensityKey = "MaxIntensity";
// No value the file can hold: values are trimmed and hold no line breaks.
constexpr std::string_view MissingValue = "\n";

std::unique_ptr<TShocker> NewShocker(TDeviceModel Model, std::string Id, std::string Name) {
    switch (Model) {
    case dmPavlok:
        return std::make_unique<TPavlokShocker>(std::move(Id), std::move(Name));
    case dmPiShock:
        return std::make_unique<TPiShockShocker>(std::move(Id), std::move(Name));
    case dmOpenShock:
        return std::make_unique<TOpenShockShocker>(std::move(Id), std::move(Name));
    }
    throw std::invalid_argument("unknown device model");
}

} // namespace

TShocker::TShocker(std::string Id, std::string Name) : Id(std::move(Id)), Name(std::move(Name)) {}

void TPavlokShocker::LoadFromIni(const TIniDocument& Ini) {
    ApiToken = Ini.ReadString(Id, "ApiToken", "");
}

void TPavlokShocker::SaveToIni(TIniDocument& Ini) const {
    Ini.WriteString(Id, "ApiToken", ApiToken);
}

std::shared_ptr<IStimulusDevice> TPavlokShocker::CreateDevice(TConnectionProblemHandler,
                                                              const TServiceEndpoints& Endpoints,
                                                              TDeviceStateHandler StateHandler) const {
    return std::make_shared<TPavlokDevice>(ApiToken, Endpoints.Pavlok, TPavlokTimings{},
                                           std::move(StateHandler));
}

void TPiShockShocker::LoadFromIni(const TIniDocument& Ini) {
    Username = Ini.ReadString(Id, "Username", "");
    ApiKey = Ini.ReadString(Id, "ApiKey", "");
    UserId = Ini.ReadString(Id, "UserId", "");
    ClientId = Ini.ReadString(Id, "ClientId", "");
    ShockerId = Ini.ReadString(Id, "ShockerId", "");
}

void TPiShockShocker::SaveToIni(TIniDocument& Ini) const {
    Ini.WriteString(Id, "Username", Username);
    Ini.WriteString(Id, "ApiKey", ApiKey);
    Ini.WriteString(Id, "UserId", UserId);
    Ini.WriteString(Id, "ClientId", ClientId);
    Ini.WriteString(Id, "ShockerId", ShockerId);
}

std::shared_ptr<IStimulusDevice>
TPiShockShocker::CreateDevice(TConnectionProblemHandler ConnectionProblemHandler,
                              const TServiceEndpoints& Endpoints, TDeviceStateHandler StateHandler) const {
    // Converted in this order, so a user with several bad ids hears about the shocker id first.
    const std::int32_t ShockerNumber = StrToWholeNumber(ShockerId);
    const std::int32_t ClientNumber = StrToWholeNumber(ClientId);
    const std::int32_t UserNumber = StrToWholeNumber(UserId);
    return std::make_shared<TPiShockDevice>(Username, ApiKey, UserNumber, ClientNumber, ShockerNumber,
                                            std::move(ConnectionProblemHandler), Endpoints.PiShock,
                                            TPiShockTimings{}, std::move(StateHandler));
}

void TOpenShockShocker::LoadFromIni(const TIniDocument& Ini) {
    Token = Ini.ReadString(Id, "Token", "");
    ShockerId = Ini.ReadString(Id, "ShockerId", "");
    Server = Ini.ReadString(Id, "Server", "");
}

void TOpenShockShocker::SaveToIni(TIniDocument& Ini) const {
    Ini.WriteString(Id, "Token", Token);
    Ini.WriteString(Id, "ShockerId", ShockerId);
    Ini.WriteString(Id, "Server", Server);
}

std::shared_ptr<IStimulusDevice> TOpenShockShocker::CreateDevice(TConnectionProblemHandler,
                                                                 const TServiceEndpoints& Endpoints,
                                                                 TDeviceStateHandler) const {
    // The service only queues a control message for the shocker; there is no delivery to tell of.
    return std::make_shared<TOpenShockDevice>(Token, ShockerId, Server, Endpoints.OpenShock);
}

std::unique_ptr<TShocker> CreateShocker(TDeviceModel Model, const std::string& Name) {
    return NewShocker(Model, NewGuidText(), Name);
}

bool TryStrToDeviceModel(std::string_view Text, TDeviceModel& Model) {
    for (std::size_t Index = 0; Index < DeviceModelIds.size(); ++Index) {
        if (EqualsIgnoringAsciiCase(Text, DeviceModelIds[Index])) {
            Model = static_cast<TDeviceModel>(Index);
            return true;
        }
    }
    return false;
}

TShocker& TShockerList::operator[](int Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("shocker index " + std::to_string(Index) + " is out of range");
    return *Items[static_cast<std::size_t>(Index)];
}

void TShockerList::Add(std::unique_ptr<TShocker> Shocker) {
    if (!Shocker)
        throw std::invalid_argument("a shocker list holds no empty entries");
    Items.push_back(std::move(Shocker));
}

void TShockerList::Delete(int Index) {
    (*this)[Index]; // range check
    Items.erase(Items.begin() + Index);
}

void TShockerList::LoadFromFile() {
    // Cleared first: when the file cannot be read the caller is told, and the list stays empty.
    Clear();
    const TIniDocument Ini = ReadIniFile(GetDataFilePath(ShockerListFileName));
    for (const std::string& Section : Ini.ReadSections()) {
        TDeviceModel Model;
        // Sections of unknown kinds are skipped without a word; the next save drops them.
        if (!TryStrToDeviceModel(Ini.ReadString(Section, "Type", ""), Model))
            continue;
        Add(NewShocker(Model, Section, Ini.ReadString(Section, "Name", "")));
        TShocker& Shocker = *Items.back();
        Shocker.LoadFromIni(Ini);
        if (std::string Maximum = Ini.ReadString(Section, MaxIntensityKey, MissingValue);
            Maximum != MissingValue)
            Shocker.MaxIntensity = std::move(Maximum);
    }
}

void TShockerList::SaveToFile() const {
    // Opening the old file first keeps its encoding and byte-order mark; nothing else of it survives. A file
    // that cannot be read is not written over: the shockers in it would be lost.
    TIniDocument Ini;
    try {
        Ini = ReadIniFile(GetDataFilePath(ShockerListFileName));
    } catch (const std::exception& Error) {
        std::string Message = Error.what();
        if (!Message.ends_with('.'))
            Message += '.';
        throw std::runtime_error(Message +
                                 " The shocker list was not saved, so that the shockers in the file "
                                 "are not lost.");
    }
    Ini.EraseAllSections();
    for (const auto& Shocker : Items) {
        Ini.WriteString(Shocker->Id, "Type", DeviceModelIds[Shocker->DeviceModel()]);
        Ini.WriteString(Shocker->Id, "Name", Shocker->Name);
        Shocker->SaveToIni(Ini);
        if (Shocker->MaxIntensity)
            Ini.WriteString(Shocker->Id, MaxIntensityKey, *Shocker->MaxIntensity);
    }
    UpdateIniFile(Ini);
}

int TShockerList::IndexOfId(std::string_view Id) const {
    for (int Index = 0; Index < Count(); ++Index)
        if (Items[static_cast<std::size_t>(Index)]->Id == Id)
            return Index;
    return -1;
}
