// The requests that README.md and docs/administrator.md show, read from the pages themselves
// and sent to the program's own demo installation, as a new user would send them after
// `bash scripts/run.sh`: each answer must be the one the page shows.
//
// A page shows a request either as the last argument of a `bash -c '... /dev/tcp/...'`
// command line (shell quoting and the page's variables such as $FOLDER undone) or as a bare
// JSON line; the answer it shows is the next line that ends with the end marker. In a shown
// text "..." stands for what the page leaves out: ",...]" for further rows, ",...}" for
// further members, a text beginning with "..." for any text ending with the rest (a path of
// the demo's folders); "[...]" for rows left out.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServedDemo.h"
#include "demo/Installation.h"
#include "platform/Variant.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "server/ServerController.h"
#include "setup/Clock.h"

using namespace orv;
using namespace orv::test;
using Json = nlohmann::ordered_json;

namespace {

// The pages' figures are those of a demo written, and asked, on this day.
double PageDay() { return DateSerial(2026, 12, 14); }

// A shell word list of one command line: single and double quotes, $NAME and ${NAME}.
std::vector<std::string> ShellWords(const std::string& line, const std::map<std::string, std::string>& vars) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    auto expand = [&](std::size_t& i) {
        std::size_t start = i + 1, end;
        std::string name;
        if (start < line.size() && line[start] == '{') {
            end = line.find('}', start);
            name = line.substr(start + 1, end - start - 1);
            i = end;
        } else {
            end = start;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
            name = line.substr(start, end - start);
            i = end - 1;
        }
        const auto v = vars.find(name);
        EXPECT_NE(v, vars.end()) << "$" << name << " in: " << line;
        if (v != vars.end()) word += v->second;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '$') expand(i);
                else if (line[i] == '\\' && i + 1 < line.size()) word += line[++i];
                else word += line[i];
            }
        } else if (c == '$') {
            expand(i);
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string Trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

struct Example {
    std::string page;
    int line = 0;
    std::string request;  // as the page writes it, variables undone
    std::string address;  // HOST/PORT of the command's /dev/tcp/HOST/PORT; "" for a bare request
    std::optional<std::string> answer;
};

// Every request of a page in order, with the answer shown after it.
std::vector<Example> Examples(const std::string& page, std::map<std::string, std::string> vars) {
    std::vector<Example> examples;
    int number = 0;
    for (const std::string& raw : Lines(fs::ReadText(page))) {
        ++number;
        // Code lines only: indented by four or more.
        if (raw.rfind("    ", 0) != 0) continue;
        const std::string line = Trimmed(raw);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0 && line.find(' ') > equals &&
            line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == equals) {
            const auto words = ShellWords(line.substr(equals + 1), vars);
            vars[line.substr(0, equals)] = words.empty() ? std::string() : words[0];
        } else if (line.rfind("bash -c ", 0) == 0 && line.find("/dev/tcp/") != std::string::npos) {
            // bash -c SCRIPT REQUEST
            const auto words = ShellWords(line, vars);
            EXPECT_EQ(words.size(), 4u) << page << ":" << number;
            if (words.size() != 4) continue;
            const std::size_t at = words[2].find("/dev/tcp/") + 9;
            examples.push_back({page, number, words[3], words[2].substr(at, words[2].find(';', at) - at), std::nullopt});
        } else if (line.rfind("{\"Action\"", 0) == 0 && !EndsWith(line, "<EOF>")) {
            examples.push_back({page, number, line, "", std::nullopt});
        } else if (line.rfind("{", 0) == 0 && EndsWith(line, "<EOF>")) {
            EXPECT_FALSE(examples.empty() || examples.back().answer) << page << ":" << number << ": an answer to what?";
            if (!examples.empty()) examples.back().answer = line.substr(0, line.size() - 5);
        }
    }
    return examples;
}

