#include "DemoPeople.h"

namespace orv::demo {

std::vector<DemoUser> DemoUsers() {
    // Options: 1xx sales documents, 2xx purchase, 3xx stock, 4xx vouchers (see DocumentTypes()).
    std::vector<int> sales = {101, 102, 103, 104, 105, 106, 107};
    std::vector<int> clerk = sales;
    for (int o : {301, 302, 303, 304, 305, 401, 402, 403, 404, 405, 406, 407}) clerk.push_back(o);
    return {
        {"ADMIN", "Administrator", "admin123", true, false, "", "", {}},
        {"CLERK", "Branch Clerk", "clerk123", false, false, "01,02", "S01,S02", clerk},
        {"SALES", "Sales Desk", "sales123", false, false, "", "", sales},
        {"OLDUSER", "Former Accountant", "old123", false, true, "", "", {}},
    };
}

}  // namespace orv::demo
