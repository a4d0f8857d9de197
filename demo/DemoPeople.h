#pragma once
#include <string>
#include <vector>

namespace orv::demo {

// A user of the package's user table, as the demo stores it in every company.
struct DemoUser {
    std::string userId;
    std::string userName;
    std::string password;     // as the person types it; stored encoded
    bool supervisor = false;
    bool locked = false;
    std::string branchCodes;  // stored list, "" for no restriction
    std::string storeCodes;
    std::vector<int> options; // option numbers granted (stdUserOption)
};

// A mobile of the settings file.
struct DemoMobile {
    std::string mobileNo;
    std::string imeiNo;                    // "" until the first sign-in binds one
    std::vector<std::string> companies;    // allowed company folders, empty = all
    bool locked = false;
};

// The fixed users of the demo companies.
std::vector<DemoUser> DemoUsers();

}  // namespace orv::demo
