#include "devices/PiShockDevice.h"

#include "devices/JsonText.h"

TPiShockDevice::TPiShockDevice(std::string Username, std::string ApiKey, std::int32_t UserId,
                               std::int32_t ClientId, std::int32_t ShockerId,
                               TConnectionProblemHandler ConnectionProblemHandler, ServiceEndpoint Endpoint,
                               TPiShockTimings Timings, TDeviceStateHandler StateHandler)
    : UserId(UserId), ClientId(ClientId), ShockerId(ShockerId),
      BrokerClient(std::make_unique<TPiShockBrokerClient>(
          std::move(Username), std::move(ApiKey), std::move(ConnectionProblemHandler), std::move(Endpoint),
          Timings, std::move(StateHandler))) {}

void TPiShockDevice::Zap(std::int32_t Intensity) {
    Perform(opShock, Intensity);
}
void TPiShockDevice::Beep(std::int32_t Intensity) {
    Perform(opBeep, Intensity);
}
void TPiShockDevice::Vibrate(std::int32_t Intensity) {
    Perform(opVibrate, Intensity);
}

std::string TPiShockDevice::BuildPublishMessage(TOperation Operation, std::int32_t Intensity) const {
    TJsonObject Log;
    Log.Add("u", UserId).Add("ty", "api").Add("w", false).Add("h", false).Add("o", "Nudgekit");
    TJsonObject Body;
    // The intensity goes out as given: the broker, not the device, judges its range.
    Body.Add("id", ShockerId)
        .Add("m", OperationCodes[Operation])
        .Add("i", Intensity)
        .Add("d", 1000)
        .Add("r", true)
        .Add("l", Log);
    TJsonObject Command;
    Command.Add("Target", "c" + std::to_string(ClientId) + "-ops").Add("Body", Body);
    TJsonObject Message;
    Message.Add("Operation", "PUBLISH").Add("PublishCommands", TJsonArray().Add(Command));
    return Message.Text();
}

void TPiShockDevice::Queue(TStimulusType StimulusType, std::int32_t Intensity, TDone Done) {
    const TOperation Operation = StimulusType == stZap    ? opShock
                                 : StimulusType == stBeep ? opBeep
                                                          : opVibrate;
    BrokerClient->Queue(BuildPublishMessage(Operation, Intensity), std::move(Done));
}

void TPiShockDevice::Perform(TOperation Operation, std::int32_t Intensity) {
    BrokerClient->Send(BuildPublishMessage(Operation, Intensity));
}
