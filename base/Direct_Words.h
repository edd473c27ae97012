#pragma once

#include <QtGlobal>
#include <array>

// The words a direct controller's sweep keeps, addressed by register number: 3000..3040 (extended
// block), 1999..2078 (compartment B block), 999..1078 (compartment A block). A word that is not
// kept, or whose step had no valid reply, reads 0xFFFF.
class Direct_Words {
public:
    static constexpr quint16 kInvalid = 0xFFFF;
    Direct_Words() { w.fill(kInvalid); }
    quint16 word(int reg) const {
        const int i = slot(reg);
        return i < 0 ? kInvalid : w[i];
    }
    void set(int reg, quint16 value) {
        const int i = slot(reg);
        if (i >= 0)
            w[i] = value;
    }
    // Signed value of a word (temperatures and limits are signed tenths of a degree).
    qint16 signedWord(int reg) const { return qint16(word(reg)); }

private:
    // Three windows of 81 registers (enough for 999..1079, 1999..2079, 3000..3080).
    static int slot(int reg) {
        if (reg >= 999 && reg < 999 + 81)
            return reg - 999;
        if (reg >= 1999 && reg < 1999 + 81)
            return 81 + reg - 1999;
        if (reg >= 3000 && reg < 3000 + 81)
            return 162 + reg - 3000;
        return -1;
    }
    std::array<quint16, 243> w{};
};
