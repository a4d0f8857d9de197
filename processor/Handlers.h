#pragma once
#include <string>

#include "platform/json/Json.h"

namespace orv {

class clsClient;

// The handlers of the dispatcher's actions: each answers one request, with the whole answer
// text, on the request processor's connection and look-ups.

// Company list and master data (processor/).
std::string GetCompanyList(clsClient& client, const JsonObject& request);
std::string GetBranchList(clsClient& client, const JsonObject& request);
std::string GetStoreList(clsClient& client, const JsonObject& request);
std::string GetPartyList(clsClient& client, const JsonObject& request);
std::string GetPartyDetail(clsClient& client, const JsonObject& request);
std::string GetSalesmanList(clsClient& client, const JsonObject& request);
std::string GetAgentList(clsClient& client, const JsonObject& request);
std::string GetSeriesList(clsClient& client, const JsonObject& request);
std::string GetItemList(clsClient& client, const JsonObject& request);
std::string GetItemDetail(clsClient& client, const JsonObject& request);
std::string GetSupplyTypes(clsClient& client, const JsonObject& request);
std::string GetGSTList(clsClient& client, const JsonObject& request);
std::string GetGSTDetail(clsClient& client, const JsonObject& request);

// Dashboards and summaries (processor/dashboards/).
std::string GetDashboard(clsClient& client, const JsonObject& request);
std::string GetAccountSummary(clsClient& client, const JsonObject& request);
std::string GetItemSummary(clsClient& client, const JsonObject& request);

// Ledgers, outstanding, orders and stock (processor/ledgers/).
std::string GetAccountLedger(clsClient& client, const JsonObject& request);
std::string GetOutstanding(clsClient& client, const JsonObject& request);
std::string GetOrder(clsClient& client, const JsonObject& request);
std::string GetItemStoreSummary(clsClient& client, const JsonObject& request);
std::string GetItemLedger(clsClient& client, const JsonObject& request);

// Documents and vouchers (processor/documents/).
std::string GetDocument(clsClient& client, const JsonObject& request);
std::string GetVoucher(clsClient& client, const JsonObject& request);

}  // namespace orv
