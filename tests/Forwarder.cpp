/*
 * Relays TCP connections between test clients and the test server on one background thread, and
 * lets a test slow, stall or cut them during a run. The constructor listens on loopback and starts
 * loop(), which accepts clients, opens a server socket for each one it is to forward and copies
 * bytes both ways. Tests steer it through atomics that the loop reads again as it goes. The socket
 * pairs, the delayed answers and the round-trip bookkeeping are locals of the loop, so they need
 * no lock.
 */
#include "Forwarder.h"
#include "TestDatabase.h"

#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <tuple>
#include <utility>
#include <vector>

namespace rv::test {

Forwarder::Forwarder()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The address was bound with port 0, so the kernel picked a free port; getsockname fetches it
    // for server() and port().
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listener_, 8);
    thread_ = std::thread([this] { loop(); });
}

Forwarder::~Forwarder()
{
    // The loop sees the flag after its current round, closes its pairs and returns; the listener
    // may be closed only after the join, because the loop still polls it.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::string Forwarder::server() const
{
    return "127.0.0.1/" + std::to_string(port_);
}

void Forwarder::loop()
{
    std::vector<std::pair<int, int>> pairs; // client, server (-1: a silent connection)
    struct Held {
        int to;
        std::string data;
        std::chrono::steady_clock::time_point due;
    };
    std::deque<Held> held; // the server's answers on their way, in order
    std::map<int, bool> answered; // by client: the last bytes that passed were the server's
    auto closePair = [](std::pair<int, int> p) {
        for (const int fd : {p.first, p.second})
            if (fd >= 0) {
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            }
    };
    while (!stop_) {
        const Mode mode = mode_;
        if (mode == Mode::Cut) {
            for (const auto& p : pairs)
                closePair(p);
            pairs.clear();
        }
        // Slot 0 is the listener and pair i has slots 1 + 2i (client) and 2 + 2i (server), so pair
        // 1 uses 3 and 4. poll ignores the -1 of a silent connection, which keeps this numbering
        // intact.
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        const bool forwarding = mode == Mode::Passing;
        for (auto [a, b] : pairs) {
            fds.push_back({a, static_cast<short>(forwarding && b >= 0 ? POLLIN : 0), 0});
            fds.push_back({b, static_cast<short>(forwarding && b >= 0 ? POLLIN : 0), 0});
        }
        ::poll(fds.data(), fds.size(), held.empty() ? 20 : 1);
        while (!held.empty() && held.front().due <= std::chrono::steady_clock::now()) {
            const Held& h = held.front();
            // A failed delivery only shuts the socket down. Its number stays with the pair, and
            // the copying below closes both sides once it reads the end.
            if (::write(h.to, h.data.data(), h.data.size()) != static_cast<ssize_t>(h.data.size()))
                ::shutdown(h.to, SHUT_RDWR);
            held.pop_front();
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // The mode as it is now: a restore() during the poll lets the next connection through.
            const Mode now = mode_;
            // The kernel has already completed the handshake from the backlog, so refusing a
            // client means closing it straight after the accept.
            if (now == Mode::Cut) {
                ::close(client);
            } else if (now == Mode::Silent) {
                pairs.emplace_back(client, -1);
            } else {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(static_cast<uint16_t>(TestServer::get().port()));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
                // The client and the server send without waiting for acknowledgements; so does the
                // forwarder, or a request cut into pieces waits for a delayed ACK on the way.
                int one = 1;
                for (const int fd : {client, server})
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                pairs.emplace_back(client, server);
            }
            // The new pair has no slots in fds, which was filled before the accept; copying now
            // would index past its end.
            continue;
        }
        if (!forwarding)
            continue;
        char buffer[65536];
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const auto [a, b] = pairs[i];
            if (b < 0)
                continue;
            bool closed = false;
            for (const auto [from, to, index] : {std::tuple{a, b, 1 + 2 * i}, std::tuple{b, a, 2 + 2 * i}}) {
                if (closed || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                if (n > 0) { // a request after an answer (or the first) begins a round trip
                    // Request pieces count once: two client reads, an answer and another client
                    // read make 2, as only the first read and the one after the answer count.
                    const auto [it, first] = answered.try_emplace(a, false);
                    if (from == a && (first || it->second))
                        ++roundTrips_;
                    it->second = from == b;
                }
                const int delay = delayMs_;
                // With the delay back at 0, an answer still queues behind those already held, or
                // it would overtake them.
                if (n > 0 && from == b && (delay > 0 || !held.empty())) { // an answer, kept in order
                    held.push_back({to, std::string(buffer, static_cast<std::size_t>(n)),
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(delay)});
                    continue;
                }
                if (n <= 0 || ::write(to, buffer, static_cast<std::size_t>(n)) != n)
                    closed = true;
            }
            if (closed) {
                // Once closed, the descriptor number can be given to a new connection, so answers
                // held for the old client and its round-trip state must go first.
                std::erase_if(held, [&](const Held& h) { return h.to == a; });
                answered.erase(a);
                closePair(pairs[i]);
                pairs.erase(pairs.begin() + static_cast<long>(i));
                break; // the poll entries no longer match; the next round looks again
            }
        }
    }
    for (const auto& p : pairs)
        closePair(p);
}

} // namespace rv::test
