#pragma once
// How the maker's support desk is reached, as the support screen shows it.
namespace support_contact {
inline constexpr const char* Phone = "+31 88 000 0000";
inline constexpr const char* Email = "support@taldix.example";
inline constexpr const char* Website = "https://www.taldix.example";
inline constexpr const char* Teamviewer = "QuickSupport";
// The address behind the remote-support field; none is known, so a tap does nothing.
inline constexpr const char* TeamviewerAddress = "";
} // namespace support_contact
