// The load of bench_program, in a process of its own so that it takes nothing from the
// server it measures: many mobiles at once, each signing in and then sending its requests
// one connection each, as the app does, one connection of a mobile at a time. Each thread
// drives its share of the mobiles on one epoll loop with non-blocking sockets.
//
//   bench_load_client PORT MOBILES REQUESTS ACTION FOLDER PASSWORD [THREADS]
//
// ACTION is the request's action ("Ping", "BranchList"); every request carries the user
// ADMIN with PASSWORD on FOLDER; THREADS are half the machine's, at most four, unless given.
// Prints one line:
//   requests=N seconds=S req_per_s=R p50_ms=A p99_ms=B lost=L malformed=M
// lost: no answer (refused, reset, or nothing for 30 seconds); malformed: not one frame
// holding a Status.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Mobile(int i) { return "99000" + std::to_string(10000 + i); }

std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One whole frame with a Status member, nothing after its end marker.
bool WellFormed(const std::string& answer) {
    return answer.size() >= 5 && answer.find("<EOF>") == answer.size() - 5 && answer.front() == '{' &&
           answer.find("\"Status\":") != std::string::npos;
}

struct Options {
    sockaddr_in address{};
    int mobiles = 0, requests = 0;
    std::string action, folder, password;
};

struct Tally {
    std::vector<double> latencies;  // ms, of the requests after the sign-ins
    long exchanges = 0, lost = 0, malformed = 0;
};

struct Phone {
    int index = 0;
    std::string login, request;
    int done = -1;  // -1: signing in; then the requests answered
    int fd = -1;
    std::size_t sent = 0;
    std::string answer;
    Clock::time_point started;
    const std::string& Frame() const { return done < 0 ? login : request; }
};

// Sends what the connection takes of the phone's frame; false on a failure (a connection
// still being made takes nothing yet).
bool Send(Phone& p) {
    const ssize_t w = ::send(p.fd, p.Frame().data() + p.sent, p.Frame().size() - p.sent, MSG_NOSIGNAL);
    if (w > 0) p.sent += static_cast<std::size_t>(w);
    return w > 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN;
}

void Run(const Options& o, int first, int last, Tally& tally) {
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Phone> phones(static_cast<std::size_t>(last - first));
    auto finish = [&](Phone& p, bool ok) {
        ::close(p.fd);
        p.fd = -1;
        ++tally.exchanges;
        if (!ok) ++tally.lost;
        else if (!WellFormed(p.answer)) ++tally.malformed;
        if (p.done >= 0) tally.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - p.started).count());
        ++p.done;
    };
    auto start = [&](Phone& p) {
        if (p.done >= o.requests) return false;
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        p.sent = 0;
        p.answer.clear();
        p.started = Clock::now();
        const int rc = ::connect(p.fd, reinterpret_cast<const sockaddr*>(&o.address), sizeof o.address);
        if (rc != 0 && errno != EINPROGRESS) {
            finish(p, false);
            return true;
        }
        // On loopback the handshake is mostly done by the time connect returns: the frame goes
        // at once, and the loop is woken only for the answer (a wait for writable otherwise).
        if (!Send(p)) {
            finish(p, false);
            return true;
        }
        epoll_event ev{};
        ev.events = p.sent < p.Frame().size() ? EPOLLOUT | EPOLLIN : EPOLLIN;
        ev.data.ptr = &p;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, p.fd, &ev);
        return true;
    };
    int active = 0;
    for (int i = first; i < last; ++i) {
        Phone& p = phones[static_cast<std::size_t>(i - first)];
        p.index = i;
        const std::string who = "\"MobileNo\":\"" + Mobile(i) + "\",\"IMEINo\":\"IMEI" + std::to_string(i) + "\"";
        p.login = "{\"Action\":\"Login\"," + who + "}<EOF>";
        p.request = "{\"Action\":" + JsonText(o.action) + "," + who + ",\"UserID\":\"ADMIN\",\"Password\":" +
                    JsonText(o.password) + ",\"FolderName\":" + JsonText(o.folder) + "}<EOF>";
        while (p.fd < 0 && start(p)) {}
        if (p.fd >= 0) ++active;
    }
    std::vector<epoll_event> events(1024);
    char buffer[65536];
    auto lastLook = Clock::now();
    while (active > 0) {
        const int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), 1000);
        for (int e = 0; e < n; ++e) {
            Phone& p = *static_cast<Phone*>(events[static_cast<std::size_t>(e)].data.ptr);
            if (p.fd < 0) continue;
            bool failed = false, ended = false;
            if (p.sent < p.Frame().size()) {
                failed = !Send(p);
                if (!failed && p.sent == p.Frame().size()) {
                    epoll_event ev{};
                    ev.events = EPOLLIN;
                    ev.data.ptr = &p;
                    ::epoll_ctl(ep, EPOLL_CTL_MOD, p.fd, &ev);
                }
            }
            while (!failed && !ended) {
                const ssize_t r = ::recv(p.fd, buffer, sizeof buffer, 0);
                if (r > 0) p.answer.append(buffer, static_cast<std::size_t>(r));
                else if (r == 0) ended = true;
                else if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                else failed = true;
            }
            if (failed || ended) {
                finish(p, !failed);
                while (p.fd < 0 && start(p)) {}
                if (p.fd < 0) --active;
            }
        }
        const auto now = Clock::now();  // nothing for 30 seconds: lost (looked at once a second)
        if (now - lastLook < std::chrono::seconds(1)) continue;
        lastLook = now;
        for (Phone& p : phones) {
            if (p.fd >= 0 && now - p.started > std::chrono::seconds(30)) {
                finish(p, false);
                while (p.fd < 0 && start(p)) {}
                if (p.fd < 0) --active;
            }
        }
    }
    ::close(ep);
}

double Percentile(std::vector<double>& v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(p) / 100)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s PORT MOBILES REQUESTS ACTION FOLDER PASSWORD [THREADS]\n", argv[0]);
        return 2;
    }
    Options o;
    o.address.sin_family = AF_INET;
    o.address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    o.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    o.mobiles = std::atoi(argv[2]);
    o.requests = std::atoi(argv[3]);
    o.action = argv[4];
    o.folder = argv[5];
    o.password = argv[6];
    // By default half the machine's threads, at most four: a client that is not what limits
    // a one-thread server, leaving the server its own core.
    const int byDefault = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
    const int threads = std::clamp(argc > 7 ? std::atoi(argv[7]) : byDefault, 1, std::max(1, o.mobiles));

    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    const auto t0 = Clock::now();
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(Run, std::cref(o), o.mobiles * t / threads, o.mobiles * (t + 1) / threads,
                             std::ref(tallies[static_cast<std::size_t>(t)]));
    for (auto& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    Tally all;
    for (Tally& t : tallies) {
        all.latencies.insert(all.latencies.end(), t.latencies.begin(), t.latencies.end());
        all.exchanges += t.exchanges;
        all.lost += t.lost;
        all.malformed += t.malformed;
    }
    std::printf("requests=%ld seconds=%.6f req_per_s=%.1f p50_ms=%.3f p99_ms=%.3f lost=%ld malformed=%ld\n",
                all.exchanges, seconds, static_cast<double>(all.exchanges) / seconds, Percentile(all.latencies, 50),
                Percentile(all.latencies, 99), all.lost, all.malformed);
    return 0;
}
