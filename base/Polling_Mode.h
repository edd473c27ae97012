#pragma once

// How the devices are polled (the PARALLEL_POLLING row of Settings). Off: the paced sweep, one
// direct controller started per second, the gateway units one after another, then the probes.
// On: every device at once, at most `connections` connections open, the units of one gateway
// still one at a time.
struct Polling_Mode {
    static constexpr int kDefaultConnections = 32;
    static constexpr int kMaxConnections = 999;

    bool parallel = false;
    int connections = kDefaultConnections;

    bool operator==(const Polling_Mode &o) const {
        return parallel == o.parallel && connections == o.connections;
    }
    bool operator!=(const Polling_Mode &o) const { return !(*this == o); }
};
