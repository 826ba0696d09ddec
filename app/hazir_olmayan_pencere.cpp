/*
 * Tells the user, in an information box, that the named window is not in this version.
 */
#include "hazir_olmayan_pencere.h"

#include "session/baglantiu.h"

void hazirOlmayanPencere(const QString& pencereAdi)
{
    MesajVer(QStringLiteral("\"%1\" bu sürümde henüz bulunmuyor.").arg(pencereAdi), MessageKind::Information,
             velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
}
