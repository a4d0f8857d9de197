#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "demo/CompanyPlan.h"
#include "demo/DemoPeople.h"
#include "demo/JetSchema.h"

namespace orv::demo {

class SqliteFile;

enum class AccountKind {
    Debtor, Creditor, Consignee, Cash, PettyCash, Bank, Sales, Purchase,
    OutputCentral, OutputState, OutputIntegrated, InputCentral, InputState, InputIntegrated,
    Expense, Discount, Capital
};

struct Account {
    std::string code;
    std::string name;
    AccountKind kind = AccountKind::Expense;
    int creditPeriod = 0;
    std::string salesman, agent, transporter;
    std::string place, state, country = "IN", partyType = "REG";
    std::string priceList;
    int discountBp = 0;                 // discount in hundredths of a percent
    std::vector<std::string> branches;  // branch rights; empty = every branch
};

struct Branch {
    std::string code, name, state;
    bool sez = false;
};

struct Store {
    std::string code, name;
};

struct GstRate {
    int percentBp = 0;  // whole rate in hundredths of a percent (1800 = 18%)
    std::string central, state, territory, integrated;
};

struct Item {
    std::string code, name, unit, unit1;
    std::int64_t conversionMilli = 0;
    std::int64_t salesRate = 0;     // paise per `per` units
    int per = 1;
    std::int64_t purchaseRate = 0;  // paise per `per` units; also the cost rate
    int gst = 0;                    // index into the GST rates
    std::vector<std::string> stores;  // store rights; empty = every store
};

// The masters of one demo company: built from the plan alone (so every company of a
// seed looks the same), then written to the master tables.
class CompanyMasters {
public:
    CompanyMasters(const CompanyPlan& plan, std::vector<DemoUser> users, std::int16_t passwordShift);

    void Write(SqliteFile& file, const std::vector<TableDef>& tables) const;

    const CompanyPlan& plan;
    std::vector<DemoUser> users;
    std::int16_t passwordShift;
    bool unionTerritory = false;
    std::vector<Branch> branches;
    std::vector<Store> stores;
    std::vector<GstRate> gstRates;
    std::vector<Account> accounts;
    std::vector<Item> items;

    // Indexes into `accounts` by role.
    std::vector<int> debtors, creditors, consignees, expenses;
    int cash = -1, pettyCash = -1, bank1 = -1, bank2 = -1, salesLocal = -1, salesInter = -1, salesExport = -1;
    int purchaseLocal = -1, purchaseInter = -1, discount = -1, capital = -1;
    int outCentral = -1, outState = -1, outIntegrated = -1, inCentral = -1, inState = -1, inIntegrated = -1;

    bool AccountAllowedAt(int account, const std::string& branch) const;
    bool ItemAllowedIn(int item, const std::string& store) const;
    std::string FinancialYearLabel() const;

private:
    void BuildBranchesAndStores();
    void BuildGst();
    void BuildAccounts();
    void BuildItems();
    int AddAccount(Account a);
};

// Documents types of the package: description, option and the stored sign of its lines.
struct DocumentTypeInfo {
    const char* type;
    const char* description;
    int option;
};
const std::vector<DocumentTypeInfo>& DocumentTypes();

}  // namespace orv::demo
