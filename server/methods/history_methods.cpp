/*
 * Registers every method group by calling each group's add function in turn.
 */
#include "history_methods.h"

namespace velmora::server {

void addHistoryMethods(MethodTable& table)
{
    addOrderHistoryMethods(table);
    addBalanceMethods(table);
    addStatementMethods(table);
    addNoticeMethods(table);
    addDeskMethods(table);
    addMailMethods(table);
}

} // namespace velmora::server
