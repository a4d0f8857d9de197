/*
 * Maps each action name the processor accepts to the handler function that serves it, as one fixed
 * table that Actions returns as a read-only span.
 */
#include <array>

#include "processor/Handlers.h"
#include "processor/clsClient.h"

namespace orv {

// Every action name the processor knows, in matching order, with its handler.
std::span<const clsClient::ActionEntry> clsClient::Actions() {
    // Built once on the first call and kept for the program's life; the array length must equal
    // the count of entries listed.
    static const std::array<ActionEntry, 23> table{{
        {"CompanyList", &GetCompanyList},
        {"BranchList", &GetBranchList},
        {"StoreList", &GetStoreList},
        {"PartyList", &GetPartyList},
        {"PartyDetail", &GetPartyDetail},
        {"SalesmanList", &GetSalesmanList},
        {"AgentList", &GetAgentList},
        {"SeriesList", &GetSeriesList},
        {"ItemList", &GetItemList},
        {"ItemDetail", &GetItemDetail},
        {"SupplyTypes", &GetSupplyTypes},
        {"GSTList", &GetGSTList},
        {"GSTDetail", &GetGSTDetail},
        {"DashBoard", &GetDashboard},
        {"AccountSummary", &GetAccountSummary},
        {"ItemSummary", &GetItemSummary},
        {"AccountLedger", &GetAccountLedger},
        {"Outstanding", &GetOutstanding},
        {"Order", &GetOrder},
        {"ItemStoreSummary", &GetItemStoreSummary},
        {"ItemLedger", &GetItemLedger},
        {"Document", &GetDocument},
        {"Voucher", &GetVoucher},
    }};
    // The span views the static array, so it stays valid after the call returns.
    return table;
}

}  // namespace orv
