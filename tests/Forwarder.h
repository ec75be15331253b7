#pragma once
#include <atomic>
#include <string>
#include <thread>

namespace rv::test {

// A TCP forwarder on loopback in front of the test server (port 3050): what a link to a server can
// do to a run. Passing forwards both ways; Silent accepts new connections and never answers them;
// Stalled keeps every connection open and forwards nothing more; cut() closes both sides of every
// connection (the server going away) and refuses new ones until restore().
class Forwarder {
public:
    enum class Mode {
        Passing,
        Silent,
        Stalled,
        Cut
    };
    Forwarder();
    ~Forwarder();
    Forwarder(const Forwarder&) = delete;
    Forwarder& operator=(const Forwarder&) = delete;

    int port() const { return port_; }
    // "127.0.0.1/port": the server name of a connection through the forwarder.
    std::string server() const;
    void set(Mode mode) { mode_ = mode; }
    // While passing, every answer of the server reaches the client that much later: a commit the
    // server has done and the client still waits for.
    void delayAnswers(int milliseconds) { delayMs_ = milliseconds; }
    void cut() { mode_ = Mode::Cut; }
    // The round trips so far over all connections: each run of client bytes that follows an answer
    // (or opens a connection) counts one.
    long roundTrips() const { return roundTrips_; }
    void restore() { mode_ = Mode::Passing; }

private:
    void loop();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<Mode> mode_{Mode::Passing};
    std::atomic<int> delayMs_{0};
    std::atomic<long> roundTrips_{0};
    std::thread thread_;
};

} // namespace rv::test
