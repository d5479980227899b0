/*
 * Checks the stored account, device, host, port and transport values and builds translated
 * messages that name the first value that cannot be used. OfficeNumber underlies every number
 * check. UnusableConnectionValue checks in a fixed order and stops at the first failure. The
 * message builders combine ConnectionValueRule with a heading or with the caller's refusal.
 */
#include "core/data/ConnectionValues.h"

#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/TcpProbe.h"

#include <charconv>
#include <strings.h>

std::optional<int> OfficeNumber(const std::string& text)
{
    // The digit check comes first, so a sign, blanks or empty text are refused before from_chars,
    // which would accept a leading minus.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Too many digits for long long sets an error code; otherwise the range test applies, so "0"
    // and "2147483648" give nothing and "007" gives 7.
    if (ec != std::errc() || ptr != end || value < 1 || value > kLargestOfficeNumber)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<TConnectionValue> UnusableOfficeNumber(const std::string& account, const std::string& device)
{
    if (!OfficeNumber(account))
        return TConnectionValue::Account;
    if (!OfficeNumber(device))
        return TConnectionValue::Device;
    return std::nullopt;
}

std::optional<TConnectionValue> UnusableConnectionValue(const std::string& account, const std::string& device,
                                                        const std::string& host, const std::string& port,
                                                        const std::string& transport)
{
    if (const std::optional<TConnectionValue> number = UnusableOfficeNumber(account, device))
        return number;
    if (host.empty())
        return TConnectionValue::Host;
    // portFromText signals an unusable port only by raising ConversionError; its returned value is
    // not needed here.
    try {
        platform::portFromText(port);
    } catch (const platform::ConversionError&) {
        return TConnectionValue::Port;
    }
    // Case is ignored, so "HTTPS" passes.
    if (strcasecmp(transport.c_str(), "http") != 0 && strcasecmp(transport.c_str(), "https") != 0)
        return TConnectionValue::Transport;
    return std::nullopt;
}

std::string ConnectionValueRule(TConnectionValue value)
{
    switch (value) {
    case TConnectionValue::Account:
        return translatestr("Vul bij Account een getal van 1 tot en met 2147483647 in!");
    case TConnectionValue::Device:
        return translatestr("Vul bij Device een getal van 1 tot en met 2147483647 in!");
    case TConnectionValue::Host:
        return translatestr("Vul bij Host een adres in!");
    case TConnectionValue::Port:
        return translatestr("Vul bij Poort een getal van 1 tot en met 65535 in!");
    case TConnectionValue::Transport:
        return translatestr("Kies bij Transport http of https!");
    }
    // Reached only for a value outside the enum's named members, which gives empty text.
    return {};
}

std::string UnusableConnectionSettings(TConnectionValue value)
{
    return translatestr("De connectie instellingen kunnen niet gebruikt worden:") + "\n" +
           ConnectionValueRule(value);
}

std::string MendConnectionSettings(const std::string& refusal, TConnectionValue value)
{
    return translatestr(refusal) + " " + translatestr("Pas de connectie instellingen aan:") + "\n" +
           ConnectionValueRule(value);
}

void RefuseUnusableDeviceNumber(const std::string& refusal)
{
    // Reads the device number from the current profile's configuration; an empty, signed or
    // out-of-range value raises.
    if (!OfficeNumber(GetConfigOption("mobiledeviceid")))
        throw platform::Error(MendConnectionSettings(refusal, TConnectionValue::Device));
}
