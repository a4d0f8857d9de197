#pragma once
#include <string>

#include "TestHttp.h"
#include "platform/fs/Fs.h"
#include "tests/setup/SetupFixture.h"

namespace orv::test {

// An installation with one company, whose INI file points the app-version download at a
// loopback web server that serves both versions.
class ServedInstallation : public SetupFixture {
protected:
    void WriteServedInstallation() {
        WriteLocations({"D:\\Data"});
        WriteCompanyList("Acme Traders|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n");
        WriteLogTemplate();
        fs::WriteText(program_ + "/OrvandelMobileClient.ini",
                      "[General]\nAppVersionBaseUrl=" + http_.BaseUrl().toStdString() + "\n");
        http_.body = "AndroidVersion=2.4\r\niOSVersion=1.9\r\n";
    }

    TestHttp http_;
};

}  // namespace orv::test
