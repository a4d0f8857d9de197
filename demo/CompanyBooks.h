#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/CompanyMasters.h"
#include "demo/DemoRandom.h"
#include "demo/JetSchema.h"
#include "demo/TableWriter.h"

namespace orv::demo {

class SqliteFile;

struct CompanyStats {
    long long ledgerLines = 0;
    long long itemLedgerLines = 0;
    long long documents = 0;
};

// The books of one demo company: documents and vouchers day by day, with the account
// ledger, item ledger and bill register they post to, and at the end the balance and
// stock tables whose month columns are the ledgers' sums per month.
class CompanyBooks {
public:
    CompanyBooks(const CompanyMasters& masters, SqliteFile& file, const std::vector<TableDef>& tables);
    ~CompanyBooks();
    CompanyStats Write();

private:
    struct Key {
        int year = 0;
        std::string branch, type, series, no;
    };
    struct Bill {
        Key key;
        int day = 0, billDay = 0, creditPeriod = 0, accountSno = 1;
        int account = 0;
        std::string billNo;
        std::int64_t amount = 0, pending = 0;
        int DueDay() const;
    };
    struct Line {
        int item = 0;
        std::int64_t qty = 0, qty1 = 0;  // thousandths
        std::int64_t rate = 0;           // paise per `per`
        int per = 1;
        bool alternateRate = false;      // the rate applies to the second unit
        std::int64_t amount = 0, central = 0, state = 0, integrated = 0;
    };
    struct Totals {
        std::int64_t net = 0, discount = 0, freight = 0, packing = 0, roundOff = 0;
        std::int64_t central = 0, state = 0, integrated = 0, gross = 0;
        int discountBp = 0, packingBp = 0;
        std::int64_t Taxable() const { return net - discount + freight + packing + roundOff; }
    };
    enum class Side { Sale, Purchase, None };
    enum class BillMode { Bill, Credit, None };
    struct TradeKind {
        const char* type;
        const char* registerTable;
        const char* productTable;
        const char* scheduleTable;  // orders only
        Side side;
        bool cash;        // posted to the cash account instead of a party
        int ledgerSign;   // +1 as an invoice or bill, -1 as a return
        int stockSign;    // +1 receipt, -1 issue, 0 none
        BillMode bill;
        bool gstRegister;
    };

    TableWriter& W(const std::string& table);
    int MonthOf(int day) const;
    int BranchIndex(const std::string& code) const;
    Key NewKey(const std::string& type, int day, int branch, const std::string& series = "A");
    void Ledger(const Key& k, int sno, int day, int account, std::int64_t paise, const std::string& narration,
                const std::string& cheque = "", int chequeDay = 0, const std::string& classCode = "");
    void Stock(const Key& k, int sno, int itemSno, int day, int item, const std::string& store, std::int64_t qty,
               std::int64_t entryRate, int entryPer, std::int64_t entryAmount, const std::string& narration);
    void KeyColumns(TableWriter& w, const Key& k);
    int PickBranch();
    std::string StoreFor(int branch);
    int PickItem(const std::string& store, int gst = -1);
    std::string SupplyType(int party, int branch, Side side) const;
    Totals Price(std::vector<Line>& lines, const std::string& supply, int discountBp);
    std::vector<Line> MakeLines(const std::string& store, Side side, int party, bool orders);
    void WriteRegister(const TradeKind& kind, const Key& k, int day, int party, const std::string& supply,
                       const Totals& t, const Bill* bill, const std::string& centralCode, const std::string& stateCode);
    void AddBill(const Key& k, int day, int billDay, int account, int accountSno, const std::string& billNo,
                 std::int64_t amount);
    // Settles open bills of the party with an amount; returns what was settled.
    std::int64_t Adjust(const Key& k, int day, int party, int accountSno, std::int64_t amount, int& sno,
                        int dueBefore, int maxBills, bool onAccountRest);

    // A given party (with a bill dated the document's day) makes sure of a bill due that day.
    void Trade(const TradeKind& kind, int day, int party = -1);
    void StockTransfer(const std::string& type, int day);
    void Production(int day);
    void StockCount(const std::string& type, int day);
    bool Receipt(const std::string& type, int day, bool force);
    bool Payment(const std::string& type, int day, bool force);
    void PettyCash(int day);
    void Journal(int day);
    void ExpenseBill(int day);
    void DueOnAnchorDay(const TradeKind* kinds);
    // One document or voucher of the type on the day; force: a receipt or payment even without bills due.
    void WriteDocument(const std::string& type, int day, bool force, const TradeKind* kinds, size_t kindCount);
    // A document of every type the mix names, on the anchor day, where the mix wrote none.
    void EveryTypeOnce(const std::vector<std::string>& types, const TradeKind* kinds, size_t kindCount);
    void Openings();
    void WriteBalances();

    const CompanyMasters& m_;
    SqliteFile& file_;
    const std::vector<TableDef>& tables_;
    DemoRandom rng_;
    int months_ = 12;
    std::vector<int> monthOfDay_;
    std::map<std::string, std::unique_ptr<TableWriter>> writers_;
    TableWriter* ledger_ = nullptr;
    TableWriter* itemLedger_ = nullptr;
    TableWriter* osReg_ = nullptr;
    std::map<std::string, int> numbers_;
    std::map<std::string, long long> writtenOfType_;
    std::vector<std::vector<std::int64_t>> balances_;  // [account * branches + branch][0 opening, 1..months]
    std::vector<std::vector<std::int64_t>> stock_;     // [item * stores + store][same]
    std::vector<std::int64_t> stockRun_, stockLow_;    // [item * stores + store]: movement so far, its lowest point
    std::vector<Bill> bills_;
    std::vector<std::deque<size_t>> openBills_;        // per account, indexes into bills_
    std::vector<std::vector<int>> debtorsAt_, creditorsAt_;  // per branch
    std::map<std::string, std::vector<int>> itemsIn_;        // per store
    CompanyStats stats_;
};

}  // namespace orv::demo
