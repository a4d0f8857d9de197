#pragma once
// The real OrvandelMobileClient program on a demo installation, run offscreen by the tests.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "TestApp.h"
#include "demo/Installation.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/TestHttp.h"

namespace orv::test {

inline quint16 FreePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Answers travel in the 8-bit character set.
inline JsonObject Answer(const std::string& frame) {
    JsonObject o;
    o.Load(cp1252::ToUtf8(frame));
    return o;
}

// The program copied into a demo installation, its app versions served from loopback, its
// listening port free; Start runs it offscreen.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir_.isValid());
        info_ = demo::WriteInstallation(dir_.path().toStdString(), 1, 7);
        program_ = info_.programFolder + "/OrvandelMobileClient";
        ASSERT_TRUE(QFile::copy(ORVANDEL_BINARY_DIR "/server/OrvandelMobileClient", QString::fromStdString(program_)));
        http_.body = "AndroidVersion=3.1\r\niOSVersion=3.0\r\n";
        fs::WriteText(info_.programFolder + "/OrvandelMobileClient.ini",
                      "[General]\nAppVersionBaseUrl=" + http_.BaseUrl().toStdString() + "\n");
        port_ = FreePort();
        auto settings = nlohmann::ordered_json::parse(fs::ReadText(info_.settingsFilePath));
        ASSERT_TRUE(settings["StaticIP"].get<bool>());
        ASSERT_TRUE(settings["AutoStart"].get<bool>());
        settings["LocalPort"] = std::to_string(port_);
        fs::WriteText(info_.settingsFilePath, settings.dump(2));
    }
    void TearDown() override {  // a failed check leaves no server behind
        if (server_.state() == QProcess::NotRunning) return;
        server_.kill();
        server_.waitForFinished();
    }

    void Start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QString::fromStdString(program_), {});
        ASSERT_TRUE(server_.waitForStarted());
    }
    // Up once its port answers (the start-up downloads the app versions from us first).
    bool WaitListening() {
        QTcpSocket probe;
        const bool ended = RunUntil(
            [&] {
                if (server_.state() == QProcess::NotRunning) return true;
                if (probe.state() == QAbstractSocket::ConnectedState) return true;
                if (probe.state() == QAbstractSocket::UnconnectedState)
                    probe.connectToHost(QHostAddress::LocalHost, port_);
                return false;
            },
            60000);
        probe.abort();
        return ended && server_.state() == QProcess::Running;
    }
    const demo::DemoMobile* UnboundMobile() const {
        for (const auto& m : info_.mobiles)
            if (m.imeiNo.empty() && !m.locked) return &m;
        return nullptr;
    }

    QTemporaryDir dir_;
    demo::InstallationInfo info_;
    std::string program_;
    TestHttp http_;
    quint16 port_ = 0;
    QProcess server_;
};

}  // namespace orv::test
