/*
 * Builds the master data of a demo company from its plan and writes it into the company file. The
 * constructor fills branches, stores, GST rates, accounts and items in a fixed order:
 * unionTerritory is set first because account names read it, and gstRates must exist before Write
 * reads gstRates[2] and indexes it by each item's gst. Every account is appended through
 * AddAccount, so the fields such as cash, debtors or expenses hold indexes into accounts. Names,
 * places, credit periods and restrictions come from index arithmetic over small fixed lists, with
 * no randomness, so the same plan always gives the same masters. Write then turns these vectors,
 * plus a few fixed lookup lists, into rows table by table.
 */
#include "CompanyMasters.h"

#include <algorithm>

#include "demo/SqliteFile.h"
#include "demo/TableWriter.h"
#include "platform/Variant.h"
#include "setup/TextHelpers.h"

namespace orv::demo {

namespace {

struct Place {
    const char* name;
    // Three-character codes; States() names the same codes, so every place's state appears in the
    // state master.
    const char* state;  // as parties and branches store it
};

// A function-local static, built on first use and shared by debtor, creditor, consignee and
// second-address placement, which all pick entries by index modulo its size.
const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"Ahmedabad", "024"}, {"Surat", "024"},   {"Vadodara", "024"}, {"Rajkot", "024"},
        {"Mumbai", "027"},    {"Pune", "027"},    {"Nagpur", "027"},   {"Delhi", "007"},
        {"Jaipur", "008"},    {"Chennai", "033"}, {"Kolkata", "019"},  {"Indore", "023"},
    };
    return places;
}

// Written as the state master rows, including a code that no entry of Places() uses.
const std::vector<std::pair<const char*, const char*>>& States() {
    static const std::vector<std::pair<const char*, const char*>> states = {
        {"007", "Delhi"},       {"008", "Rajasthan"},   {"019", "West Bengal"}, {"023", "Madhya Pradesh"},
        {"024", "Gujarat"},     {"027", "Maharashtra"}, {"033", "Tamil Nadu"},  {"097", "Other Territory"},
    };
    return states;
}

const std::vector<const char*> kFirst = {"Arun",  "Bharat", "Chandra", "Deepak", "Esha",  "Farhan", "Gopal",
                                         "Hari",  "Indu",   "Jatin",   "Kiran",  "Lalit", "Mohan",  "Nirmal",
                                         "Omkar", "Prakash", "Rekha",  "Suresh", "Tara",  "Uday",   "Vinod"};
const std::vector<const char*> kTrade = {"Textiles",    "Traders",      "Enterprises", "Agencies",
                                         "Industries",  "Hardware",     "Steels",      "Polymers",
                                         "Electricals", "Distributors", "Mills",       "Engineering"};
const std::vector<const char*> kMaterial = {"Steel", "Copper", "Brass", "Aluminium", "PVC", "Cotton", "Nylon", "Rubber"};
const std::vector<const char*> kShape = {"Pipe 25mm", "Sheet 2mm", "Wire 1.5mm", "Rod 10mm", "Bolt M8", "Nut M8",
                                         "Washer 10mm", "Tape 50m", "Cable 4 Core", "Elbow 25mm", "Flange 50mm",
                                         "Hose 12mm"};

// Left-pads with zeros up to width and never truncates: Pad(5, 3) gives "005", and Pad(1234, 2)
// stays "1234". The width check stops the unsigned subtraction from going negative.
std::string Pad(int n, int width) {
    std::string s = std::to_string(n);
    return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, '0') + s;
}

// The party name of number i: plain names, with a few that test quoting and the 8-bit set.
std::string PartyName(int i, bool creditor) {
    if (!creditor && i == 3) return "D'Souza Brothers";
    if (!creditor && i == 5) return "Caf\xC3\xA9 Corner Stores";
    int f = static_cast<int>(kFirst.size());
    int t = static_cast<int>(kTrade.size());
    // A debtor walks kFirst fastest and steps kTrade every 21 numbers, so debtors 0 to 251 get
    // distinct pairs. A creditor uses a shifted pattern: creditor 0 takes first 3 and trade 5,
    // giving "Deepak Distributors Suppliers".
    int first = creditor ? (i * 7 + 3) % f : i % f;
    int trade = creditor ? (i / f + 5) % t : (i / f) % t;
    std::string name = std::string(kFirst[first]) + " " + kTrade[trade];
    // From number 252 on (21 x 12) the pairs repeat, so a counter is appended: debtor 252 becomes
    // "Arun Textiles 2".
    if (i >= f * t) name += " " + std::to_string(i / (f * t) + 1);
    return creditor ? name + " Suppliers" : name;
}

}  // namespace

