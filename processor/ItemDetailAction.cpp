// Rate, divisor, discount and GST codes of one item for one party: from the party's
// price list when it holds the item, else from the item master.
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// The five members of each answer row, read from columns that both queries below alias alike
// (Rate, Per, GSTCode, SGSTCode, DiscPercentage), so one table serves either source. CGCd carries
// the GSTCode column, which holds the CGST or the IGST code depending on the supply type.
const RowMembers kItemDetailRow{
    {"Rate", "Rate", As::Number},
    {"Per", "Per", As::Number},
    {"CGCd", "GSTCode", As::Text},
    {"SGCd", "SGSTCode", As::Text},
    {"DisPer", "DiscPercentage", As::Number},
};

// Both queries end with the item's condition, added after the placeholders are filled so
// that the request's item code is never taken for a placeholder.
std::string PriceListQuery(const CalculationInfo& calc, bool intraState) {
    std::string gst;
    // Item-wise GST tries codes in order: the price list's own code, then the item master's sales
    // code, then the party's code. Intra-state uses the CGST and SGST pair; otherwise it uses the
    // IGST code with an empty SGSTCode. Without item-wise GST, the party's two codes are always
    // used.
    if (calc.ItemWiseGST && intraState)
        gst = "IIF(FaPriceListMaster.CGSTCode <> '', FaPriceListMaster.CGSTCode, "
              "IIF(FaItemMaster.SalesCGSTCode <> '', FaItemMaster.SalesCGSTCode, '@pGSTCode')) AS GSTCode, "
              "IIF(FaPriceListMaster.SGSTCode <> '', FaPriceListMaster.SGSTCode, "
              "IIF(FaItemMaster.SalesSGSTCode <> '', FaItemMaster.SalesSGSTCode, '@pSGSTCode')) AS SGSTCode ";
    else if (calc.ItemWiseGST)
        gst = "IIF(FaPriceListMaster.IGSTCode <> '', FaPriceListMaster.IGSTCode, "
              "IIF(FaItemMaster.SalesIGSTCode <> '', FaItemMaster.SalesIGSTCode, '@pGSTCode')) AS GSTCode, "
              "'' AS SGSTCode ";
    else
        gst = "'@pGSTCode' AS GSTCode, '@pSGSTCode' AS SGSTCode ";
    // With item-wise discount, a zero price-list discount falls back to the party's percentage.
    // For example, a price list at 0 and a party at 5 give 5, while a price list at 3 gives 3. The
    // placeholder is unquoted because it is filled with a number.
    std::string discount = calc.ItemWiseDiscount
        ? "IIF(FaPriceListMaster.DiscPercentage <> 0, FaPriceListMaster.DiscPercentage, @pDiscPercentage) AS DiscPercentage "
        : "@pDiscPercentage AS DiscPercentage ";
    // The query ends in "AND " so that the item condition can be appended. The LEFT JOIN keeps a
    // price-list row even when the item master has no matching item.
    return "SELECT FaPriceListMaster.Rate, FaPriceListMaster.Per , " + gst + ", " + discount +
           "FROM FaPriceListMaster LEFT JOIN FaItemMaster ON FaPriceListMaster.ItemCode = FaItemMaster.ItemCode "
           "WHERE FaPriceListMaster.PriceListCode = '@pPriceListCode' AND ";
}

// Unlike the price-list query, item-wise GST is tested inside the SQL through @pItemWiseGST. Only
// the supply type changes the text, and the discount is always the party's.
std::string ItemMasterQuery(bool intraState) {
    std::string gst = intraState
        ? "IIF(@pItemWiseGST = True AND FaItemMaster.SalesCGSTCode <> '', FaItemMaster.SalesCGSTCode, '@pGSTCode') AS GSTCode, "
          "IIF(@pItemWiseGST = True AND FaItemMaster.SalesSGSTCode <> '', FaItemMaster.SalesSGSTCode, '@pSGSTCode') AS SGSTCode "
        : "IIF(@pItemWiseGST = True AND FaItemMaster.SalesIGSTCode <> '', FaItemMaster.SalesIGSTCode, '@pGSTCode') AS GSTCode, "
          "'' AS SGSTCode ";
    // Rate and divisor come from the item master's sales columns. The query ends at "WHERE " for
    // the item condition.
    return "SELECT FaItemMaster.SalesRate AS Rate, FaItemMaster.SalesRatePer AS Per , " + gst +
           ", @pDiscPercentage AS DiscPercentage FROM FaItemMaster WHERE ";
}

}  // namespace

