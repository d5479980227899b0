#pragma once
// A TCP connection test: can a server be reached on host and port? Used before talking to the office
// server and by the connection test buttons.
#include <string>

namespace platform {

// Connects to host:port over IPv4 and closes the connection at once. Raises Error when the host cannot
// be resolved, the port is outside 1..65535, or no connection is made within connectTimeoutMs.
// readTimeoutMs is the receive time-out of the socket while it is open.
void probeTcp(const std::string& host, int port, int connectTimeoutMs, int readTimeoutMs);

// A port number typed as text: decimal digits only, 1 to 65535. Raises ConversionError otherwise.
int portFromText(const std::string& text);

} // namespace platform
