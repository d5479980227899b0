#pragma once
// The office connection values that the device can use, and the Dutch messages that name one that it
// cannot: the account and the device number are whole numbers from 1 to 2147483647 written in decimal
// digits, the host is not empty, the port is a whole number from 1 to 65535 and the transport is http or
// https. The settings dialogs refuse other account and device numbers; values stored before (an older
// profile, a database changed by hand) are checked where they are used.
#include <optional>
#include <string>

// The largest account and device number: the office protocol carries them as 32-bit integers.
constexpr int kLargestOfficeNumber = 2147483647;

// The number that the text holds when it is an account or device number: decimal digits only (no sign,
// no blanks), from 1 to kLargestOfficeNumber; nothing otherwise.
std::optional<int> OfficeNumber(const std::string& text);

enum class TConnectionValue { Account, Device, Host, Port, Transport };

// The first of the account and the device number that cannot be used; nothing when both can.
std::optional<TConnectionValue> UnusableOfficeNumber(const std::string& account, const std::string& device);
// The first value, in the order account, device, host, port, transport, that cannot be used.
std::optional<TConnectionValue> UnusableConnectionValue(const std::string& account, const std::string& device,
                                                        const std::string& host, const std::string& port,
                                                        const std::string& transport);

// What the value must be, naming its field as the connection screen labels it (translated), for
// example "Vul bij Account een getal van 1 tot en met 2147483647 in!".
std::string ConnectionValueRule(TConnectionValue value);
// "De connectie instellingen kunnen niet gebruikt worden:" and, on a line of its own, the value's rule
// (translated).
std::string UnusableConnectionSettings(TConnectionValue value);
// The refusal (translated) followed by "Pas de connectie instellingen aan:" and, on a line of its own,
// the value's rule.
std::string MendConnectionSettings(const std::string& refusal, TConnectionValue value);

// Raises platform::Error with MendConnectionSettings(refusal, Device) when the current profile's stored
// device number cannot be used.
void RefuseUnusableDeviceNumber(const std::string& refusal);
