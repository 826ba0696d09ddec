#pragma once

namespace velmora::server {

class MethodTable;

// The account history, the representative desk, the notices and the mails: previous orders,
// order lines and footers, the statement with invoices and collections, order balances and their
// changes, new and campaign stock, announcements, files, customer lists and status counts,
// reports, tab counts, news line, banner, and the requests and mails sent to the distributor.
void addHistoryMethods(MethodTable& table);

// Previous orders and their lines and footers, all orders of an account.
void addOrderHistoryMethods(MethodTable& table);

// Open order balances and their changes: delete, quantity, price.
void addBalanceMethods(MethodTable& table);

// The account statement, invoices with their totals, and collections.
void addStatementMethods(MethodTable& table);

// New and campaign stock, announcements, files, the news line, the banner and the tab counts.
void addNoticeMethods(MethodTable& table);

// The representative desk: customer search and baskets, status counts and reports.
void addDeskMethods(MethodTable& table);

// Customer details for the mobile client and the requests and mails sent to the distributor.
void addMailMethods(MethodTable& table);

} // namespace velmora::server