// A shown text as JSON, its elisions as markers.
Json Shown(std::string text) {
    for (auto [from, to] : {std::pair<std::string, std::string>{",...]", ",\"...\"]"},
                            {"[...]", "[\"...\"]"},
                            {",...}", ",\"...\":0}"}}) {
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return Json::parse(text);
}

// Why the actual value is not the shown one; "" when it is.
std::string Mismatch(const Json& shown, const Json& actual, const std::string& path) {
    auto differ = [&] { return path + ": shown " + shown.dump() + ", answered " + actual.dump(); };
    if (shown.is_string() && shown.get<std::string>().rfind("...", 0) == 0 && actual.is_string())
        return EndsWith(actual.get<std::string>(), shown.get<std::string>().substr(3)) ? "" : differ();
    if (shown.is_object()) {
        if (!actual.is_object()) return differ();
        const bool more = !shown.empty() && std::prev(shown.end()).key() == "...";
        const std::size_t count = shown.size() - (more ? 1 : 0);
        auto a = actual.begin();
        std::size_t i = 0;
        for (auto s = shown.begin(); i < count; ++s, ++a, ++i) {
            if (a == actual.end()) return path + "." + s.key() + ": shown, not answered";
            if (s.key() != a.key()) return path + "." + s.key() + ": shown where the answer has " + a.key();
            if (std::string why = Mismatch(s.value(), a.value(), path + "." + s.key()); !why.empty()) return why;
        }
        if (!more && a != actual.end()) return path + "." + a.key() + ": answered, not shown";
        return "";
    }
    if (shown.is_array()) {
        if (!actual.is_array()) return differ();
        const bool more = !shown.empty() && shown.back() == "...";
        const std::size_t count = shown.size() - (more ? 1 : 0);
        if (actual.size() < count || (!more && actual.size() != count))
            return path + ": " + std::to_string(count) + " rows shown, " + std::to_string(actual.size()) + " answered";
        for (std::size_t i = 0; i < count; ++i)
            if (std::string why = Mismatch(shown[i], actual[i], path + "[" + std::to_string(i) + "]"); !why.empty())
                return why;
        return "";
    }
    if (shown.is_number() && actual.is_number()) return shown.get<double>() == actual.get<double>() ? "" : differ();
    return shown == actual ? "" : differ();
}

// A fresh clone after `bash scripts/run.sh`, the temporary folder standing for the clone: the
// demo under $PWD/build/release/demo, its server started on its own settings (on a free port
// here), its app versions served.
class ReadmeExamples : public ServedDemo {
protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.today = PageDay();
        WriteDemo(options, "/build/release/demo");
        clock_ = std::make_shared<ManualClock>(PageDay() + 10.0 / 24);
    }

    // The pages in the order a reader meets them, on one server: the sign-in of the first
    // holds for the requests of the next.
    void Check(const std::vector<std::string>& pages) {
        ServerController server(info_.programFolder, clock_);
        TestPrompt prompt;
        Activate(server, prompt);
        if (HasFatalFailure()) return;
        const quint16 port = server.Engine().ListeningPort();

        std::vector<Example> examples;
        for (const std::string& page : pages) {
            const std::vector<Example> shown = Examples(page, {{"PWD", dir_.path().toStdString()}});
            EXPECT_FALSE(shown.empty()) << page;
            examples.insert(examples.end(), shown.begin(), shown.end());
        }
        for (const Example& e : examples) {
            SCOPED_TRACE(e.page + ":" + std::to_string(e.line));
            if (!e.address.empty()) {
                EXPECT_EQ(e.address, "127.0.0.1/" + info_.localPort);
            }
            Json request = Json::parse(e.request);
            for (auto& [name, value] : request.items()) {
                // "..." in a request: the demo's folder whose path ends with the rest.
                if (!value.is_string() || value.get<std::string>().rfind("...", 0) != 0) continue;
                const std::string rest = value.get<std::string>().substr(3);
                const demo::DemoCompany* match = nullptr;
                for (const demo::DemoCompany& c : info_.companies)
                    if (EndsWith(c.folder, rest)) match = &c;
                ASSERT_NE(match, nullptr) << name << " " << value;
                value = match->folder;
            }
            TestClient client;
            ASSERT_TRUE(client.Connect(port));
            client.Send(cp1252::FromUtf8(request.dump()) + "<EOF>");
            ASSERT_TRUE(client.WaitClosed());
            const auto frames = client.Frames();
            ASSERT_EQ(frames.size(), 1u) << client.Received().substr(0, 2000);
            const Json answer = Json::parse(cp1252::ToUtf8(frames[0]));
            if (e.answer) {
                EXPECT_EQ(Mismatch(Shown(*e.answer), answer, "answer"), "") << e.request;
            } else {
                // A request shown without its answer is one the demo answers.
                EXPECT_EQ(answer.value("Status", -1), 1) << e.request << "\n" << answer.dump().substr(0, 2000);
                EXPECT_EQ(answer.value("Message", ""), "Success");
            }
        }
        EXPECT_TRUE(prompt.boxes.empty());
    }

    std::shared_ptr<ManualClock> clock_;
};

TEST_F(ReadmeExamples, EveryRequestThePagesShowIsAnsweredAsShown) {
    Check({ORVANDEL_SOURCE_DIR "/README.md", ORVANDEL_SOURCE_DIR "/docs/administrator.md"});
}

}  // namespace