// The type code, description and option number of each document type. Write turns the list into
// the document type master and into one series per type.
const std::vector<DocumentTypeInfo>& DocumentTypes() {
    static const std::vector<DocumentTypeInfo> types = {
        {"INV", "Sales Invoice", 101},          {"CMO", "Cash Memo", 102},
        {"CDN", "Debit Note (Sales)", 103},     {"CCN", "Credit Note (Sales)", 104},
        {"SNT", "Sale Note", 105},              {"SAO", "Sales Order", 106},
        {"CLN", "Delivery Challan", 107},       {"PUR", "Purchase Bill", 201},
        {"CPU", "Cash Purchase", 202},          {"SCN", "Credit Note (Purchase)", 203},
        {"SDN", "Debit Note (Purchase)", 204},  {"PUO", "Purchase Order", 205},
        {"GIN", "Goods Inward", 206},           {"ISU", "Material Issue", 301},
        {"RET", "Material Return", 302},        {"PRE", "Production", 303},
        {"EXC", "Stock Excess", 304},           {"SCR", "Stock Shortage", 305},
        {"BRE", "Bank Receipt", 401},           {"BPA", "Bank Payment", 402},
        {"CRE", "Cash Receipt", 403},           {"CPA", "Cash Payment", 404},
        {"PTY", "Petty Cash", 405},             {"JOV", "Journal Voucher", 406},
        {"EXP", "Expense Bill", 407},
    };
    return types;
}

CompanyMasters::CompanyMasters(const CompanyPlan& p, std::vector<DemoUser> u, std::int16_t shift)
    : plan(p), users(std::move(u)), passwordShift(shift) {
    // A substring search in a comma-joined list: stateCode "7" gives "07", which appears, so
    // unionTerritory is true. The result picks UGST over SGST names and codes in BuildAccounts and
    // Write.
    std::string ut = "0" + plan.stateCode;
    unionTerritory = std::string("01,06,07,08,17,25,38").find(ut) != std::string::npos;
    BuildBranchesAndStores();
    BuildGst();
    BuildAccounts();
    BuildItems();
}

void CompanyMasters::BuildBranchesAndStores() {
    // Zero-pads the state code to three characters so it matches Places() codes: "24" becomes
    // "024". A longer code is kept as it is.
    std::string home = std::string(3 - std::min<size_t>(3, plan.stateCode.size()), '0') + plan.stateCode;
    // Branch 01 always exists. Branch 02 is fixed to state "027", and branch 03 shares the home
    // state but carries the SEZ flag.
    branches.push_back({"01", "Head Office " + plan.placeOfBusiness, home, false});
    if (plan.branches >= 2) branches.push_back({"02", "Mumbai Branch", "027", false});
    if (plan.branches >= 3) branches.push_back({"03", "SEZ Unit Surat", home, true});
    stores = {{"S01", "Main Godown"}, {"S02", "Finished Goods Store"}, {"S03", "Mumbai Godown"},
              {"S04", "Production Floor"}};
}

void CompanyMasters::BuildGst() {
    // One rate per basis-point value, so gstRates has exactly four entries, indexed 0 to 3 by
    // Item::gst. For 1800 the half is Pad(90, 3) = "090" and the whole is "18", giving CG090,
    // SG090, UG090 and IG18.
    for (int bp : {500, 1200, 1800, 2800}) {
        std::string half = Pad(bp / 2 / 10, 3);  // 2.5% -> "025"
        std::string whole = Pad(bp / 100, 2);
        gstRates.push_back({bp, "CG" + half, "SG" + half, "UG" + half, "IG" + whole});
    }
}

// Returns the new account's position in accounts, which is the index every other field stores.
int CompanyMasters::AddAccount(Account a) {
    accounts.push_back(std::move(a));
    return static_cast<int>(accounts.size()) - 1;
}

