/*
 * Maps each Acilis to BaglantiKontrol with or without its message, or to a plain open().
 */
#include "uzak_cagri.h"

bool uzakCagriAc(velmora::ServerConnection& baglanti, Acilis acilis)
{
    switch (acilis) {
    case Acilis::Denetle:
        return BaglantiKontrol(baglanti, 1);
    case Acilis::SessizDenetle:
        return BaglantiKontrol(baglanti, 0);
    case Acilis::Dogrudan:
        baglanti.open();
        return true;
    }
    return false;
}
