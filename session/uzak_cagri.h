#pragma once

// One remote call of a window: open the connection, call through a proxy, close it.

#include "baglantiu.h"
#include "remote/proxim.h"

#include <optional>
#include <type_traits>
#include <utility>

// How a call opens its connection.
enum class Acilis {
    Denetle,       // BaglantiKontrol: retries, and the connection message when it stays closed
    SessizDenetle, // BaglantiKontrol without the message
    Dogrudan,      // one open(); a server that cannot be reached throws RemoteError
};

// Opens `baglanti` as `acilis` says; false when it stayed closed. Throws only for Dogrudan.
bool uzakCagriAc(velmora::ServerConnection& baglanti, Acilis acilis);

// Opens `baglanti`, runs `cagri` with a proxy on it and closes the connection on every path: an
// error of the call goes on to the caller (and from there to the error report) after the close.
// What the proxy's methods return belongs to the proxy, so `cagri` takes it over and returns a
// value, never a pointer into the proxy. The answer is `cagri`'s result, or true for a call that
// returns nothing; empty (false) when the connection could not be opened.
template <class Cagri>
auto uzakCagri(velmora::ServerConnection& baglanti, Cagri&& cagri, Acilis acilis = Acilis::Denetle)
{
    using Sonuc = std::invoke_result_t<Cagri&, TServerMethods1Client&>;
    static_assert(!std::is_pointer_v<Sonuc> && !std::is_reference_v<Sonuc> &&
                      !std::is_same_v<std::remove_cv_t<Sonuc>, TabloSonucu>,
                  "the proxy's results die with it: return a copy");
    using Cevap = std::conditional_t<std::is_void_v<Sonuc>, bool, std::optional<Sonuc>>;
    if (!uzakCagriAc(baglanti, acilis))
        return Cevap{};
    struct Kapat {
        velmora::ServerConnection& baglanti;
        ~Kapat() { baglanti.close(); }
    } kapat{baglanti};
    TServerMethods1Client proxy(baglanti);
    if constexpr (std::is_void_v<Sonuc>) {
        cagri(proxy);
        return true;
    } else {
        return Cevap{cagri(proxy)};
    }
}
