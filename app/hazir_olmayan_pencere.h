#pragma once

#include <QString>

// The menu items whose windows this version does not have yet land here: the user is told so,
// and nothing else happens.
void hazirOlmayanPencere(const QString& pencereAdi);
