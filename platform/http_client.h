#pragma once

#include <QString>

#include <memory>
#include <string>

namespace httplib {
class ClientImpl;
}

namespace velmora {

// A server address as the build or the settings give it: "https://name" is HTTPS, "http://name"
// or a bare name plain HTTP. Throws RemoteError (Transport) for another scheme or no name.
struct ServerAddress {
    bool tls = false;
    std::string host;
};
ServerAddress parseServerAddress(const QString& address);

// A client for one host. Over TLS (1.2 or later) it verifies the server's certificate and name
// against the CA file that VELMORA_CA_FILE names, or else the system's store; a server it cannot
// verify is refused, never used unverified or over plain HTTP. Throws RemoteError (Transport)
// when the CA file cannot be read.
std::unique_ptr<httplib::ClientImpl> makeHttpClient(bool tls, const std::string& host, int port);

// The environment variable naming a PEM file of the certificate authorities the client trusts.
inline constexpr const char* caFileVariable = "VELMORA_CA_FILE";

} // namespace velmora