void CompanyMasters::BuildAccounts() {
    auto simple = [&](const std::string& code, const std::string& name, AccountKind kind) {
        Account a;
        a.code = code;
        a.name = name;
        a.kind = kind;
        return AddAccount(a);
    };
    // Fixed accounts come first, so their indexes do not depend on masterFactor; party accounts
    // follow them.
    cash = simple("CASH01", "Cash", AccountKind::Cash);
    pettyCash = simple("CASH02", "Petty Cash", AccountKind::PettyCash);
    bank1 = simple("BANK01", "State Bank of India", AccountKind::Bank);
    bank2 = simple("BANK02", "HDFC Bank Current A/c", AccountKind::Bank);
    salesLocal = simple("SALE01", "Sales - Local", AccountKind::Sales);
    salesInter = simple("SALE02", "Sales - Interstate", AccountKind::Sales);
    salesExport = simple("SALE03", "Sales - Export", AccountKind::Sales);
    purchaseLocal = simple("PURC01", "Purchase - Local", AccountKind::Purchase);
    purchaseInter = simple("PURC02", "Purchase - Interstate", AccountKind::Purchase);
    std::string st = unionTerritory ? "UGST" : "SGST";
    outCentral = simple("TAX01", "Output CGST", AccountKind::OutputCentral);
    outState = simple("TAX02", "Output " + st, AccountKind::OutputState);
    outIntegrated = simple("TAX03", "Output IGST", AccountKind::OutputIntegrated);
    inCentral = simple("TAX11", "Input CGST", AccountKind::InputCentral);
    inState = simple("TAX12", "Input " + st, AccountKind::InputState);
    inIntegrated = simple("TAX13", "Input IGST", AccountKind::InputIntegrated);
    discount = simple("EXP00", "Discount Allowed", AccountKind::Discount);
    for (const char* name : {"Freight Inward", "Office Rent", "Electricity Charges", "Telephone Charges",
                             "Printing & Stationery", "Repairs & Maintenance", "Travelling Expenses"})
        expenses.push_back(simple("EXP" + Pad(static_cast<int>(expenses.size()) + 1, 2), name, AccountKind::Expense));
    capital = simple("CAP01", "Capital - Proprietor", AccountKind::Capital);

    const auto& places = Places();
    // Debtor attributes cycle on different moduli (5, 12, 5, 3, 4, 4, 5) so that many combinations
    // appear. Debtor 0 has no credit period, is placed in Ahmedabad, has salesman SM01 and agent
    // AG01, and gets a 2% discount.
    int debtorCount = 40 * plan.masterFactor;
    for (int i = 0; i < debtorCount; ++i) {
        Account a;
        a.code = "D" + Pad(i + 1, 4);
        a.name = PartyName(i, false);
        a.kind = AccountKind::Debtor;
        a.creditPeriod = std::vector<int>{0, 15, 30, 45, 60}[i % 5];
        const Place& pl = places[static_cast<size_t>(i) % places.size()];
        a.place = pl.name;
        a.state = pl.state;
        a.salesman = "SM0" + std::to_string(1 + i % 5);
        // Only every third debtor has an agent; since i is then a multiple of 3, the code is AG0
        // followed by 1 + (i/3)%3, that is AG01 to AG03, the three agents Write creates.
        a.agent = i % 3 == 0 ? "AG0" + std::to_string(1 + i % 3 + (i / 3) % 3) : "";
        a.transporter = std::vector<std::string>{"VRL Logistics", "Gati Ltd", "Own Vehicle", ""}[i % 4];
        a.priceList = i % 4 == 1 ? "PL01" : i % 4 == 2 ? "PL02" : "";
        a.discountBp = i % 5 == 0 ? 200 : 0;
        // The party-type tests are checked in this order, so overseas wins: debtor 9 becomes a US
        // party in New York and debtor 20 an AE party in Dubai, both with an empty state. Debtor
        // 12 is SEZ because 12 % 13 == 12, and debtor 4 is URD.
        if (i % 11 == 9) {  // overseas customer
            a.country = i % 2 ? "US" : "AE";
            a.place = i % 2 ? "New York" : "Dubai";
            a.state = "";
            a.partyType = "OVS";
        } else if (i % 13 == 12) {
            a.partyType = "SEZ";
        } else if (i % 6 == 4) {
            a.partyType = "URD";
        }
        // An empty branches list means the account is allowed at every branch (see
        // AccountAllowedAt). Restrictions apply only when the plan has the branches they name.
        if (plan.branches >= 3 && i % 8 == 5) a.branches = {"03"};
        else if (plan.branches >= 2 && i % 8 == 6) a.branches = {"01", "02"};
        debtors.push_back(AddAccount(a));
    }
    int creditorCount = 20 * plan.masterFactor;
    for (int i = 0; i < creditorCount; ++i) {
        Account a;
        a.code = "C" + Pad(i + 1, 4);
        a.name = PartyName(i, true);
        a.kind = AccountKind::Creditor;
        // Creditors take places at stride 5 from offset 2 and have no salesman, agent, price list
        // or branch restriction.
        a.creditPeriod = std::vector<int>{30, 45, 60, 0}[i % 4];
        const Place& pl = places[static_cast<size_t>(i * 5 + 2) % places.size()];
        a.place = pl.name;
        a.state = pl.state;
        creditors.push_back(AddAccount(a));
    }
    // Always four consignees, whatever masterFactor is, filed under the non-accounting group G10.
    for (int i = 0; i < 4; ++i) {
        Account a;
        a.code = "N" + Pad(i + 1, 4);
        a.name = std::string(kFirst[(i * 5 + 1) % kFirst.size()]) + " Warehouse";
        a.kind = AccountKind::Consignee;
        const Place& pl = places[static_cast<size_t>(i * 3 + 1) % places.size()];
        a.place = pl.name;
        a.state = pl.state;
        consignees.push_back(AddAccount(a));
    }
}