std::string GetItemDetail(clsClient& client, const JsonObject& request) {
    const std::string accountCode = request.StringOf("AccountCode");
    const std::string supplyType = request.StringOf("GSTSupplyType");
    const std::string itemCode = request.StringOf("ItemCode");
    const std::string documentType = request.StringOf("DocumentType");
    // The request's fields are read before the run and captured by reference by the body.
    return RunHandler(client, request, "Error while getting Item Detail.", [&](HandlerSkeleton& h) {
        h.Log(" Getting Item Detail");
        h.OpenDatabase();
        // Only the "SNT" document type selects the SNT calculation setup. Any other type, an empty
        // one included, uses INV.
        const std::string setupType = documentType == "SNT" ? "SNT" : "INV";
        // Only the supply type "IS" counts as intra-state. Any other value, an empty one included,
        // takes the IGST columns.
        const bool intraState = supplyType == "IS";
        h.CheckUser();
        h.Log(" Getting Party Information for Item Detail");
        AccountInfo party;
        // The party's price list code, GST codes and discount feed both queries below.
        h.Require(client.GetAccountInfo(accountCode, party), "Unable to get Party Information for Item Detail.");
        h.Log(" Getting Calculation Information for Item Detail");
        CalculationInfo calc;
        h.Require(client.GetCalculationInfo(setupType, calc), "Unable to get Calculation Information for Item Detail.");
        JsonArray data = h.StartAnswer();

        // Quotes in the code are doubled, so O'Ring becomes 'O''Ring' followed by a space.
        const std::string itemCondition = "'" + FixSQLQuote(itemCode) + "' ";
        bool fromPriceList = false;
        // An empty price list code goes straight to the item master. The account look-up turns a
        // missing address row into "", so a party without one also skips this step.
        if (!party.PriceListCode.empty()) {
            h.Log(" Generating Query for Item Detail from Pricelist Master");
            std::string sql = ReplaceParameters(PriceListQuery(calc, intraState),
                                                {"pGSTCode", FixSQLQuote(party.GSTCode),
                                                 "pSGSTCode", FixSQLQuote(party.SGSTCode),
                                                 "pDiscPercentage", party.DiscPercentage,
                                                 "pPriceListCode", FixSQLQuote(party.PriceListCode)}) +
                              "FaPriceListMaster.ItemCode = " + itemCondition;
            h.Log(" Getting Records for Item Detail from Pricelist Master");
            h.Open(sql);
            // With a record, the recordset stays open for AddRows. Without one, it is closed so
            // that the item-master query can open.
            fromPriceList = h.HasRecord();
            if (fromPriceList) h.Log(" Getting data of Item Detail of Pricelist master to JSON ");
            else h.CloseRecordset();
        }
        if (!fromPriceList) {
            h.Log(" Generating Query for Item Detail from Item Master");
            // The flag is filled into the SQL, where it is compared with True.
            std::string sql = ReplaceParameters(ItemMasterQuery(intraState),
                                                {"pItemWiseGST", calc.ItemWiseGST,
                                                 "pGSTCode", FixSQLQuote(party.GSTCode),
                                                 "pSGSTCode", FixSQLQuote(party.SGSTCode),
                                                 "pDiscPercentage", party.DiscPercentage}) +
                              "FaItemMaster.ItemCode = " + itemCondition;
            h.Log(" Getting Records for Item Detail from Item Master");
            h.Open(sql);
            h.Log(" Getting data of Item Detail of Item Master to JSON ");
        }
        // AddRows reads whichever query is open, since both yield the same five columns.
        h.AddRows(data, kItemDetailRow);
        return h.Finish(" Returning Item Detail Data from JSON Object to Text");
    });
}

}  // namespace orv
