#pragma once

#include <string_view>

// How a remote call travels: POST /<context><class>.<method> with the call's parameters as JSON,
// for example "/datasnap/TServerMethods1.SepetVer2", and the session token in a header.
namespace velmora::wire {

// The path under which the server answers; the client may be given another one.
inline constexpr std::string_view kDefaultContext = "datasnap/";
// The class whose methods are called, with the dot before the method's name.
inline constexpr std::string_view kMethodClass = "TServerMethods1.";
// The path before a method's name on the default context.
inline constexpr std::string_view kMethodPathPrefix = "/datasnap/TServerMethods1.";
static_assert(kMethodPathPrefix.substr(1, kDefaultContext.size()) == kDefaultContext &&
              kMethodPathPrefix.substr(1 + kDefaultContext.size()) == kMethodClass);

// The HTTP request header that carries the session token.
inline constexpr const char* kSessionHeader = "X-Velmora-Oturum";

} // namespace velmora::wire
