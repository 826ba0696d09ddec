#pragma once

// The fixture databases of the end-to-end tests: a few users, and a small catalogue to order from.

#include "server/db/storage.h"

#include <memory>

// One computer identifier per kind of user.
namespace velmora {
class ServerConnection;
}

struct FixtureKullanicilari {
    static constexpr const char* bayi = "PCBAYI01";
    static constexpr const char* pasif = "PCPASIF01";
    static constexpr const char* temsilci = "PCTEMSILCI01";
    static constexpr const char* tip2 = "PCTIP2";
    static constexpr const char* tip4 = "PCTIP4";
    static constexpr const char* bilinmeyen = "PCYOK99";
};
void girisFixtureKur(velmora::server::Storage& depo);
// A connection to the fixture server on `port`, open and logged in as the user registered for
// `bilgisayar` (one of FixtureKullanicilari); its clones carry the session too.
std::unique_ptr<velmora::ServerConnection> oturumluBaglanti(int port, const char* bilgisayar);
// The login fixture plus a small catalogue (brake pads in boxes of 12, a filter on campaign, at
// 18 % VAT; an oil in boxes of 4 at 20 %), discounts for the dealer, delivery kinds, cargo kinds
// and companies.
void siparisFixtureKur(velmora::server::Storage& depo);
