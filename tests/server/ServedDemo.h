#pragma once
#include <QTemporaryDir>

#include <string>

#include "ServerFixture.h"
#include "TestHttp.h"
#include "demo/Installation.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "server/ServerController.h"
#include "server/ServerEngine.h"

namespace orv::test {

// The program's own demo installation in a temporary folder, served by a ServerController as
// the program serves it: on a free port instead of the demo's, with its app versions
// downloaded from a loopback web server.
class ServedDemo : public QtApp, public ::testing::Test {
protected:
    // Writes the demo into the temporary folder, or into the folder below it that under names.
    void WriteDemo(const demo::DemoOptions& options, const std::string& under = "") {
        ASSERT_TRUE(dir_.isValid());
        info_ = demo::WriteInstallation(dir_.path().toStdString() + under, options);
        JsonObject settings;
        ASSERT_EQ(settings.LoadFile(info_.settingsFilePath), 1);
        settings.UpdateString("LocalPort", "0");
        settings.EmitCompact = false;
        fs::WriteText(info_.settingsFilePath, settings.Emit());
        fs::WriteText(fs::Join(info_.programFolder, "OrvandelMobileClient.ini"),
                      "[General]\nPasswordShift=" + std::to_string(options.passwordShift) +
                          "\nAppVersionBaseUrl=" + http_.BaseUrl().toStdString() + "\n");
        http_.body = fs::ReadText(fs::Join(info_.programFolder, "MobileAppVersion.txt"));
    }

    // The window's first activation: the loads, the app versions, and the demo's own start.
    static void Activate(ServerController& controller, TestPrompt& prompt) {
        controller.SetPrompt(&prompt);
        bool activated = false;
        QObject receiver;
        QObject::connect(&controller, &ServerController::Activated, &receiver, [&] { activated = true; });
        controller.Activate();
        ASSERT_TRUE(RunUntil([&] { return activated; }));
        ASSERT_TRUE(controller.Engine().IsListening());
    }

    QTemporaryDir dir_;
    demo::InstallationInfo info_;
    TestHttp http_;
};

}  // namespace orv::test
