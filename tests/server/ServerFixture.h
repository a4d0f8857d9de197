/*
 * Loopback helpers for driving a ServerEngine from tests. ServerFixture::SetUp writes a temporary
 * installation, builds a clsSetup on it and an engine in direct mode, collects the engine's
 * displayed lines in lines_ and answers its message boxes through prompt_. Tests add mobiles, call
 * Listen, then Ask or drive a TestClient, whose bytes SplitFrames cuts at the "<EOF>" markers;
 * LogRows reads what the engine wrote to the request log. Listen must run before Ask, because Ask
 * connects to the engine's listening port.
 */
#pragma once
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/MessagePrompt.h"
#include "server/ServerEngine.h"
#include "tests/setup/SetupFixture.h"

namespace orv::test {

// Frames of a byte stream, markers cut off.
inline std::vector<std::string> SplitFrames(const std::string& stream) {
    std::vector<std::string> frames;
    std::size_t start = 0, at;
    // Example: "a<EOF>b<EOF>c" gives {"a","b"}; the unterminated "c" is left out, and "<EOF><EOF>"
    // gives two empty frames.
    while ((at = stream.find("<EOF>", start)) != std::string::npos) {
        frames.push_back(stream.substr(start, at - start));
        // 5 is the length of "<EOF>".
        start = at + 5;
    }
    return frames;
}

// The rows of a query on a request log file, through a connection of its own: each row its
// columns as texts.
inline std::vector<std::vector<std::string>> LogRows(const std::string& file, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // When prepare failed, st stays null and no rows are returned; sqlite3_finalize accepts a null
    // statement.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            // NULL columns come back as empty text, so they cannot be told from empty strings.
            row.emplace_back(text ? text : "");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Answers message boxes from a queue (default button when empty) and keeps what was asked.
struct TestPrompt : MessagePrompt {
    struct Box {
        std::string text;
        int style;
        bool untitled;
    };
    std::vector<Box> boxes;
    std::deque<int> answers;
    int Show(const std::string& text, int style, bool untitled) override {
        // Every box is recorded in order, whether it is answered from the queue or by default.
        boxes.push_back({text, style, untitled});
        if (answers.empty()) return DefaultAnswer(style);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

// A mobile app on loopback.
class TestClient {
public:
    bool Connect(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        // Succeeds only if the socket reaches ConnectedState within RunUntil's limit.
        return RunUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }
    void Send(const std::string& bytes) {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_.flush();
    }
    bool WaitFrames(std::size_t n) {
        return RunUntil([&] {
            Read();
            // Only complete frames count; bytes after the last marker wait in received_ for later
            // reads.
            return SplitFrames(received_).size() >= n;
        });
    }
    // Waits up to 90 s by default, reading as it goes so that bytes sent just before the close are
    // kept.
    bool WaitClosed(int limitMs = 90000) {
        return RunUntil(
            [&] {
                Read();
                return socket_.state() == QAbstractSocket::UnconnectedState;
            },
            limitMs);
    }
    std::vector<std::string> Frames() {
        Read();
        return SplitFrames(received_);
    }
    const std::string& Received() {
        Read();
        return received_;
    }
    QTcpSocket& Socket() { return socket_; }

private:
    // Each accessor calls this first; received_ only grows and is never cleared, so Frames returns
    // every frame since Connect.
    void Read() {
        const QByteArray b = socket_.readAll();
        received_.append(b.constData(), static_cast<std::size_t>(b.size()));
    }
    QTcpSocket socket_;
    std::string received_;
};

// A settings-and-log object in a temporary installation and an engine on it, in direct mode
// on a free loopback port, with the app versions known.
class ServerFixture : public QtApp, public SetupFixture {
protected:
    void SetUp() override {
        EnsureApp();
        SetupFixture::SetUp();
        WriteLogTemplate();
        WriteCompanyList("Acme Traders|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\A\\Orvandel.mdb\r\n");
        setup_ = MakeSetup();
        // A failed ASSERT here ends the test before the engine exists.
        ASSERT_TRUE(setup_->CheckLogData());
        setup_->lStaticIP = true;
        // Port "0" lets the system pick a free port; tests read it back through ListeningPort.
        setup_->cLocalPort = "0";
        setup_->lCurrentYearOnly = false;
        setup_->lSettingFound = true;
        engine_ = std::make_unique<ServerEngine>(*setup_, clock_);
        QObject::connect(engine_.get(), &ServerEngine::EventDisplayed,
                         [this](const std::string& line) { lines_.push_back(line); });
        engine_->SetPrompt(&prompt_);
        engine_->cAndroidVersion = "2.4";
        engine_->ciOSVersion = "1.9";
    }
    void TearDown() override {
        // The engine goes first and pending events are processed before the setup it was built on
        // is destroyed.
        engine_.reset();
        QCoreApplication::processEvents();
        setup_.reset();
    }

    void AddMobile(const std::string& no, const std::string& imei, bool locked = false,
                   const std::string& companies = "") {
        using Col = clsSetup::MobileCol;
        // AppendRow returns the new row's index; every column is then set, LastStatus to empty.
        const int r = setup_->xMobiles.AppendRow();
        setup_->xMobiles(r, Col::MobileNo) = no;
        setup_->xMobiles(r, Col::IMEINo) = imei;
        setup_->xMobiles(r, Col::AllowedCompanies) = companies;
        setup_->xMobiles(r, Col::Locked) = locked;
        setup_->xMobiles(r, Col::LastStatus) = "";
    }

    quint16 Listen() {
        engine_->StartAccepting();
        // The port is read only after accepting has started.
        return engine_->ListeningPort();
    }

    // One request on a new connection; the answers until the server closes it.
    std::vector<std::string> Ask(const std::string& frame) {
        // Failures are recorded as expectations, so the frames received so far, possibly none, are
        // still returned.
        TestClient client;
        EXPECT_TRUE(client.Connect(engine_->ListeningPort()));
        client.Send(frame);
        EXPECT_TRUE(client.WaitClosed());
        return client.Frames();
    }

    std::vector<std::vector<std::string>> LogRows(const std::string& sql) const {
        return test::LogRows(setup_->cLogDatabaseFilePathName, sql);
    }

    std::size_t CountLines(const std::string& start) const {
        std::size_t n = 0;
        for (auto& l : lines_)
            if (l.rfind(start, 0) == 0) ++n;
        return n;
    }
    bool HasLine(const std::string& line) const {
        for (auto& l : lines_)
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<clsSetup> setup_;
    std::unique_ptr<ServerEngine> engine_;
    TestPrompt prompt_;
    std::vector<std::string> lines_;
};

}  // namespace orv::test
