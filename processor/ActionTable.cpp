#include <array>

#include "processor/clsClient.h"

namespace orv {

// Every action name the processor knows, in matching order. A name without a handler
// answers "Improper Action." like an unknown one; the subsystems of the dashboards,
// ledgers and documents put their handlers here.
std::span<const clsClient::ActionEntry> clsClient::Actions() {
    static const std::array<ActionEntry, 23> table{{
        {"CompanyList", &clsClient::GetCompanyList},
        {"BranchList", &clsClient::GetBranchList},
        {"StoreList", &clsClient::GetStoreList},
        {"PartyList", &clsClient::GetPartyList},
        {"PartyDetail", &clsClient::GetPartyDetail},
        {"SalesmanList", &clsClient::GetSalesmanList},
        {"AgentList", &clsClient::GetAgentList},
        {"SeriesList", &clsClient::GetSeriesList},
        {"ItemList", &clsClient::GetItemList},
        {"ItemDetail", &clsClient::GetItemDetail},
        {"SupplyTypes", &clsClient::GetSupplyTypes},
        {"GSTList", &clsClient::GetGSTList},
        {"GSTDetail", &clsClient::GetGSTDetail},
        {"DashBoard", &clsClient::GetDashboard},
        {"AccountSummary", &clsClient::GetAccountSummary},
        {"ItemSummary", &clsClient::GetItemSummary},
        {"AccountLedger", &clsClient::GetAccountLedger},
        {"Outstanding", &clsClient::GetOutstanding},
        {"Order", &clsClient::GetOrder},
        {"ItemStoreSummary", &clsClient::GetItemStoreSummary},
        {"ItemLedger", &clsClient::GetItemLedger},
        {"Document", &clsClient::GetDocument},
        {"Voucher", &clsClient::GetVoucher},
    }};
    return table;
}

}  // namespace orv
