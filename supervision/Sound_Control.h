#pragma once

#include <functional>

// The alarm sound as the supervision sees it: a command word and whether the tone plays. The
// desktop program wires it to its sound worker; without one (no sound at all) both stay empty.
struct Sound_Control {
    enum Command { Play = 1, Stop = 2, Stop_And_Finish = 3 };
    std::function<void(int)> command;
    std::function<bool()> playing;

    void Send(int c) const {
        if (command)
            command(c);
    }
    bool Playing() const { return playing && playing(); }
    bool Present() const { return bool(command); }
};