void CompanyMasters::BuildItems() {
    int count = 48 * plan.masterFactor;
    for (int i = 0; i < count; ++i) {
        Item it;
        it.code = "I" + Pad(i + 1, 4);
        // The material changes with every item and the shape every eight items; past 96 items (8 x
        // 12) a "Grade n" suffix keeps names apart. Item 7 is then renamed, to a name with an
        // apostrophe.
        size_t m = static_cast<size_t>(i) % kMaterial.size();
        size_t s = (static_cast<size_t>(i) / kMaterial.size()) % kShape.size();
        it.name = std::string(kMaterial[m]) + " " + kShape[s];
        if (i >= static_cast<int>(kMaterial.size() * kShape.size()))
            it.name += " Grade " + std::to_string(i / static_cast<int>(kMaterial.size() * kShape.size()) + 1);
        if (i == 7) it.name = "Men's Safety Gloves";
        int kind = i % 4;
        it.unit = std::vector<std::string>{"Nos", "Kg", "Mtr", "Box"}[static_cast<size_t>(kind)];
        // Only Box items (every fourth) have a second unit, Nos, with conversionMilli 12000.
        if (kind == 3) {
            it.unit1 = "Nos";
            it.conversionMilli = 12000;
        }
        // Every ninth item is priced per 100 units, and its base is scaled by 40 to fit that. Item
        // 8: base 2000 + 63352 % 48000 = 17352, times 40 = 694080, and the sales rate is 694080 +
        // 173520 = 867600.
        it.per = i % 9 == 8 ? 100 : 1;
        // Item 1: 2000 + 7919 = 9919 is the purchase rate, and the sales rate adds a quarter, 9919
        // + 2479 = 12398 with integer division.
        std::int64_t base = 2000 + static_cast<std::int64_t>((i * 7919) % 48000);  // 20 .. 500 rupees
        if (it.per == 100) base *= 40;
        it.purchaseRate = base;
        it.salesRate = base + base / 4;
        // Three consecutive items share a GST rate index, cycling 0 to 3 over each twelve items.
        it.gst = (i / 3) % 4;
        // Items left with an empty stores list may be used in any store (see ItemAllowedIn).
        if (i % 6 == 4) it.stores = {"S03"};
        else if (i % 6 == 5) it.stores = {"S01", "S02"};
        items.push_back(it);
    }
}

// The account must be a valid index into accounts; operator[] does no bounds check. An empty
// branch list allows every branch.
bool CompanyMasters::AccountAllowedAt(int account, const std::string& branch) const {
    const auto& b = accounts[static_cast<size_t>(account)].branches;
    return b.empty() || std::find(b.begin(), b.end(), branch) != b.end();
}

// Same rule for items and stores: the item index must be valid, and an empty list allows every
// store.
bool CompanyMasters::ItemAllowedIn(int item, const std::string& store) const {
    const auto& s = items[static_cast<size_t>(item)].stores;
    return s.empty() || std::find(s.begin(), s.end(), store) != s.end();
}

