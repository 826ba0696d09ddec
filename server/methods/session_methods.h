#pragma once

namespace velmora::server {

class MethodTable;

// OturumAc, BuyukGetir and CikisGonder: the login, the session record and the logout.
void addSessionMethods(MethodTable& table);

} // namespace velmora::server