std::string CompanyMasters::FinancialYearLabel() const {
    // Gives "start year-end year" from the plan's first and last days, with both years in full.
    DateParts a = SplitDate(plan.startDay);
    DateParts b = SplitDate(plan.lastDay);
    return std::to_string(a.year) + "-" + std::to_string(b.year);
}

void CompanyMasters::Write(SqliteFile& file, const std::vector<TableDef>& tables) const {
    // Each block creates its TableWriters inside its own scope. Set calls chain and Insert adds
    // the row built by them.
    auto table = [&](const char* name) -> const TableDef& { return FindTable(tables, name); };
    {
        TableWriter w(file, table("Company"));
        w.Set("CompanyName", plan.name).Set("Address1", "12, Industrial Estate").Set("Address2", plan.placeOfBusiness);
        // The company GST number is the state code followed by a fixed suffix.
        w.Set("StateCode", plan.stateCode).Set("GSTNo", plan.stateCode + "AAACK1234F1Z5");
        w.Set("StartDate", Day{plan.startDay}).Set("LastDate", Day{plan.lastDay});
        w.Set("BranchRequired", plan.branchRequired).Set("SeriesRequired", plan.seriesRequired);
        w.Set("SEZUnit", false).Insert();
    }
    {
        TableWriter w(file, table("stdUsers"));
        TableWriter o(file, table("stdUserOption"));
        for (const DemoUser& u : users) {
            // The stored password is EncodePassword of the plain password with the shift given to
            // the constructor. Each of the user's option numbers becomes a separate stdUserOption
            // row.
            w.Set("UserID", u.userId).Set("UserName", u.userName).Set("Password", EncodePassword(u.password, passwordShift));
            w.Set("Locked", u.locked).Set("IsSupervisor", u.supervisor);
            w.Set("BranchCodes", u.branchCodes).Set("StoreCodes", u.storeCodes).Insert();
            for (int option : u.options) o.Set("UserID", u.userId).Set("OptionNumber", option).Insert();
        }
    }
    {
        TableWriter w(file, table("stdDocumentTypeMaster"));
        for (const DocumentTypeInfo& d : DocumentTypes())
            w.Set("DocumentType", d.type).Set("DocumentDescription", d.description).Set("OptionCode", d.option).Insert();
        // The invoice also belongs to the sales register option.
        w.Set("DocumentType", "INV").Set("DocumentDescription", "Sales Invoice").Set("OptionCode", 190).Insert();
    }
    {
        TableWriter w(file, table("stdFieldDef"));
        // Declares user-defined fields of the register tables, with type "S" or "D" as the last
        // argument.
        auto field = [&](const char* t, int no, const char* name, const char* caption, const char* type) {
            w.Set("TableName", t).Set("FieldNo", no).Set("FieldName", name).Set("FieldDescription", caption);
            w.Set("FieldType", type).Insert();
        };
        field("FaSalesInvoiceRegister", 1, "DeliveryTerms", "Delivery Terms", "S");
        field("FaSalesInvoiceRegister", 2, "PaymentTerms", "Payment Terms", "S");
        field("FaPurchaseBillRegister", 1, "InspectionDate", "Inspection Dt.", "D");
        field("FaSalesOrderRegister", 1, "CustomerPONo", "Customer PO No.", "S");
        field("FaProductionRegister", 1, "BatchNo", "Batch No.", "S");
    }
    {
        TableWriter w(file, table("FaBranchMaster"));
        for (const Branch& b : branches)
            w.Set("BranchCode", b.code).Set("BranchName", b.name).Set("StateCode", b.state).Set("SEZUnit", b.sez)
                .Set("Address1", b.name).Insert();
        TableWriter s(file, table("FaStoreMaster"));
        for (const Store& st : stores) s.Set("StoreCode", st.code).Set("StoreName", st.name).Insert();
        TableWriter sm(file, table("FaStateMaster"));
        for (const auto& [code, name] : States()) sm.Set("StateCode", code).Set("StateName", name).Insert();
    }
    {
        TableWriter w(file, table("FaAccountGroupMaster"));
        auto group = [&](const char* code, const char* name, const char* type, bool nonAccounting, int head) {
            w.Set("AccountGroupCode", code).Set("AccountGroupName", name).Set("GroupType", type);
            w.Set("NonAccountingGroup", nonAccounting).Set("AccountHead", head).Insert();
        };
        // Heads: 1 liabilities, 2 assets, 3 income, 4 expenses.
        group("G01", "Capital Account", "", false, 1);
        group("G02", "Sundry Creditors", "SC", false, 1);
        group("G03", "Duties & Taxes", "", false, 1);
        group("G04", "Sundry Debtors", "SD", false, 2);
        group("G05", "Cash-in-Hand", "CH", false, 2);
        group("G06", "Bank Accounts", "BK", false, 2);
        group("G07", "Sales Accounts", "SA", false, 3);
        group("G08", "Purchase Accounts", "PU", false, 4);
        group("G09", "Indirect Expenses", "", false, 4);
        group("G10", "Consignees", "SD", true, 2);
    }
    {
        TableWriter m(file, table("FaAccountMaster"));
        TableWriter ad(file, table("FaAccountAddressMaster"));
        TableWriter r(file, table("FaAccountBranchRights"));
        for (size_t i = 0; i < accounts.size(); ++i) {
            const Account& a = accounts[i];
            const char* group = "G09";
            // Kinds not named here, the input and output tax accounts, fall to the default G03
            // group.
            switch (a.kind) {
            case AccountKind::Debtor: group = "G04"; break;
            case AccountKind::Creditor: group = "G02"; break;
            case AccountKind::Consignee: group = "G10"; break;
            case AccountKind::Cash: case AccountKind::PettyCash: group = "G05"; break;
            case AccountKind::Bank: group = "G06"; break;
            case AccountKind::Sales: group = "G07"; break;
            case AccountKind::Purchase: group = "G08"; break;
            case AccountKind::Capital: group = "G01"; break;
            case AccountKind::Expense: case AccountKind::Discount: group = "G09"; break;
            default: group = "G03"; break;
            }
            m.Set("AccountCode", a.code).Set("AccountName", a.name).Set("ParentGroupCode", group).Insert();
            // Rights rows are written only for restricted accounts; an account without rows is the
            // one open to every branch.
            for (const std::string& b : a.branches) r.Set("AccountCode", a.code).Set("BranchCode", b).Insert();
            bool party = a.kind == AccountKind::Debtor || a.kind == AccountKind::Creditor ||
                         a.kind == AccountKind::Consignee;
            if (!party) continue;
            // n is the account's index in accounts, not its party number, so the patterns below
            // also count the fixed accounts ahead of the parties.
            int n = static_cast<int>(i);
            // Accounts with n % 10 == 7 get no address row and those with n % 10 == 3 get two. The
            // second row has "Ring Road" and a place four entries further along Places().
            int addresses = n % 10 == 7 ? 0 : n % 10 == 3 ? 2 : 1;  // some parties without, some with two
            for (int k = 1; k <= addresses; ++k) {
                ad.Set("AccountCode", a.code).Set("AddressSno", k);
                ad.Set("Address1", std::to_string(10 + n % 90) + ", " + (k == 1 ? "Station Road" : "Ring Road"));
                ad.Set("Address2", k == 1 ? "Near Bus Stand" : "Second Office");
                ad.Set("Place", k == 1 ? a.place : std::string(Places()[static_cast<size_t>(n + 4) % Places().size()].name));
                // The pin code and phone number come from n, so they differ from account to
                // account.
                ad.Set("PinCode", std::to_string(380001 + n)).Set("Phone", "98250" + Pad(n, 5));
                if (a.partyType == "REG" && a.state.size() == 3)  // "024" -> 24ABCDE0012F1Z1
                    ad.Set("GSTNo", a.state.substr(1) + "ABCDE" + Pad(n, 4) + "F1Z" + std::to_string(k));
                ad.Set("CreditPeriod", a.creditPeriod).Set("SalesmanCode", a.salesman).Set("AgentCode", a.agent);
                ad.Set("TransporterName", a.transporter).Set("GSTPartyType", a.partyType);
                ad.Set("CountryCode", a.country).Set("StateCode", a.state).Set("PriceListCode", a.priceList);
                // Debtors whose index is a multiple of 7 carry GST codes at party level, using
                // gstRates[2], the 1800 bp rate.
                if (n % 7 == 0 && a.kind == AccountKind::Debtor)
                    ad.Set("CGSTCode", gstRates[2].central).Set("SGSTCode", unionTerritory ? gstRates[2].territory : gstRates[2].state)
                        .Set("IGSTCode", gstRates[2].integrated);
                // Basis points to percent: a discountBp of 200 is written as 2.
                ad.Set("DiscPercentage", a.discountBp / 100.0).Insert();
            }
        }
    }
    {
        TableWriter w(file, table("FaSalesmanMaster"));
        const char* names[] = {"Ramesh Patel", "Sunil Shah", "Anita Desai", "Vikram Joshi", "Meena Iyer"};
        // The codes SM01 to SM05 and AG01 to AG03 match exactly those that BuildAccounts assigns
        // to debtors.
        for (int i = 0; i < 5; ++i) w.Set("SalesmanCode", "SM0" + std::to_string(i + 1)).Set("SalesmanName", names[i]).Insert();
        TableWriter a(file, table("FaAgentMaster"));
        const char* agents[] = {"Kothari Agencies", "Mehta & Sons Brokers", "Western Trade Links"};
        for (int i = 0; i < 3; ++i) a.Set("AgentCode", "AG0" + std::to_string(i + 1)).Set("AgentName", agents[i]).Insert();
    }
    {
        TableWriter w(file, table("FaSeriesMaster"));
        // Every type gets series "A"; only INV and BRE also get a series "B".
        for (const DocumentTypeInfo& d : DocumentTypes()) {
            w.Set("DocumentType", d.type).Set("SeriesCode", "A").Set("SeriesName", std::string(d.description) + " - Main").Insert();
            if (std::string(d.type) == "INV" || std::string(d.type) == "BRE")
                w.Set("DocumentType", d.type).Set("SeriesCode", "B").Set("SeriesName", std::string(d.description) + " - Export").Insert();
        }
    }
    {
        TableWriter g(file, table("FaGSTMaster"));
        // Four rows per rate. The central row also names its paired state-level code, the UGST one
        // when unionTerritory is set. For 500 bp the halves are 250 / 100 = 2.5%, and the IGST row
        // is 5%.
        for (const GstRate& r : gstRates) {
            auto pct = [](int bp) { return bp / 100.0; };
            std::string half = FormatDouble(pct(r.percentBp / 2));
            std::string whole = FormatDouble(pct(r.percentBp));
            g.Set("GSTCode", r.central).Set("GSTDescription", "CGST " + half + "%").Set("GSTPercentage", pct(r.percentBp / 2))
                .Set("GSTCategory", "CGST").Set("SGSTCode", unionTerritory ? r.territory : r.state).Insert();
            g.Set("GSTCode", r.state).Set("GSTDescription", "SGST " + half + "%").Set("GSTPercentage", pct(r.percentBp / 2))
                .Set("GSTCategory", "SGST").Insert();
            g.Set("GSTCode", r.territory).Set("GSTDescription", "UGST " + half + "%").Set("GSTPercentage", pct(r.percentBp / 2))
                .Set("GSTCategory", "UGST").Insert();
            g.Set("GSTCode", r.integrated).Set("GSTDescription", "IGST " + whole + "%").Set("GSTPercentage", pct(r.percentBp))
                .Set("GSTCategory", "IGST").Insert();
        }
    }
    {
        TableWriter w(file, table("FaItemMaster"));
        TableWriter r(file, table("FaItemStoreRights"));
        TableWriter p(file, table("FaPriceListMaster"));
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            const GstRate& g = gstRates[static_cast<size_t>(it.gst)];
            // Every tenth item is written without sales GST codes.
            bool codes = i % 10 != 9;  // a few items leave their GST codes to the party
            w.Set("ItemCode", it.code).Set("ItemName", it.name).Set("Unit", it.unit).Set("Unit1", it.unit1);
            w.Set("ConversionFactor", Qty{it.conversionMilli}).Set("SalesRate", Money{it.salesRate}).Set("SalesRatePer", it.per);
            w.Set("PurchaseRate", Money{it.purchaseRate});
            if (codes)
                w.Set("SalesCGSTCode", g.central).Set("SalesSGSTCode", unionTerritory ? g.territory : g.state)
                    .Set("SalesIGSTCode", g.integrated);
            w.Insert();
            for (const std::string& s : it.stores) r.Set("ItemCode", it.code).Set("StoreCode", s).Insert();
            // PL01 covers items with i % 10 below 7 at 95% of the sales rate; PL02 covers those
            // below 4 at 90%, truncated by integer division. Item 0, with sales rate 2500, gets
            // 2375 on PL01 and 2250 on PL02.
            if (i % 10 < 7) {
                p.Set("PriceListCode", "PL01").Set("ItemCode", it.code).Set("Rate", Money{it.salesRate * 95 / 100});
                p.Set("Per", it.per).Set("DiscPercentage", i % 3 == 0 ? 1.5 : 0.0).Insert();
            }
            if (i % 10 < 4) {
                p.Set("PriceListCode", "PL02").Set("ItemCode", it.code).Set("Rate", Money{it.salesRate * 90 / 100});
                p.Set("Per", it.per);
                if (i % 2 == 0) {
                    // Even items on PL02 override GST with the next rate index, wrapping 3 back to
                    // 0, so the price list rate differs from the item's own.
                    const GstRate& o = gstRates[(static_cast<size_t>(it.gst) + 1) % gstRates.size()];
                    p.Set("CGSTCode", o.central).Set("SGSTCode", unionTerritory ? o.territory : o.state).Set("IGSTCode", o.integrated);
                }
                p.Insert();
            }
        }
    }
    {
        TableWriter w(file, table("FaCalculationDef"));
        for (const char* setup : {"INV", "PUR", "SNT"}) {
            // INV uses item-wise GST and discount, SNT item-wise GST only, and PUR neither. sno
            // restarts at 1 for each setup.
            bool itemWiseGst = std::string(setup) != "PUR";
            bool itemWiseDiscount = std::string(setup) == "INV";
            int sno = 0;
            auto def = [&](const char* description, const char* nick, int amountNo, bool whenGst = true) {
                w.Set("SetupDocumentType", setup).Set("Sno", ++sno).Set("Description", description).Set("NickName", nick);
                w.Set("AmountNo", amountNo).Set("ItemWiseGST", itemWiseGst).Set("ItemWiseDiscount", itemWiseDiscount);
                w.Set("ApplicableWhenGST", whenGst).Insert();
            };
            // AmountNo 1 to 3 mark freight, packing and round off, the same extra parts that
            // Totals::Taxable adds to net less discount. Excise alone is marked as not applying
            // when GST does.
            def("Net Amount", "NetAmount", 0);
            def("Discount", "DiscountAmount", 0);
            def("Freight", "Freight", 1);
            def("Packing & Forwarding", "Packing", 2);
            def("Excise Duty", "ExciseAmount", 0, false);
            def("CGST / IGST", "GSTAmount", 0);
            def(unionTerritory ? "UGST" : "SGST", "SGSTAmount", 0);
            def("GST Cess", "GSTCessAmount", 0);
            def("Round Off", "RoundOff", 3);
            def("Gross Amount", "GrossAmount", 0);
        }
    }
    {
        auto pairs = [&](const char* t, const char* code, const char* name, std::vector<const char*> values,
                         const char* prefix) {
            TableWriter w(file, table(t));
            int n = 0;
            // Codes are the prefix plus a two-digit counter from 01, so CL01 is "Natural" and MC03
            // is "CNC 3".
            for (const char* v : values) w.Set(code, prefix + Pad(++n, 2)).Set(name, v).Insert();
        };
        pairs("FaColorMaster", "ColorCode", "ColorName", {"Natural", "Black", "Silver", "Blue"}, "CL");
        pairs("FaSizeMaster", "SizeCode", "SizeName", {"Small", "Medium", "Large"}, "SZ");
        pairs("FaProcessMaster", "ProcessCode", "ProcessName", {"Cutting", "Assembly", "Finishing"}, "PR");
        pairs("FaDepartmentMaster", "DepartmentCode", "DepartmentName", {"Fabrication", "Assembly Shop", "Packing"}, "DP");
        pairs("FaMachineMaster", "MachineCode", "MachineName", {"Lathe 1", "Press 2", "CNC 3"}, "MC");
        pairs("PaEmployeeMaster", "EmployeeCode", "EmployeeName", {"Rajesh Kumar", "Savita Rao", "Imran Khan"}, "EM");
    }
}

}  // namespace orv::demo
